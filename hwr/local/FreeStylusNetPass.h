// The V7 network's pass over a freestylus writing: an engine session of the resource set's V7
// engine (shared through HwrFreeStylusV7Helper) that reads the writing into ranked words and
// keeps the network's output for scoring other readings (NetOutputScore).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "FreeStylusNetScore.h"
#include "iWFS.h"

namespace hwrlocal {

class FreeStylusNetPass {
  public:
    struct Reading {
        std::vector<uint16_t> text;
        float confidence;
    };

    FreeStylusNetPass() = default;
    ~FreeStylusNetPass() { Stop(); }
    FreeStylusNetPass(const FreeStylusNetPass &) = delete;
    FreeStylusNetPass &operator=(const FreeStylusNetPass &) = delete;

    // Whether the set holds the V7 engine's resources (english.main.dct and
    // english.additional.dct of the prefix).
    static bool SetHasNetwork(const std::string &resPrefix);
    // Takes the set's engine and starts a session; false (nothing held) when it cannot.
    bool Start(const std::string &dataPath, const std::string &resPrefix);
    void Stop();
    bool started() const { return session_ != nullptr; }

    // Reads `points` (x, y) 16-bit pairs of the kit's stroke data (read to the writing's end or
    // the data's end) into at most `candidates` readings, best first, and the network's output.
    // False when the engine reads nothing (ink it refuses, a writing over its budget).
    bool Run(const int16_t *points, int32_t count, int candidates);
    const std::vector<Reading> &readings() const { return readings_; }
    const NetOutputScore &output() const { return output_; }

  private:
    static void OnResult(void *context, const uint16_t *text, int length, float confidence);
    static void OnOutput(void *context, const iWFS_SegmentOutput *output);

    uint32_t engineHandle_ = 0;
    bool haveEngine_ = false;
    iWFS_Session *session_ = nullptr;
    void *buffer_ = nullptr;
    std::vector<int32_t> pairs_;
    std::vector<Reading> readings_;
    NetOutputScore output_;
    bool outputFailed_ = false;
};

}  // namespace hwrlocal
