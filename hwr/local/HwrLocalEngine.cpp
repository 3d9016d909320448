/*
 * Runs a local recognition session. StartSession picks the recogniser from the capability key,
 * creates it and initialises it with the data path, resource prefix and real-time flag. Recog
 * appends each call's stroke bytes to those held in strokes_, hands the whole writing to the
 * recogniser and records usage. The writing outlives a call only in real-time mode, and only until
 * its last two values mark the end of the writing.
 */
#include "HwrLocalEngine.h"

#include <cstring>

#include "HwrLog.h"
#include "LibraryContext.h"
#include "RecogFactory.h"
#include "StrokeData.h"
#include "vra_hwr.h"

namespace hwrlocal {

HwrLocalEngine::~HwrLocalEngine() {
    hwr_engine_.reset();
    recogType_ = kRecogUnknown;
}

void HwrLocalEngine::LogStartFailure(int code) {
    // The library's fixed text, pointer arrow included.
    QV_LOG_FAIL(QV_TAG_LOCAL, "VraHwrStartSession",
                " engine_handle->StartSession failed.(errCode:%d)", code);
}

void HwrLocalEngine::GetRecogType() {
    QV_TRACE(QV_TAG_LOCAL, "HwrLocalEngine::GetRecogType");
    recogType_ = RecogTypeFromCapKey(capkey_);
}

int HwrLocalEngine::StartSession(const qvcommon::ConfigAssistant &config) {
    static const char *const kName = "HwrLocalEngine::StartSession";
    QV_TRACE(QV_TAG_LOCAL, kName);
    if (int code = RecogEngineInterface::StartSession(config)) {
        QV_LOG_TRACE(QV_TAG_LOCAL, kName,
                     " RecogEngineInterface::StartSession failed. (errCode:%d)", code);
        return code;
    }
    GetRecogType();
    if (recogType_ == kRecogUnknown)
        return HWR_ERR_NO_RECOGNIZER;
    int code = 0;
    hwr_engine_ = CreateRecogniser(recogType_, &code);
    if (!hwr_engine_) {
        // Only a memory failure is logged; any other code from CreateRecogniser is returned as it
        // is.
        if (code == HWR_ERR_NO_MEMORY)
            QV_LOG_TRACE(QV_TAG_LOCAL, kName, " hwr_engine_ == NULL.");
        return code;
    }
    realtime_ = false;
    sessionConfig_.GetBool("realtime", realtime_);
    // Real-time is refused for every recogniser but freestylus, and the recogniser just created is
    // left uninitialised.
    if (realtime_ && recogType_ != kRecogFreeStylus) {
        QV_LOG_FAIL(QV_TAG_LOCAL, kName, " only local freestylus support realtime");
        return HWR_ERR_NOT_SUPPORTED;
    }
    return hwr_engine_->InitEngine(qvcommon::LibraryContext::Instance().DataPath(), resPrefix_,
                                   realtime_);
}

int HwrLocalEngine::StopSession() {
    RecogEngineInterface::StopSession();
    return hwr_engine_ ? hwr_engine_->UninitEngine() : 0;
}

int HwrLocalEngine::Recog(const int16_t *strokes, uint32_t length,
                          const qvcommon::ConfigAssistant &callConfig, HwrRecogResult *result) {
    qvcommon::ConfigAssistant merged;
    MergeConfig(callConfig, merged);
    // Widened so that adding the held and the new byte counts cannot wrap.
    if (static_cast<uint64_t>(accumulated_) + length > kMaxStrokeBytes)
        return HWR_ERR_TOO_LARGE;
    // A writing of pen-ups alone has nothing to recognise: every recogniser refuses it alike, as
    // the front end refuses one, instead of guessing at nothing or failing in its engine.
    if (!qvcommon::HasInkPoint(strokes_, accumulated_ / 4) &&
        !qvcommon::HasInkPoint(strokes, length / 4)) {
        QV_LOG_FAIL(QV_TAG_LOCAL, "HwrLocalEngine::Recog", " No point in the writing.");
        return HWR_ERR_INVALID_ARG;
    }
    // Usage recording begins on the first call of a writing, with the merged configuration.
    if (accumulated_ == 0)
        BeginUsage(merged);
    // Writing starts from an even offset: with 9 bytes held, this call's data starts at byte 8.
    const uint32_t at = accumulated_ & ~1u;
    std::memcpy(reinterpret_cast<unsigned char *>(strokes_) + at, strokes, length);
    accumulated_ = at + length;
    const uint32_t values = length / 2;
    const bool end =
        values >= 2 && hwr_point_ends_writing(strokes[values - 2], strokes[values - 1]);
    // keep is what strokes_ still holds after this call: nothing, except real-time writing that
    // has not ended yet.
    uint32_t keep = 0;
    if (!realtime_) {
        AddUsageData(strokes, static_cast<int32_t>(length), true);
    } else if (!end) {
        AddUsageData(strokes, static_cast<int32_t>(length), false);
        keep = accumulated_;
    } else {
        AddUsageData(strokes, static_cast<int32_t>(length), true);
    }
    if (hwr_engine_) {
        // Passes the whole held writing, not only this call's strokes; a failed call still drops
        // or keeps it by the same rule.
        const int code = hwr_engine_->Recog(strokes_, accumulated_, callConfig, result);
        if (code != 0) {
            accumulated_ = keep;
            return code;
        }
    }
    // Usage gets a result only for a finished writing, namely the top candidate, with a null text
    // recorded as empty.
    if (result->count > 0 && result->items && (!realtime_ || end))
        SetUsageResult(result->items[0].text ? result->items[0].text : "");
    accumulated_ = keep;
    return 0;
}

int HwrLocalEngine::ConfirmResult(const HwrConfirmItem *item) {
    if (!item || !item->text)
        return HWR_ERR_INVALID_ARG;
    SetUsageResult(item->text);
    return 0;
}

}  // namespace hwrlocal
