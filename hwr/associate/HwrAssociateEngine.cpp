/*
 * Connects the associate engine (iWWA_*) to the plug-in's session interface. StartSession takes an
 * engine record from HwrAssociateHelper, then allocates aligned memory and initialises an engine
 * session in it; every other call needs that session_ and record_. Each association pushes the
 * call's settings (mode, candidate limit, WaResult as callback, this object as its user data),
 * runs the engine, collects the candidates WaResult receives in candidates_ and copies them into
 * the caller's result. StopSession saves the engine's user dictionary, uninitialises the session,
 * frees its memory and hands the record back to the helper.
 */
#include "HwrAssociateEngine.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <new>

#include "HwrAssociateHelper.h"
#include "HwrLog.h"
#include "LibraryContext.h"
#include "PluginResults.h"
#include "hwrbase/ReplacingFile.h"
#include "hwrbase/Utf.h"
#include "vra_sys.h"

namespace wa {
namespace {

// Candidate limit used when the call's config has no "candnum".
constexpr int kDefaultCandNum = 16;
// Bounds on the words WordFreqAdjust accepts, counted in UTF-16 units, so a character outside the
// BMP counts as two.
constexpr size_t kMaxAdjustUnits = 15;
constexpr size_t kMinAdjustUnits = 2;

// Wall-clock milliseconds, used only to log how long an association takes.
int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The pointer is null-terminated and stays valid only while text lives unchanged.
const iWWA_Char *Units(const std::u16string &text) {
    return reinterpret_cast<const iWWA_Char *>(text.c_str());
}

}  // namespace

HwrAssociateEngine::~HwrAssociateEngine() = default;

// True only when every byte is an ASCII letter, space, tab, apostrophe or hyphen, and true for an
// empty string: "don't stop" is English, while "a1" or any multibyte UTF-8 character is not.
bool HwrAssociateEngine::IsEnglishText(const char *text) {
    for (const char *p = text; *p; ++p) {
        const char c = *p;
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!letter && c != ' ' && c != '\t' && c != '\'' && c != '-')
            return false;
    }
    return true;
}

void HwrAssociateEngine::LogStartFailure(int) {
    QV_LOG_FAIL(QV_TAG_ASSOCIATE, "VraHwrStartSession", " StartSession failed.");
}

// The user dictionary path comes from "userdatapath" in sessionConfig_, read after the base start,
// or else is wa.user.dct under the VRA auth path.
int HwrAssociateEngine::StartSession(const qvcommon::ConfigAssistant &config) {
    static const char *kName = "HwrAssociateEngine::StartSession";
    QV_TRACE(QV_TAG_ASSOCIATE, kName);
    int code = RecogEngineInterface::StartSession(config);
    if (code != 0)
        return code;
    std::string userDictPath;
    if (!sessionConfig_.GetValue("userdatapath", userDictPath)) {
        userDictPath = std::string(VRA_GetAuthPath()) + "/wa.user.dct";
        QV_LOG_TRACE(QV_TAG_ASSOCIATE, kName,
                     " userDataPath is not exist\xef\xbc\x8cusing default path");
    }
    code = HwrAssociateHelper::Instance().InitVraEngineHandle(
        qvcommon::LibraryContext::Instance().DataPath(), userDictPath, resPrefix_, record_);
    if (code != 0)
        return code;
    // On failure the record goes back and record_ is cleared, so StopSession, which releases only
    // a non-null record, cannot release it twice.
    code = GetEngineSession();
    if (code != 0) {
        // The record's use goes back with the failed start.
        HwrAssociateHelper::Instance().ReleaseVraEngineHandle(record_->handle);
        record_ = nullptr;
    }
    return code;
}

