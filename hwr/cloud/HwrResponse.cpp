/*
 * Turns the cloud service's XML answer into a result token and a list of recognition candidates.
 * InitFromResponse clears the object, checks ResCode, takes the token and ResultCount, counts the
 * Result elements, and only then builds the candidates in a local vector. Each candidate gets its
 * Text and, outside gesture sessions, its Offset list through ParseOffsets. The candidates and
 * count change only at the end of a full success; the token is stored once the count is read and
 * cleared again on every later failure.
 */
#include "HwrResponse.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <new>

#include "AnswerXml.h"
#include "HwrLog.h"
#include "StringUtil.h"
#include "protocol/CloudProtocol.h"

namespace hwrcloud {

namespace {

// The count's decimal value as strtol reads it; false for an empty text, no digits, a negative
// or an out-of-range value.
bool ReadCount(const std::string &text, int *out) {
    if (text.empty())
        return false;
    // strtol sets errno only on a range error, so it is cleared first to tell a saturated LONG_MAX
    // from a real one.
    errno = 0;
    char *end = nullptr;
    const long v = strtol(text.c_str(), &end, 10);
    // An end pointer still at the start means no digit was read; text after the digits is not
    // checked, so "3 items" reads as 3. Values above INT_MAX are refused so the cast below cannot
    // change them.
    if (end == text.c_str() || errno == ERANGE || v < 0 || v > INT_MAX)
        return false;
    *out = static_cast<int>(v);
    return true;
}

}  // namespace

std::vector<uint16_t> ParseOffsets(const std::string &text) {
    std::vector<uint16_t> values;
    size_t start = 0;
    for (;;) {
        // Each piece runs up to the next comma and the last one takes the rest, so "1,,2" gives
        // three values 1, 0, 2 and a trailing comma adds a final 0.
        const size_t comma = text.find(',', start);
        const std::string piece =
            text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // strtol saturates where atoi's overflow is undefined; the low 16 bits are kept.
        const long v = strtol(piece.c_str(), nullptr, 10);
        // Example: "70000" keeps its low 16 bits, 70000 - 65536 = 4464, and "-1" becomes 65535.
        values.push_back(static_cast<uint16_t>(static_cast<unsigned long>(v)));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return values;
}

HwrResponse::HwrResponse(bool gesture) : gesture_(gesture) {
    QV_TRACE(QV_TAG_CLOUD, "HwrResponse::HwrResponse");
}

HwrResponse::~HwrResponse() {
    QV_TRACE(QV_TAG_CLOUD, "HwrResponse::~HwrResponse");
}

void HwrResponse::Reset() {
    QV_TRACE(QV_TAG_CLOUD, "HwrResponse::Reset");
    items_.clear();
    count_ = 0;
    token_.clear();
}

bool HwrResponse::InitFromResponse(const char *text, int length) {
    static const char *const kName = "HwrResponse::InitFromResponse";
    QV_TRACE(QV_TAG_CLOUD, kName);
    // Clearing first means a failed parse leaves no candidates, count or token from an earlier
    // answer.
    Reset();
    (void)length;  // the text is NUL-terminated; the XML reader stops at the NUL
    AnswerXml xml;
    if (!xml.Parse(text)) {
        QV_LOG_FAIL(QV_TAG_CLOUD, kName, " http Parse error(%s)", text ? text : "");
        return false;
    }
    const TiXmlElement *root = xml.Root();
    std::string value;
    // ResCode is compared without regard to case, so "success" and "SUCCESS" both pass; a missing
    // or different ResCode fails without a log line.
    if (!AnswerXml::ChildText(root, cloudproto::kResCodeElement, &value) ||
        qvcommon::ToLower(value) != qvcommon::ToLower(cloudproto::kSuccess))
        return false;

    std::string token;
    // An empty ResultToken falls back to Result_Token, so either element may carry the token.
    AnswerXml::ChildText(root, cloudproto::kResultTokenElement, &token);
    if (token.empty())
        AnswerXml::ChildText(root, cloudproto::kResultTokenFallbackElement, &token);
    if (token.empty()) {
        QV_LOG_FAIL(QV_TAG_CLOUD, kName, " <Result_Token> not found or value is empty.");
        return false;
    }

    int count = 0;
    if (!AnswerXml::ChildText(root, cloudproto::kResultCountElement, &value) ||
        !ReadCount(value, &count)) {
        QV_LOG_FAIL(QV_TAG_CLOUD, kName, " <ResultCount> not found or value is invalid.");
        return false;
    }
    // The token is kept from here on, so a success answer with a ResultCount of 0 still yields a
    // token for a later confirmation.
    token_ = token;
    if (count == 0) {
        QV_LOG_WARN(QV_TAG_CLOUD, kName, " Recog success but 0 result returned.");
        return true;
    }

    const TiXmlElement *first = root->FirstChildElement(cloudproto::kResultElement);
    if (!first) {
        QV_LOG_FAIL(QV_TAG_CLOUD, kName, " <Result> not found.");
        token_.clear();
        return false;
    }
    // Count the Result elements before allocating: a count larger than the answer holds is
    // refused without making room for it.
    int found = 0;
    // The loop stops at count, so extra Result elements are never visited; an answer claiming 3
    // with only 2 Result elements ends with found at 2 and is refused.
    for (const TiXmlElement *e = first; e && found < count;
         e = e->NextSiblingElement(cloudproto::kResultElement))
        ++found;
    if (found < count) {
        QV_LOG_FAIL(QV_TAG_CLOUD, kName, " Actual result num %d < %d.", found, count);
        token_.clear();
        return false;
    }
    std::vector<qvcommon::RecogCandidate> items;
    try {
        // resize value-initialises all count candidates up front so each one can be filled in
        // place by index.
        items.resize(count);
    } catch (const std::bad_alloc &) {
        QV_LOG_FAIL(QV_TAG_CLOUD, kName, " Allocate memory failed.");
        token_.clear();
        return false;
    }
    int i = 0;
    for (const TiXmlElement *e = first; e && i < count;
         e = e->NextSiblingElement(cloudproto::kResultElement), ++i) {
        qvcommon::RecogCandidate &item = items[i];
        AnswerXml::ChildText(e, cloudproto::kTextElement, &item.text);
        std::string offsets;
        // Gesture sessions never read Offset, and an empty Offset leaves the candidate's values
        // empty instead of the single 0 that ParseOffsets would give for an empty text.
        if (!gesture_ && AnswerXml::ChildText(e, cloudproto::kOffsetElement, &offsets) &&
            !offsets.empty()) {
            try {
                item.values = ParseOffsets(offsets);
            } catch (const std::bad_alloc &) {
                QV_LOG_FAIL(QV_TAG_CLOUD, kName, " Allocate Memory failed.");
                token_.clear();
                return false;
            }
        }
    }
    // This is the only place items_ gains content, so after a success it holds exactly count
    // candidates.
    items_ = std::move(items);
    count_ = count;
    return true;
}

}  // namespace hwrcloud
