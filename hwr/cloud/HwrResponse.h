// The answer of one recognition request: its result token and its candidates, each with its text
// and, unless the session recognises gestures, the 16-bit values of its Offset list.
#pragma once

#include <string>
#include <vector>

#include "PluginResults.h"
#include "ResponseInterface.h"

namespace hwrcloud {

class HwrResponse : public ResponseInterface {
  public:
    explicit HwrResponse(bool gesture = false);
    ~HwrResponse() override;

    // Reads the XML answer: ResCode Success (any case), a token (ResultToken, else Result_Token),
    // ResultCount and that many Result elements (more are ignored). False, with a line, for an
    // answer that lacks any of them.
    bool InitFromResponse(const char *text, int length) override;
    std::string GetResultToken() override { return token_; }

    const std::vector<qvcommon::RecogCandidate> &Items() const { return items_; }
    int Count() const { return count_; }
    bool Gesture() const { return gesture_; }

  private:
    void Reset();

    std::string token_;
    std::vector<qvcommon::RecogCandidate> items_;
    int count_ = 0;
    bool gesture_;
};

// The 16-bit values of an Offset text: one per ',' plus one, each piece read as strtol reads it
// (an empty or non-numeric piece is 0) and truncated to 16 bits.
std::vector<uint16_t> ParseOffsets(const std::string &text);

}  // namespace hwrcloud