int HwrAssociateEngine::GetEngineSession() {
    static const char *kName = "HwrAssociateEngine::GetEngineSession";
    QV_TRACE(QV_TAG_ASSOCIATE, kName);
    uint32_t size = 0;
    int code = iWWA_Session_GetSize(record_->engine, &size);
    if (code != iWWA_OK) {
        QV_LOG_FAIL(QV_TAG_ASSOCIATE, kName, " Get session buffer size failed(%d).", code);
        return HWR_ERR_ENGINE;
    }
    // std::aligned_alloc needs a size that is a multiple of the alignment, so 100 is rounded up to
    // 112.
    sessionMemory_.reset(static_cast<uint8_t *>(std::aligned_alloc(16, (size + 15) & ~15u)));
    if (!sessionMemory_) {
        QV_LOG_FAIL(QV_TAG_ASSOCIATE, kName, " Get session stack memory failed.");
        return HWR_ERR_NO_MEMORY;
    }
    // 32-bit fields, as the engine's trace has always shown them.
    QV_LOG_TRACE(QV_TAG_ASSOCIATE, kName,
                 " iWWA_Session_Init(hEngine:%0x, pSessionStack:%0x, u32StackSize:%d, ",
                 static_cast<unsigned>(reinterpret_cast<uintptr_t>(record_->engine)),
                 static_cast<unsigned>(reinterpret_cast<uintptr_t>(sessionMemory_.get())),
                 static_cast<int>(size));
    code = iWWA_Session_Init(record_->engine, sessionMemory_.get(), size, &session_);
    if (code != iWWA_OK) {
        QV_LOG_FAIL(QV_TAG_ASSOCIATE, kName, " Session Init Failed(%d).", code);
        // Cleared so EngineSessionStop and StopSession, which both test session_, treat the
        // session as never started.
        session_ = nullptr;
        sessionMemory_.reset();
        return HWR_ERR_ENGINE;
    }
    return 0;
}

// English text leaves the session's mode as it was; otherwise "associatemodel=multi" selects multi
// mode and any other value selects single. A failed candidate limit only warns, while failures of
// the other parameters return the engine's own code, which the caller turns into HWR_ERR_CONFIG.
// The user data set last is what WaResult receives as self.
int HwrAssociateEngine::SetConfig(const qvcommon::ConfigAssistant &config, bool english) {
    static const char *kName = "HwrAssociateEngine::SetConfig";
    int code;
    if (!english) {
        const int32_t mode =
            config.Get("associatemodel") == "multi" ? iWWA_MODE_MULTI : iWWA_MODE_SINGLE;
        if ((code = iWWA_Session_SetParam(session_, iWWA_PARAM_MODE, &mode)) != iWWA_OK) {
            QV_LOG_FAIL(QV_TAG_ASSOCIATE, kName, " Set associatingmode failed(%d).", code);
            return code;
        }
    }
    int candnum = kDefaultCandNum;
    config.GetInt("candnum", candnum);
    // Passed by address, so the value is held in an int32_t first.
    const int32_t limit = candnum;
    if ((code = iWWA_Session_SetParam(session_, iWWA_PARAM_CANDNUM, &limit)) != iWWA_OK)
        QV_LOG_WARN(QV_TAG_ASSOCIATE, kName, " Set associate candnum failed(%d).", code);
    if ((code = iWWA_Session_SetParam(session_, iWWA_PARAM_CALLBACK,
                                      reinterpret_cast<const void *>(&WaResult))) != iWWA_OK) {
        QV_LOG_FAIL(QV_TAG_ASSOCIATE, kName, " Set callback function failed(%d).", code);
        return code;
    }
    return iWWA_Session_SetParam(session_, iWWA_PARAM_USERDATA, this);
}

// Called once per candidate during iWWA_Session_Associate; length counts UTF-16 units. On
// allocation failure that candidate is dropped instead of an exception reaching the engine.
void HwrAssociateEngine::WaResult(void *self, const iWWA_Char *text, uint32_t length) {
    auto *engine = static_cast<HwrAssociateEngine *>(self);
    try {
        engine->candidates_.push_back(hwrbase::Utf16ToUtf8(
            std::u16string_view(reinterpret_cast<const char16_t *>(text), length)));
    } catch (const std::bad_alloc &) {
        QV_LOG_TRACE(QV_TAG_ASSOCIATE, "HwrAssociateEngine::WaResult", " strdup_safe failed!");
    }
}

