// The engine of a cloud recognition session: sends each writing to the service named by the
// session's requesturl, turns the XML answer into candidates, and confirms the chosen text of the
// last successful recognition once.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "CurlHttp.h"
#include "RecogEngineInterface.h"
#include "vra_hwr.h"

namespace hwrcloud {

class HwrCloudEngine : public qvcommon::RecogEngineInterface {
  public:
    // The range words a hwr.cloud.freewrite.english recognition may ask for: each word must occur
    // in this text, or be exactly "all".
    static constexpr char kEnglishRecogRanges[] =
        "lower+upper+alphabet+number+alnum+symbol+punct+sympun+punctuation+";

    HwrCloudEngine() = default;
    ~HwrCloudEngine() override = default;

    // The base start; 22 for a real-time session, which the service does not offer.
    int StartSession(const qvcommon::ConfigAssistant &config) override;
    // Ends a transfer that is still running on another thread and waits for its request to
    // return, then submits the usage record; 0.
    int StopSession() override;

    // `config` is the call's configuration as the front end merged it over the session's.
    int Recog(const int16_t *strokes, uint32_t length, const qvcommon::ConfigAssistant &config,
              HwrRecogResult *result);
    // 302 without a successful recognition since the last confirmation.
    int ConfirmResult(const HwrConfirmItem *item);

    static int LibraryInit(const qvcommon::ConfigAssistant &initConfig);
    static int LibraryRelease();

    const std::string &ResultToken() const { return resultToken_; }
    const std::string &RequestAddress() const { return requestAddress_; }
    CurlHttp &Transport() { return transport_; }

  private:
    CurlHttp transport_;
    std::string resultToken_;
    std::string requestAddress_;
    // Held by each request, so that a stop waits for the request it interrupted.
    std::mutex requestMutex_;
};

// The task configuration text of a recognition: the configuration without requesturl and
// IsGesture, and ",lang=english" for hwr.cloud.freewrite.english. 22 when that key asks for a
// recognition range the service does not know (nothing is then sent).
int BuildTaskConfig(const qvcommon::ConfigAssistant &config, std::string *task);

}  // namespace hwrcloud
