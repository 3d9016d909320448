/*
 * Drives the multi-character engine for the freestylus recogniser. InitEngine acquires the three
 * resource files, allocates and zeroes the engine's work buffer (word1_), starts a session (handle
 * in word0_) and, for an English set with the network, starts the V7 pass; UninitEngine undoes all
 * of this. Each Recog reapplies the call configuration through SetParam, which mirrors the
 * language, word mode, split mode and candidate count the engine holds. It then runs the engine,
 * whose results arrive through the static qFW_Result into results_. English writing on a line is
 * reranked with the network in CombineWithNetwork.
 */
#include "HwrRecogFreeStylus.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "HwrLog.h"
#include "HwrRecogLetter.h"
#include "LibraryContext.h"
#include "hwrbase/Utf.h"
#include "vra_hwr.h"

namespace hwrlocal {

namespace {

const char *const kInit = "HwrRecogFreeStylus::InitEngine";
const char *const kSetConfig = "HwrRecogFreeStylus::SetConfig";

// The rule-completed count of a result list: the leading characters every candidate shares.
int32_t SharedPrefix(const std::vector<qvcommon::RecogCandidate> &results) {
    // Compares UTF-16 units: "hello" and "help" share 3, a single candidate counts its whole
    // length, and an empty list counts 0.
    if (results.empty())
        return 0;
    std::u16string first, other;
    hwrbase::Utf8ToUtf16(results[0].text, &first);
    size_t shared = first.size();
    for (size_t i = 1; i < results.size(); ++i) {
        other.clear();
        hwrbase::Utf8ToUtf16(results[i].text, &other);
        size_t k = 0;
        while (k < shared && k < other.size() && other[k] == first[k])
            ++k;
        shared = k;
    }
    return static_cast<int32_t>(shared);
}

}  // namespace

HwrRecogFreeStylus::~HwrRecogFreeStylus() {
    // A session dropped without its stop still ends its engine and gives back its files.
    if (word0_ || word1_ || !acquired_.empty())
        UninitEngine();
}

int HwrRecogFreeStylus::InitEngine(const std::string &dataPath, const std::string &resPrefix,
                                   bool realtime) {
    QV_TRACE(QV_TAG_LOCAL, kInit);
    // language_ is read first because the network decision at the end depends on it.
    if (int code = ReadLangFromConfRes(resPrefix)) {
        ReleaseResources();
        return code;
    }
    const char *const files[3] = {"fwlib.dic", "letter.dic", "wwlib.dic"};
    const uint8_t *data[3] = {};
    uint32_t sizes[3] = {};
    for (int i = 0; i < 3; ++i) {
        const std::string path = qvcommon::GetResPath(resPrefix, files[i]);
        data[i] = AcquireResource(path, &sizes[i]);
        // A missing file releases those acquired before it.
        if (!data[i]) {
            QV_LOG_INFO(QV_TAG_LOCAL, kInit, " %s missing", path.c_str());
            ReleaseResources();
            return HWR_ERR_RESOURCE_MISSING;
        }
    }
    qFW_InitRecord record{};
    record.fwlib = data[0];
    record.letter = data[1];
    record.wwlib = data[2];
    record.prior = 0;
    record.maxResults = qFW_MAX_RESULTS;
    record.result = &HwrRecogFreeStylus::qFW_Result;
    // The result callback casts context back to this object, so the object must outlive the
    // session.
    record.context = this;
    record.fwlibSize = sizes[0];
    record.letterSize = sizes[1];
    record.wwlibSize = sizes[2];
    QV_LOG_INFO(QV_TAG_LOCAL, kInit, " Get ext buffer size.");
    // The engine reports the work-buffer size it needs for these files into record.bufferSize.
    int code = qFW_GetExtBufSize(&record, &record.bufferSize);
    if (code != 0) {
        QV_LOG_FAIL(QV_TAG_LOCAL, kInit, " Failed to GetExtBufSize!(%d)", code);
        ReleaseResources();
        return HWR_ERR_ENGINE_SESSION;
    }
    void *buffer = std::malloc(record.bufferSize);
    if (!buffer) {
        QV_LOG_FAIL(QV_TAG_LOCAL, kInit, " Allocate memory failed.");
        ReleaseResources();
        return HWR_ERR_NO_MEMORY;
    }
    std::memset(buffer, 0, record.bufferSize);
    record.buffer = buffer;
    // word1_ owns the buffer: it is freed here if the session fails to start, and otherwise by
    // UninitEngine once the session ends.
    word1_ = buffer;
    QV_LOG_INFO(QV_TAG_LOCAL, kInit, " Start multi-recog engine session.");
    qFW_Handle handle = nullptr;
    code = qFW_SessionStart(&record, &handle);
    if (code != 0) {
        QV_LOG_FAIL(QV_TAG_LOCAL, kInit, " Failed to start engine session(%d)!", code);
        std::free(word1_);
        word1_ = nullptr;
        ReleaseResources();
        return HWR_ERR_ENGINE_SESSION;
    }
    word0_ = handle;
    // From here a failure leaves the session started and the files held: UninitEngine ends
    // and releases them.
    const int32_t rt = realtime ? 1 : 0;
    code = qFW_SetParam(handle, qFW_PARAM_REALTIME, rt);
    if (code != 0) {
        QV_LOG_FAIL(QV_TAG_LOCAL, kInit, " Set param [%s=%d] failed with (%d).",
                    "qFW_PARAM_REALTIME", rt, code);
        return HWR_ERR_NOT_SUPPORTED;
    }
    code = qFW_SetParam(handle, qFW_PARAM_SINGLE, 0);
    if (code != 0) {
        QV_LOG_FAIL(QV_TAG_LOCAL, kInit, " Set param [%s=%d] failed with (%d).", "qFW_PARAM_SINGLE",
                    0, code);
        return HWR_ERR_NOT_SUPPORTED;
    }
    // English words are read by the V7 network too when the set has it; when it cannot start
    // the lattice answers alone, as in a set without it.
    if (language_ == "english" && FreeStylusNetPass::SetHasNetwork(resPrefix) &&
        fweng::ParseWordLibrary(data[2], sizes[2], &words_) == fweng::kWwLibOk)
        net_.Start(dataPath, resPrefix);
    // Succeeds whether or not the network started; Recog checks net_.started() on every call.
    return 0;
}

// When qFW_SessionEnd fails, word0_ and word1_ stay set, so the destructor's check calls this
// again and retries; the return is 0 either way.
int HwrRecogFreeStylus::UninitEngine() {
    static const char *const kName = "HwrRecogFreeStylus::UninitEngine";
    QV_TRACE(QV_TAG_LOCAL, kName);
    ResetResultList();
    net_.Stop();
    candidates_.Clear();
    ReleaseResources();
    if (word0_) {
        const int code = qFW_SessionEnd(Handle());
        if (code == 0) {
            word0_ = nullptr;
            std::free(word1_);
            word1_ = nullptr;
        } else {
            QV_LOG_WARN(QV_TAG_LOCAL, kName, " Multi-Recog uninit failed with %d.", code);
        }
    } else if (word1_) {
        std::free(word1_);
        word1_ = nullptr;
    }
    return 0;
}

int HwrRecogFreeStylus::SetParam(int32_t id, const char *name, int32_t value) {
    const int code = qFW_SetParam(Handle(), id, value);
    if (code == 0) {
        // What the engine now holds, for the network's part of an English recognition.
        if (id == qFW_PARAM_LANGUAGE)
            engineLanguage_ = value;
        else if (id == qFW_PARAM_WORDMODE)
            engineWordMode_ = value;
        else if (id == qFW_PARAM_SPLITMODE)
            engineSplit_ = value;
        else if (id == qFW_PARAM_CANDNUM)
            engineCandidates_ = value;
        return 0;
    }
    // A refused value leaves the mirrored fields as they were.
    QV_LOG_FAIL(QV_TAG_LOCAL, kSetConfig, " Set param [%s=%d] failed with (%d).", name, value,
                code);
    return HWR_ERR_NOT_SUPPORTED;
}

int HwrRecogFreeStylus::SetChosen(const qvcommon::ConfigAssistant &config, const char *key,
                                  int32_t id, const char *name,
                                  std::initializer_list<Choice> choices) {
    // A key holding none of the words leaves the engine's value from earlier calls in place.
    const std::string word = config.Get(key);
    for (const Choice &choice : choices)
        if (word == choice.word)
            return SetParam(id, name, choice.value);
    return 0;
}

int HwrRecogFreeStylus::SetConfig(const qvcommon::ConfigAssistant &config) {
    QV_TRACE(QV_TAG_LOCAL, kSetConfig);
    // Exact comparisons throughout: "English" is not english, "Line" no split mode.
    if (language_ == "english") {
        if (int code = SetParam(qFW_PARAM_LANGUAGE, "qFW_PARAM_LANGUAGE", 1))
            return code;
        if (int code = SetChosen(config, "wordmode", qFW_PARAM_WORDMODE, "qFW_PARAM_WORDMODE",
                                 {{"initial", 3}, {"capital", 1}, {"lowercase", 2}, {"mixed", 0}}))
            return code;
        // English mode fixes the range; the words are still checked.
        uint32_t range = 0;
        if (int code = ParseRecogRange(config, range))
            return code;
    } else {
        // For other languages: language 0, then the width and display-code choices, then the
        // parsed range, which here is sent to the engine.
        if (int code = SetParam(qFW_PARAM_LANGUAGE, "qFW_PARAM_LANGUAGE", 0))
            return code;
        if (int code = SetChosen(config, "fullhalf", qFW_PARAM_FULLHALF, "qFW_PARAM_FULLHALF",
                                 {{"full", 0}, {"half", 1}}))
            return code;
        if (int code = SetChosen(config, "dispcode", qFW_PARAM_DISPCODE, "qFW_PARAM_DISPCODE",
                                 {{"nochange", 0}, {"tosimplified", 1}, {"totraditional", 2}}))
            return code;
        uint32_t range = 0;
        if (int code = ParseRecogRange(config, range))
            return code;
        if (int code =
                SetParam(qFW_PARAM_RECORANG, "qFW_PARAM_RECORANG", static_cast<int32_t>(range)))
            return code;
    }
    // Unlike the choices above, openslant and candnum are set on every call.
    bool openslant = false;
    config.GetBool("openslant", openslant);
    if (int code = SetParam(qFW_PARAM_OPENSLANT, "qFW_PARAM_OPENSLANT", openslant ? 1 : 0))
        return code;
    // Absent is 0, which the engine refuses: a call without candnum fails.
    if (int code = SetParam(qFW_PARAM_CANDNUM, "qFW_PARAM_CANDNUM", CandidateCount(config)))
        return code;
    // Split mode is set last, and the value mirrored here decides withNetwork in Recog.
    return SetChosen(config, "splitmode", qFW_PARAM_SPLITMODE, "qFW_PARAM_SPLITMODE",
                     {{"overlap", qFW_SPLIT_OVERLAP}, {"line", qFW_SPLIT_LINE}});
}

// The engine calls this during qFW_Recognize with this object as context. An entry with no length
// is still appended as an empty candidate, which keeps results_ indices in step with the entries
// that CombineWithNetwork passes to qFW_GetResultCost.
void HwrRecogFreeStylus::qFW_Result(void *context, const qFW_ResultEntry *entries, int32_t count,
                                    int32_t) {
    QV_TRACE(QV_TAG_LOCAL, "HwrRecogFreeStylus::qFW_Result");
    auto *self = static_cast<HwrRecogFreeStylus *>(context);
    for (int32_t i = 0; i < count; ++i) {
        const qFW_ResultEntry &e = entries[i];
        try {
            qvcommon::RecogCandidate item;
            if (e.length > 0) {
                item.values.assign(e.values, e.values + e.length);
                item.text = hwrbase::Utf16ToUtf8(e.text, static_cast<size_t>(e.length));
            }
            self->results_.push_back(std::move(item));
        } catch (const std::bad_alloc &) {
            return;  // this entry and the ones after it are dropped
        }
    }
}

int HwrRecogFreeStylus::Recog(const int16_t *strokes, uint32_t length,
                              const qvcommon::ConfigAssistant &config, HwrRecogResult *result) {
    static const char *const kName = "HwrRecogFreeStylus::Recog";
    QV_TRACE(QV_TAG_LOCAL, kName);
    // Clears the record and the previous results, then applies the configuration anew on every
    // call.
    qvcommon::EmptyRecord(result);
    ResetResultList();
    // The mirrored values this leaves decide withNetwork below; a split mode absent from this call
    // keeps the previous one.
    if (int code = SetConfig(config))
        return code;
    // The network reads words written on a line; the lattice then offers all its readings.
    const bool withNetwork =
        net_.started() && engineLanguage_ == 1 && engineSplit_ == qFW_SPLIT_LINE;
    // Saved because candnum is raised for the engine call and restored afterwards, while
    // engineCandidates_ keeps the count asked for.
    const int32_t wanted = engineCandidates_;
    if (withNetwork)
        qFW_SetParam(Handle(), qFW_PARAM_CANDNUM, qFW_ENTRIES_PER_CALL);
    int32_t completed = 0;
    // Each point is two 16-bit values, that is four bytes, hence length / 4.
    const int code = qFW_Recognize(Handle(), strokes, static_cast<int32_t>(length / 4), 0, 0, 0, 0,
                                   &completed, 0);
    if (withNetwork) {
        qFW_SetParam(Handle(), qFW_PARAM_CANDNUM, wanted);
        // On success the rule-completed count becomes the shared prefix of the merged list.
        if (code == 0)
            completed = CombineWithNetwork(strokes, length, wanted);
    }
    QV_LOG_INFO(QV_TAG_LOCAL, kName, " ********Is Rule Completed: <%d>.", completed);
    if (code != 0) {
        QV_LOG_FAIL(QV_TAG_LOCAL, kName, " Multi Recog failed.");
        return HWR_ERR_ENGINE;
    }
    // An empty candidate list is still a success, with the record left empty.
    if (results_.empty()) {
        QV_LOG_FAIL(QV_TAG_LOCAL, kName, " resultCount %d.", 0);
        return 0;
    }
    return qvcommon::FillRecogResult(result, results_);
}

// Feeds candidates_ the lattice readings with their engine costs, the network's readings and the
// lexicon words, ranks them and keeps the best wanted in results_. Only the final swap replaces
// results_, so running out of memory before it leaves the lattice's list, cut to wanted.
int32_t HwrRecogFreeStylus::CombineWithNetwork(const int16_t *strokes, uint32_t length,
                                               int32_t wanted) {
    candidates_.Clear();
    try {
        for (size_t i = 0; i < results_.size(); ++i) {
            int32_t cost = 0;
            // Stops at the first index the engine has no cost for, and the lattice readings after
            // it are not offered.
            if (qFW_GetResultCost(Handle(), static_cast<int32_t>(i), &cost) != 0)
                break;
            std::u16string text;
            // AddLattice pairs each UTF-16 unit with one value, so a reading whose text fails to
            // convert, or whose length differs from its value count, is left out.
            if (!hwrbase::Utf8ToUtf16(results_[i].text, &text) ||
                text.size() != results_[i].values.size())
                continue;
            candidates_.AddLattice(reinterpret_cast<const uint16_t *>(text.data()),
                                   results_[i].values.data(), static_cast<int>(text.size()), cost);
        }
        if (!net_.Run(strokes, static_cast<int32_t>(length / 4), qFW_ENTRIES_PER_CALL)) {
            // Ink the V7 engine refuses (too few points, over its frame budget): the lattice's
            // answer as it is.
            if (static_cast<int32_t>(results_.size()) > wanted)
                results_.resize(static_cast<size_t>(wanted));
            return SharedPrefix(results_);
        }
        // Network readings are added in the word mode the engine was last given.
        for (const FreeStylusNetPass::Reading &r : net_.readings())
            candidates_.AddEngine(r.text.data(), static_cast<int>(r.text.size()), r.confidence,
                                  engineWordMode_);
        candidates_.AddLexicon(net_.output(), words_, weights_, engineWordMode_);
        candidates_.Rank(net_.output(), words_, weights_, engineWordMode_, wanted);
        std::vector<qvcommon::RecogCandidate> merged;
        for (const FsCandidate &c : candidates_.list()) {
            // At most wanted candidates are kept, fewer if the ranking holds fewer.
            if (static_cast<int32_t>(merged.size()) == wanted)
                break;
            qvcommon::RecogCandidate item;
            item.values = c.values;
            item.text = hwrbase::Utf16ToUtf8(c.text.data(), c.text.size());
            merged.push_back(std::move(item));
        }
        results_.swap(merged);
    } catch (const std::bad_alloc &) {
        // The lattice's readings as they came, cut to the count asked for.
        if (static_cast<int32_t>(results_.size()) > wanted)
            results_.resize(static_cast<size_t>(wanted));
    }
    return SharedPrefix(results_);
}

}  // namespace hwrlocal