int HwrAssociateEngine::GetAssociateWords(const qvcommon::ConfigAssistant &config,
                                          const char *words, HwrAssociateResult *result) {
    static const char *kName = "HwrAssociateEngine::GetWords";
    QV_TRACE(QV_TAG_ASSOCIATE, kName);
    bool recursive = true;
    config.GetBool("recursive", recursive);
    // Whether the text is English is decided on its UTF-8 bytes, before the UTF-8 check below.
    const int code = SetConfig(config, IsEnglishText(words));
    if (code != 0) {
        QV_LOG_FAIL(QV_TAG_ASSOCIATE, kName, " Set config failed(%d).", code);
        return HWR_ERR_CONFIG;
    }
    // Cleared first so the result holds only this call's candidates.
    candidates_.clear();
    std::u16string text;
    if (!hwrbase::Utf8ToUtf16(words, &text)) {
        QV_LOG_FAIL(QV_TAG_ASSOCIATE, kName, " words are not UTF-8.");
        return HWR_ERR_INVALID_ARG;
    }
    const int64_t start = NowMs();
    QV_LOG_INFO(QV_TAG_ASSOCIATE, kName,
                " --------------------------------:iWWA_Session_Associate start time: <%lld>",
                static_cast<long long>(start));
    // The candidates arrive through WaResult while this call runs.
    const int rc = iWWA_Session_Associate(session_, Units(text), recursive ? 1 : 0);
    const int64_t over = NowMs();
    QV_LOG_INFO(QV_TAG_ASSOCIATE, kName,
                " --------------------------------:iWWA_Session_Associate over time: <%lld>",
                static_cast<long long>(over));
    QV_LOG_INFO(QV_TAG_ASSOCIATE, kName,
                " --------------------------------:iWWA_Session_Associate time: <%lld>",
                static_cast<long long>(over - start));
    if (rc != iWWA_OK) {
        QV_LOG_FAIL(QV_TAG_ASSOCIATE, kName, " Session Associate failed(%d).", rc);
        return HWR_ERR_ENGINE;
    }
    if (qvcommon::FillTextResult(result, candidates_) != 0) {
        QV_LOG_FAIL(QV_TAG_ASSOCIATE, kName, " new failed.");
        return HWR_ERR_NO_MEMORY;
    }
    return 0;
}

// English words are refused. Otherwise the call's config is merged into merged, usage is recorded
// with the byte length of the UTF-8 words, and only then is the frequency adjusted.
int HwrAssociateEngine::AssociateAdjustWords(const qvcommon::ConfigAssistant &config,
                                             const char *words) {
    static const char *kName = "HwrAssociateEngine::WordsAdjust";
    QV_TRACE(QV_TAG_ASSOCIATE, kName);
    if (IsEnglishText(words)) {
        QV_LOG_FAIL(QV_TAG_ASSOCIATE, kName, " Word-freq-adjust not supported for English words.");
        return HWR_ERR_NOT_SUPPORTED;
    }
    qvcommon::ConfigAssistant merged;
    MergeConfig(config, merged);
    BeginUsage(merged);
    AddUsageData(words, static_cast<int32_t>(std::strlen(words)), true);
    return WordFreqAdjust(words);
}

