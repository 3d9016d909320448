/*
 * Drives a session-based recognition engine for letters. InitEngine reads the language settings,
 * takes an engine handle from the shared helper and opens a session over a heap buffer whose size
 * the engine reports. Each Recog applies the call's keys to the session, registers iFWS_Result
 * with this object as its context, widens the strokes to 32 bits and runs recognition. The engine
 * hands each candidate to iFWS_Result, which appends it to results_, and the list is then copied
 * into the caller's result. UninitEngine and the destructor stop the session, free its buffer and
 * give the handle back.
 */
#include "HwrRecogFreeStylusV7.h"

#include <cstdlib>
#include <ctime>
#include <new>

#include "HwrFreeStylusV7Helper.h"
#include "HwrLog.h"
#include "StringUtil.h"
#include "hwrbase/Utf.h"

namespace hwrlocal {

// Only an object holding a session or a handle is uninitialised; resources are released either
// way.
HwrRecogFreeStylusV7::~HwrRecogFreeStylusV7() {
    if (session_ || haveEngine_)
        UninitEngine();
    ReleaseResources();
}

// Exact, case-sensitive comparisons: any other language, including an empty one, gets range 0.
uint32_t HwrRecogFreeStylusV7::GetDefaultRangeByLang() {
    if (language_ == "chinese")
        return 0x7F00;
    if (language_ == "japanese")
        return 0x700;
    if (language_ == "english")
        return 0x6;
    if (language_ == "korean")
        return 0x200;
    return 0;
}

int HwrRecogFreeStylusV7::InitEngine(const std::string &dataPath, const std::string &resPrefix,
                                     bool) {
    if (int code = ReadLangFromConfRes(resPrefix)) {
        ReleaseResources();
        return code;
    }
    if (int code = HwrFreeStylusV7Helper::Instance().InitVraEngineHandle(dataPath, resPrefix,
                                                                         engineHandle_))
        return code;
    // Set before the session is opened, so that a session failure still leaves the handle for
    // UninitEngine or the destructor to give back.
    haveEngine_ = true;
    return GetEngineSession();
}

int HwrRecogFreeStylusV7::GetEngineSession() {
    static const char *const kName = "HwrRecogFreeStylusV7::GetEngineSession";
    const iWFS_Engine *engine = HwrFreeStylusV7Helper::Instance().Engine(engineHandle_);
    size_t size = 0;
    int code = iWFS_Session_GetBufSize(engine, &size);
    if (code != 0) {
        QV_LOG_FAIL(QV_TAG_LOCAL, kName, " Get session buffer size failed(%d).", code);
        EngineSessionStop();
        return HWR_ERR_ENGINE;
    }
    // Plain heap memory: about 320 MB reserved (ink, network and character beam sized for the
    // largest writing the engine takes on), of which a writing touches only what it needs.
    sessionBuffer_ = std::malloc(size);
    if (!sessionBuffer_) {
        QV_LOG_FAIL(QV_TAG_LOCAL, kName, " Get session stack memory failed.");
        EngineSessionStop();
        return HWR_ERR_NO_MEMORY;
    }
    // The session is initialised over sessionBuffer_, so EngineSessionStop uninitialises it before
    // the buffer is freed.
    code = iWFS_Session_Init(engine, sessionBuffer_, size, &session_);
    if (code != 0) {
        QV_LOG_FAIL(QV_TAG_LOCAL, kName, " Session Init Failed(%d).", code);
        // Cleared so that EngineSessionStop does not uninit a session that never started and only
        // frees the buffer.
        session_ = nullptr;
        EngineSessionStop();
        return HWR_ERR_ENGINE;
    }
    return 0;
}

// Can run more than once: a null session is skipped and freeing a null buffer does nothing. A
// failing uninit gives HWR_ERR_ENGINE, but the session pointer is still cleared and the buffer
// freed.
int HwrRecogFreeStylusV7::EngineSessionStop() {
    int result = 0;
    if (session_) {
        const int code = iWFS_Session_Uninit(session_);
        if (code != 0) {
            QV_LOG_FAIL(QV_TAG_LOCAL, "HwrRecogFreeStylusV7::EngineSessionStop",
                        " iWFS_Session_Uninit failed(%d).", code);
            result = HWR_ERR_ENGINE;
        }
        session_ = nullptr;
    }
    std::free(sessionBuffer_);
    sessionBuffer_ = nullptr;
    return result;
}

int HwrRecogFreeStylusV7::UninitEngine() {
    const int code = EngineSessionStop();
    if (haveEngine_) {
        HwrFreeStylusV7Helper::Instance().ReleaseVraEngineHandle(engineHandle_);
        haveEngine_ = false;
    }
    ResetResultList();
    return code;
}

int HwrRecogFreeStylusV7::SetConfig(const qvcommon::ConfigAssistant &config) {
    static const char *const kName = "HwrRecogFreeStylusV7::SetConfig";
    // Set on every call: the engine calls iFWS_Result with `self` as its context, which
    // iFWS_Result casts back to this object.
    const iWFS_ResultFunction fn = &HwrRecogFreeStylusV7::iFWS_Result;
    void *self = this;
    if (iWFS_Session_SetParam(session_, kWfsResultFunction, &fn) != 0 ||
        iWFS_Session_SetParam(session_, kWfsResultContext, &self) != 0)
        return HWR_ERR_CONFIG;
    // This recogniser writes letters only.
    const std::string range = config.Get("recogrange");
    // Every non-empty `+` token must be alphabet, upper or lower: "upper+lower" passes,
    // "alphabet+number" gives HWR_ERR_NOT_SUPPORTED, and an empty range passes.
    for (const std::string &w : qvcommon::Tokenize(range, "+")) {
        const std::string word = qvcommon::Trim(w);
        if (word.empty())
            continue;
        if (word != "alphabet" && word != "upper" && word != "lower")
            return HWR_ERR_NOT_SUPPORTED;
    }
    uint8_t flags[36] = {};
    static const struct {
        const char *word;
        int flag;
    } kFlags[] = {{"alphabet", 3}, {"upper", 2},       {"lower", 1},  {"number", 0}, {"alnum", 4},
                  {"punct", 6},    {"punctuation", 6}, {"symbol", 5}, {"sympun", 7}};
    bool any = false;
    // Flags come from a substring search over the whole range: "upper+lower" sets flags 2 and 1,
    // while a range with no known word falls back to flag 3 alone.
    for (const auto &f : kFlags)
        if (range.find(f.word) != std::string::npos) {
            flags[f.flag] = 1;
            any = true;
        }
    if (!any)
        flags[3] = 1;
    if (iWFS_Session_SetParam(session_, kWfsCharSet, flags) != 0) {
        QV_LOG_TRACE(QV_TAG_LOCAL, kName, " Set CharSet Error.");
        return HWR_ERR_NOT_SUPPORTED;
    }
    // A refused candidate count is only logged and the call goes on.
    const int32_t candidates = static_cast<int32_t>(std::atol(config.Get("candnum").c_str()));
    if (iWFS_Session_SetParam(session_, kWfsCandidates, &candidates) != 0)
        QV_LOG_TRACE(QV_TAG_LOCAL, kName, " Set Candidate Number Error.");
    const std::string mode = config.Get("splitmode");
    int32_t split;
    // The split mode must be exactly single or line; a missing key is refused too.
    if (mode == "single") {
        split = 0;
    } else if (mode == "line") {
        split = 1;
    } else {
        QV_LOG_TRACE(QV_TAG_LOCAL, kName, " Writting Mode Unsupport.");
        return HWR_ERR_NOT_SUPPORTED;
    }
    const int code = iWFS_Session_SetParam(session_, kWfsSplitMode, &split);
    if (code != 0)
        QV_LOG_TRACE(QV_TAG_LOCAL, kName, " Set Writting Mode Error.");
    // A non-zero engine code is returned as it is, not mapped to an HWR_ERR value.
    return code;
}

void HwrRecogFreeStylusV7::iFWS_Result(void *context, const uint16_t *text, int length, float) {
    QV_LOG_TRACE(QV_TAG_LOCAL, "HwrRecogFreeStylusV7::iFWS_Result", " iFWS_Result %d", length);
    if (length <= 0)
        return;
    auto *self = static_cast<HwrRecogFreeStylusV7 *>(context);
    // An allocation failure drops only this candidate and no exception leaves the callback.
    try {
        qvcommon::RecogCandidate item;
        item.values.assign(text, text + length);
        item.text = hwrbase::Utf16ToUtf8(text, static_cast<size_t>(length));
        self->results_.push_back(std::move(item));
    } catch (const std::bad_alloc &) {
        QV_LOG_TRACE(QV_TAG_LOCAL, "HwrRecogFreeStylusV7::iFWS_Result", " new failed.");
    }
}

int HwrRecogFreeStylusV7::Recog(const int16_t *strokes, uint32_t length,
                                const qvcommon::ConfigAssistant &config, HwrRecogResult *result) {
    static const char *const kName = "HwrRecogFreeStylusV7::Recog";
    // Emptied first, so every early return leaves an empty result.
    result->items = nullptr;
    result->count = 0;
    if (!session_)
        return HWR_ERR_ENGINE;
    if (int code = SetConfig(config))
        return code;
    // `length` counts bytes: 400 bytes give n = 200 int16 values, each widened to 32 bits, and n /
    // 2 = 100 is the count passed to the engine.
    const uint32_t n = length / 2;
    // At least one element, so an empty writing still has a buffer to pass.
    int32_t *values = new (std::nothrow) int32_t[n ? n : 1];
    if (!values) {
        QV_LOG_TRACE(QV_TAG_LOCAL, kName, " new error.");
        return HWR_ERR_NO_MEMORY;
    }
    QV_LOG_INFO(QV_TAG_LOCAL, kName, " uiStrokeDataLen : <%d>", static_cast<int>(length));
    for (uint32_t i = 0; i < n; ++i)
        values[i] = strokes[i];  // sign-extended
    // Cleared before recognition, as iFWS_Result only appends.
    ResetResultList();
    const clock_t start = clock();
    const int code = iWFS_Session_Recognize(session_, values, static_cast<int>(n / 2));
    QV_LOG_INFO(QV_TAG_LOCAL, kName, " iWFS_Session_Recognize time: %lu",
                static_cast<unsigned long>(clock() - start));
    QV_LOG_INFO(QV_TAG_LOCAL, kName, " ErrCode:<%d>", code);
    delete[] values;
    if (code == kWfsTooLarge) {
        // Data too large, as for strokes over 65536 bytes: the writing is valid, there is just
        // too much of it to recognise (an engine failure would be the wrong story).
        int64_t frames = 0;
        iWFS_Session_GetWritingFrames(session_, &frames);
        QV_LOG_FAIL(QV_TAG_LOCAL, kName,
                    " Writing refused: %lld feature frames, more than the %d a writing may give.",
                    static_cast<long long>(frames), kWfsWritingFrames);
        return HWR_ERR_TOO_LARGE;
    }
    if (code == kWfsNothingRecognised) {
        QV_LOG_FAIL(QV_TAG_LOCAL, kName, " Empty result.");
        return HWR_ERR_ENGINE;
    }
    // Any other non-zero engine code is reported as an engine failure.
    if (code != 0)
        return HWR_ERR_ENGINE;
    // The collected candidates are copied into `result`; a failed fill's code is returned.
    const int fill = qvcommon::FillRecogResult(result, results_);
    if (fill != 0)
        QV_LOG_FAIL(QV_TAG_LOCAL, kName, " new failed.");
    return fill;
}

}  // namespace hwrlocal
