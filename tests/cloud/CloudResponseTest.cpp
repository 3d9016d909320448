// The cloud plug-in's reading of the service's XML answers, without a network.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "AnswerXml.h"
#include "HwrResponse.h"
#include "KitTestSupport.h"
#include "LoopbackServer.h"

namespace {

using cloud_test::RecognitionXml;
using hwrcloud::HwrResponse;

// Only the candidate texts, in the order the response keeps them, so a row can compare them as one
// vector.
std::vector<std::string> Texts(const HwrResponse &r) {
    std::vector<std::string> out;
    for (const auto &c : r.Items())
        out.push_back(c.text);
    return out;
}

class CloudResponse : public testing::Test {
  protected:
    // InitFromResponse takes a pointer and an int length; the answers here are short, so the
    // narrowing of the size is harmless.
    bool Read(const std::string &xml, HwrResponse &r) {
        return r.InitFromResponse(xml.c_str(), static_cast<int>(xml.size()));
    }
    // The session whose log the rows search with Logged; each row clears it first so a matched
    // line comes from that row alone.
    kit_test::SysSession sys;
};

// Each row is one answer, whether it is accepted, the texts kept if so, and a log line expected.
// ResCode matches both "SUCCESS" and "Success", and the root element's name is not checked.
// Results beyond ResultCount are dropped. Fewer results than the count, a negative or empty count,
// an empty token, no Result element, a failure code or text that is not XML are refused. A count
// of zero is accepted but logged. A count of two billion is refused by comparison with the one
// result present.
TEST_F(CloudResponse, AnswersThatAreAcceptedOrRefused) {
    struct Row {
        const char *what;
        std::string xml;
        bool ok;
        std::vector<std::string> texts;
        const char *line;  // the line written, or null
    } rows[] = {
        {"two candidates", RecognitionXml("t", {"a", "b"}), true, {"a", "b"}, nullptr},
        {"any root name",
         "<Anything><ResCode>SUCCESS</ResCode><ResultToken>t</ResultToken>"
         "<ResultCount>1</ResultCount><Result><Text>z</Text></Result></Anything>",
         true,
         {"z"},
         nullptr},
        {"results past the count are ignored",
         "<R><ResCode>Success</ResCode><ResultToken>t</ResultToken><ResultCount>1</ResultCount>"
         "<Result><Text>a</Text></Result><Result><Text>b</Text></Result></R>",
         true,
         {"a"},
         nullptr},
        {"a result without text is empty",
         "<R><ResCode>Success</ResCode><ResultToken>t</ResultToken><ResultCount>1</ResultCount>"
         "<Result/></R>",
         true,
         {""},
         nullptr},
        {"count 0",
         RecognitionXml("t", {}),
         true,
         {},
         "[vra_hwr_cloud][HwrResponse::InitFromResponse] Recog success but 0 result returned."},
        {"count 3 with two results",
         "<R><ResCode>Success</ResCode><ResultToken>t</ResultToken><ResultCount>3</ResultCount>"
         "<Result><Text>a</Text></Result><Result><Text>b</Text></Result></R>",
         false,
         {},
         "[vra_hwr_cloud][HwrResponse::InitFromResponse] Actual result num 2 < 3."},
        {"a count far beyond the results is refused without room made for it",
         "<R><ResCode>Success</ResCode><ResultToken>t</ResultToken>"
         "<ResultCount>2000000000</ResultCount><Result><Text>a</Text></Result></R>",
         false,
         {},
         "[vra_hwr_cloud][HwrResponse::InitFromResponse] Actual result num 1 < 2000000000."},
        {"negative count",
         "<R><ResCode>Success</ResCode><ResultToken>t</ResultToken><ResultCount>-1</ResultCount></"
         "R>",
         false,
         {},
         "[vra_hwr_cloud][HwrResponse::InitFromResponse] <ResultCount> not found or value is "
         "invalid."},
        {"empty count",
         "<R><ResCode>Success</ResCode><ResultToken>t</ResultToken><ResultCount/></R>",
         false,
         {},
         "[vra_hwr_cloud][HwrResponse::InitFromResponse] <ResultCount> not found or value is "
         "invalid."},
        {"no token",
         RecognitionXml("", {"a"}),
         false,
         {},
         "[vra_hwr_cloud][HwrResponse::InitFromResponse] <Result_Token> not found or value is "
         "empty."},
        {"no result element",
         "<R><ResCode>Success</ResCode><ResultToken>t</ResultToken><ResultCount>1</ResultCount></"
         "R>",
         false,
         {},
         "[vra_hwr_cloud][HwrResponse::InitFromResponse] <Result> not found."},
        {"failure code", RecognitionXml("t", {"a"}, "Failed"), false, {}, nullptr},
        {"not XML",
         "Success",
         false,
         {},
         "[vra_hwr_cloud][HwrResponse::InitFromResponse] http Parse error(Success)"},
    };
    for (const Row &row : rows) {
        sys.ClearLog();
        HwrResponse r;
        // Texts are compared only when the row expects success; a refused answer's items are not
        // examined.
        EXPECT_EQ(Read(row.xml, r), row.ok) << row.what;
        if (row.ok) {
            EXPECT_EQ(Texts(r), row.texts) << row.what;
        }
        // A row with a null line checks no log; otherwise the line must appear even when the
        // return value was right.
        if (row.line) {
            EXPECT_TRUE(sys.Logged(row.line)) << row.what;
        }
    }
}

// The constructor flag marks a gesture session. Without it each Offset is split into 16-bit
// values; with it the Offset is not read, so the first candidate's values stay empty.
TEST_F(CloudResponse, OffsetsAreSixteenBitValuesUnlessTheSessionRecognisesGestures) {
    // Three candidates: "ab" with offsets 0,12,30, "c" with no Offset element, and "d" with an
    // empty one.
    const std::string xml = RecognitionXml("t", {"ab|0,12,30", "c", "d|"});
    HwrResponse text(false);
    ASSERT_TRUE(Read(xml, text));
    ASSERT_EQ(text.Items().size(), 3u);
    EXPECT_EQ(text.Items()[0].values, (std::vector<uint16_t>{0, 12, 30}));
    EXPECT_TRUE(text.Items()[1].values.empty());
    EXPECT_TRUE(text.Items()[2].values.empty());  // an Offset without text gives none
    HwrResponse gesture(true);
    ASSERT_TRUE(Read(xml, gesture));
    EXPECT_TRUE(gesture.Items()[0].values.empty());
}

// Each piece as a standard string-to-integer conversion reads it, truncated to 16 bits.
TEST(CloudOffsets, PiecesReadAsNumbersAndTruncated) {
    struct Row {
        const char *text;
        std::vector<uint16_t> values;
    } rows[] = {
        {"7", {7}},
        {"1,2", {1, 2}},
        {",", {0, 0}},
        {"x,5", {0, 5}},
        {" 9,12abc", {9, 12}},
        {"-1", {65535}},
        {"70000", {4464}},
        {"99999999999999999999", {65535}},  // saturates at LONG_MAX, whose low bits are all 1
    };
    // Worked: "-1" wraps to 65535. "70000" truncates to 70000 − 65536 = 4464. "," gives two empty
    // pieces, each 0. "x,5" gives 0 for the piece without digits. " 9,12abc" skips the leading
    // space and stops at the letters.
    for (const Row &r : rows)
        EXPECT_EQ(hwrcloud::ParseOffsets(r.text), r.values) << r.text;
}

// TinyXML steps over a UTF-8 character by its lead byte and reads past the end of a text whose
// last character is cut short (found by fuzz_cloud_answer): such answers never reach it.
TEST(CloudAnswerXml, AnswerThatIsNotUtf8IsRefusedBeforeTheXmlReader) {
    // Each answer holds bytes that are not well-formed UTF-8. Both the XML reader alone and the
    // full response reading must refuse every one.
    const char *const answers[] = {
        "<R><ResCode>Success</ResCode>\xe4",
        ("<R><ResCode>succes\x13\x13\xff\xff\xff\xff\xff\xff\xff\x89>\x13s/</ResCode>"
         "<Result_Token>t2\xde\xde\xde"),
        "<R\xf0><ResCode>Success</ResCode></R\xf0>",
        "<R><ResCode>Success\xc0\xaf</ResCode></R>",  // an overlong form
    };
    for (const char *a : answers) {
        hwrcloud::AnswerXml xml;
        EXPECT_FALSE(xml.Parse(a)) << a;
        HwrResponse r;
        EXPECT_FALSE(r.InitFromResponse(a, static_cast<int>(strlen(a))));
    }
    hwrcloud::AnswerXml xml;
    // Well-formed multibyte UTF-8 in a text still parses, so the check refuses only malformed
    // sequences.
    EXPECT_TRUE(xml.Parse("<R><ResCode>\xe6\x88\x90\xe5\x8a\x9f</ResCode></R>"));
}

// DepthWithin counts open elements over the raw text, so an over-deep answer is refused before the
// XML reader sees it.
TEST(CloudAnswerXml, NestingDepthIsBoundedBeforeParsing) {
    auto nested = [](int depth, const std::string &open) {
        std::string s;
        for (int i = 0; i < depth; ++i)
            s += open;
        return s;
    };
    using hwrcloud::AnswerXml;
    // The limit is inclusive: 64 nested opens pass a limit of 64, and 65 fail.
    EXPECT_TRUE(AnswerXml::DepthWithin(nested(64, "<a>").c_str(), 64));
    EXPECT_FALSE(AnswerXml::DepthWithin(nested(65, "<a>").c_str(), 64));
    // Self-closed elements, comments, CDATA and quoted '>' do not count.
    EXPECT_TRUE(AnswerXml::DepthWithin(nested(500, "<a/><!-- <b> --><![CDATA[<c>]]>").c_str(), 64));
    // A quoted "/>" inside an attribute does not close the element, so each of the 100 tags counts
    // and the depth passes 64.
    EXPECT_FALSE(AnswerXml::DepthWithin(nested(100, "<a x=\"/>\">").c_str(), 64));
    AnswerXml xml;
    // Parse applies the bound itself: 100001 levels are refused, while an ordinary three-level
    // answer parses.
    EXPECT_FALSE(xml.Parse(("<R>" + nested(100000, "<a>")).c_str()));
    EXPECT_TRUE(xml.Parse("<R><a><b>t</b></a></R>"));
}

}  // namespace