int HwrAssociateEngine::WordFreqAdjust(const char *words) {
    static const char *kName = "HwrAssociateEngine::WordFreqAdjust";
    std::u16string word;
    if (!hwrbase::Utf8ToUtf16(words, &word)) {
        QV_LOG_FAIL(QV_TAG_ASSOCIATE, kName, " Word<%s> is not UTF-8.", words);
        return HWR_ERR_INVALID_ARG;
    }
    QV_LOG_TRACE(QV_TAG_ASSOCIATE, kName, " %d unicode words used, %d allocated.",
                 static_cast<int>(word.size()), static_cast<int>(std::strlen(words) + 1));
    // A word of 2 units such as "你好" is adjusted; 1 unit returns HWR_ERR_INVALID_ARG and 16 units
    // HWR_ERR_TOO_LARGE.
    if (word.size() > kMaxAdjustUnits) {
        QV_LOG_FAIL(QV_TAG_ASSOCIATE, kName,
                    " Word<%s> length to adjust is too long( at most 15 characters ).", words);
        return HWR_ERR_TOO_LARGE;
    }
    if (word.size() < kMinAdjustUnits) {
        QV_LOG_FAIL(QV_TAG_ASSOCIATE, kName,
                    " Word<%s> length to adjust is too short( at least 2 characters ).", words);
        return HWR_ERR_INVALID_ARG;
    }
    QV_LOG_INFO(QV_TAG_ASSOCIATE, kName, " Adjust word-freq.");
    const int code = iWWA_Session_AdjustWord(session_, Units(word));
    if (code != iWWA_OK) {
        QV_LOG_FAIL(QV_TAG_ASSOCIATE, kName, " Adjust words=<%s> len=<%d> word-freq failed(%d).",
                    words, static_cast<int>(word.size()), code);
        return HWR_ERR_ENGINE;
    }
    return 0;
}

// Takes the dictionary block from the engine session and writes it to record_->userDictPath;
// nothing is written if the engine gives no block. Failures are only logged, with the errno text
// when the file could not be created.
void HwrAssociateEngine::SaveUserDict() {
    static const char *kName = "HwrAssociateEngine::StopSession";
    const void *block = nullptr;
    uint32_t length = 0;
    if (iWWA_Session_GetUserDict(session_, &block, &length) != iWWA_OK)
        return;
    const std::string &path = record_->userDictPath;
    hwrbase::ReplaceFailure failure;
    if (hwrbase::ReplaceFileContents(
            path, std::string_view(static_cast<const char *>(block), length), &failure))
        return;
    if (failure.stage == hwrbase::ReplaceFailure::kCreate) {
        QV_LOG_FAIL(QV_TAG_ASSOCIATE, kName, " %s \n", std::strerror(failure.error));
        QV_LOG_FAIL(QV_TAG_ASSOCIATE, kName, " Open user dictionary file %s failed.", path.c_str());
    } else {
        QV_LOG_FAIL(QV_TAG_ASSOCIATE, kName,
                    " fwrite() error! Writing user dictionary to file failed.");
    }
}

// The memory is freed only after Uninit, since the session was initialised in it; if Uninit fails,
// HWR_ERR_ENGINE is returned and the memory is kept.
int HwrAssociateEngine::EngineSessionStop() {
    static const char *kName = "HwrAssociateEngine::EngineSessionStop";
    if (session_) {
        const int code = iWWA_Session_Uninit(&session_);
        if (code != iWWA_OK) {
            QV_LOG_FAIL(QV_TAG_ASSOCIATE, kName, " iWWA_Session_Uninit failed(%d).", code);
            return HWR_ERR_ENGINE;
        }
    }
    sessionMemory_.reset();
    return 0;
}

int HwrAssociateEngine::StopSession() {
    static const char *kName = "HwrAssociateEngine::StopSession";
    QV_TRACE(QV_TAG_ASSOCIATE, kName);
    // A failed base stop returns before any engine state is touched.
    int code = RecogEngineInterface::StopSession();
    if (code != 0) {
        QV_LOG_FAIL(QV_TAG_ASSOCIATE, kName, " RecogEngineInterface::StopSession failed(%d).",
                    code);
        return HWR_ERR_NO_RECOGNIZER;
    }
    // The dictionary is read from the live session, so it is saved before EngineSessionStop.
    if (session_)
        SaveUserDict();
    if ((code = EngineSessionStop()) != 0) {
        QV_LOG_FAIL(QV_TAG_ASSOCIATE, kName, " EngineSessionStop failed(%d).", code);
        return code;
    }
    code = 0;
    // record_ is null after a failed start, so nothing is released a second time.
    if (record_) {
        code = HwrAssociateHelper::Instance().ReleaseVraEngineHandle(record_->handle);
        record_ = nullptr;
    }
    return code;
}

}  // namespace wa
