// The freestylus recogniser: several characters (or, for English, a whole word) written in one
// go, on one line or one over another, through the multi-character engine (fw/qFW.h) on the
// resource set's fwlib.dic, letter.dic and wwlib.dic. The only local recogniser that takes
// real-time writing: the local engine hands it the growing writing on every call.
//
// An English word written on a line is also read by the V7 network when the set holds its
// resources (english.main.dct, english.additional.dct): the lattice's readings and the network
// decoder's are merged and ranked by the network's output, the word list and both readers'
// own scores (FreeStylusCombine.h). Without those resources the lattice answers alone.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "FreeStylusCombine.h"
#include "FreeStylusNetPass.h"
#include "HwrRecogEngine.h"
#include "PluginResults.h"
#include "qFW.h"

namespace hwrlocal {

class HwrRecogFreeStylus : public HwrRecogEngine {
  public:
    HwrRecogFreeStylus() = default;
    ~HwrRecogFreeStylus() override;

    int InitEngine(const std::string &dataPath, const std::string &resPrefix,
                   bool realtime) override;
    int UninitEngine() override;
    int Recog(const int16_t *strokes, uint32_t length, const qvcommon::ConfigAssistant &callConfig,
              HwrRecogResult *result) override;

    // Sets every parameter the call configuration names (by the resource's language); 0, the
    // code of ParseRecogRange, or 22 when the engine refuses a value.
    int SetConfig(const qvcommon::ConfigAssistant &config);
    void ResetResultList() { results_.clear(); }
    // The engine's result function: appends each entry to the result list, best first.
    static void qFW_Result(void *context, const qFW_ResultEntry *entries, int32_t count,
                           int32_t always1);

    qFW_Handle Handle() const { return static_cast<qFW_Handle>(word0_); }
    const std::vector<qvcommon::RecogCandidate> &results() const { return results_; }
    // Whether English words are also read by the V7 network (the set holds its resources).
    bool UsesNetwork() const { return net_.started(); }
    // The merged hypotheses of the last recognition that used the network, best first.
    const FsCandidates &candidates() const { return candidates_; }
    FsWeights &weights() { return weights_; }

  private:
    // The lattice's readings (in results_) merged with the network's into results_; returns
    // the rule-completed count of the merged list.
    int32_t CombineWithNetwork(const int16_t *strokes, uint32_t length, int32_t wanted);

    // One qFW_SetParam with the failure line; 0 or 22.
    int SetParam(int32_t id, const char *name, int32_t value);
    // A word of the configuration and the value each word it may hold sets.
    struct Choice {
        const char *word;
        int32_t value;
    };
    // SetParam with the value of the word `key` holds (compared exactly); 0 without setting
    // anything when it holds none of `choices`.
    int SetChosen(const qvcommon::ConfigAssistant &config, const char *key, int32_t id,
                  const char *name, std::initializer_list<Choice> choices);

    std::vector<qvcommon::RecogCandidate> results_;  // of the current recognition
    // The engine's language, word mode, split mode and candidate count as last set (its
    // defaults until then).
    int32_t engineLanguage_ = 0;
    int32_t engineWordMode_ = 0;
    int32_t engineSplit_ = qFW_SPLIT_LINE;
    int32_t engineCandidates_ = 10;
    FreeStylusNetPass net_;
    fweng::WordLibraryView words_;
    FsCandidates candidates_;
    FsWeights weights_;
};

}  // namespace hwrlocal
