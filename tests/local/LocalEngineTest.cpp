// The local engine and the recogniser base, driven directly: capability-key routing, letter.conf,
// recognition ranges, the stroke buffer limit and the V7 recogniser's call configuration.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConfigAssistant.h"
#include "HwrLocalEngine.h"
#include "HwrRecogEngine.h"
#include "KitTestSupport.h"
#include "LibraryContext.h"
#include "PluginResults.h"
#include "RecogType.h"
#include "SyntheticInk.h"

using namespace hwrlocal;

namespace {

// Parses the text into a ConfigAssistant. A failed parse records a non-fatal failure naming the
// text but still returns the object, so the calling test goes on. Rows pass an empty string, which
// is expected to parse.
qvcommon::ConfigAssistant Config(const std::string &text) {
    qvcommon::ConfigAssistant c;
    EXPECT_TRUE(c.ParseConfig(text)) << text;
    return c;
}

// Each key is mapped to a recogniser kind. A key carrying both letter and freestylus.v7 must map
// to kRecogLetter, and a key with no known word must map to kRecogUnknown.
TEST(RecogType, ChosenByTheFirstWordFound) {
    struct Row {
        const char *capkey;
        RecogType type;
    } rows[] = {{"hwr.local.freestylus.v7", kRecogFreeStylusV7},
                {"hwr.local.freestylus", kRecogFreeStylus},
                {"hwr.local.letter", kRecogLetter},
                {"hwr.local.gesture", kRecogGesture},
                {"hwr.local.letter.freestylus.v7", kRecogLetter},
                {"hwr.local.pen", kRecogUnknown}};
    for (const Row &r : rows)
        EXPECT_EQ(RecogTypeFromCapKey(r.capkey), r.type) << r.capkey;
}

// The base's own operations, on a recogniser that does nothing else.
class PlainRecogniser : public HwrRecogEngine {
  public:
    // Every override returns 0 and touches nothing, so what these tests see comes from the base
    // class alone.
    int InitEngine(const std::string &, const std::string &, bool) override { return 0; }
    int UninitEngine() override { return 0; }
    int Recog(const int16_t *, uint32_t, const qvcommon::ConfigAssistant &,
              HwrRecogResult *) override {
        return 0;
    }
    // Writes the protected resource range that ParseRecogRange reads, which letter.conf would
    // otherwise supply.
    void SetRange(const std::string &r) { recogRange_ = r; }
};

// From the rows: number+upper gives 0x3 and lower+punct gives 0xC, spaces around words are
// accepted, and no range or "all" gives 0x1F. Asking for gb without a resource range that lists it
// fails with 22, as does any unknown word. With resource range "gb", the default becomes
// 0x1F|0x3F00.
TEST(HwrRecogEngine, ParsesRecognitionRanges) {
    struct Row {
        const char *resourceRange;
        const char *config;
        int code;
        uint32_t mask;
    } rows[] = {
        {"", "", 0, 0x1F},
        {"", "recogrange=all", 0, 0x1F},
        {"", "recogrange=number+upper", 0, 0x3},
        {"", "recogrange= lower + punct ", 0, 0xC},
        {"", "recogrange=gb", 22, 0},
        {"", "recogrange=upper+nosuch", 22, 0},
        {"gb", "recogrange=gb", 0, 0x3F00},
        {"gb", "", 0, 0x1F | 0x3F00},
        {"gb+nosuch+big5", "", 0, 0x1F | 0x3F00},  // the default stops at an unknown word
    };
    for (const Row &r : rows) {
        PlainRecogniser rec;
        rec.SetRange(r.resourceRange);
        uint32_t mask = 0;
        EXPECT_EQ(rec.ParseRecogRange(Config(r.config), mask), r.code) << r.config;
        // A failing parse promises no mask, so the mask is compared only on success.
        if (r.code == 0) {
            EXPECT_EQ(mask, r.mask) << r.resourceRange << " / " << r.config;
        }
    }
}

TEST(HwrRecogEngine, ReadsLetterConf) {
    kit_test::TempDir dir;
    // The expected language is "cyrillic", the last language line. The file also holds a comment
    // line, an upper-case key padded with spaces and a carriage return, a blank line and an
    // unrelated key.
    dir.Write(
        "xx_letter.conf",
        "# language:none\n  LANGUAGE:latin \r\n\nrecogrange:gb+big5\nlanguage:cyrillic\nother:1\n");
    // The prefix passed to ReadLangFromConfRes is joined after this path, hence the trailing
    // slash.
    qvcommon::LibraryContext::Instance().SetDataPath(dir.Path() + "/");
    PlainRecogniser rec;
    EXPECT_EQ(rec.ReadLangFromConfRes("xx_"), 0);
    EXPECT_EQ(rec.Language(), "cyrillic");
    EXPECT_EQ(rec.RecogRange(), "gb+big5");
    // A prefix with no matching file gives HWR_ERR_RESOURCE_MISSING rather than an empty language.
    EXPECT_EQ(rec.ReadLangFromConfRes("missing_"), HWR_ERR_RESOURCE_MISSING);
}

class LocalEngine : public testing::Test {
  protected:
    // Every fixture test reads the shipped data directory. The SysSession member gives the tests
    // the log they inspect.
    void SetUp() override {
        qvcommon::LibraryContext::Instance().SetDataPath(QV_SHIPPED_DATA_DIR);
        qvcommon::LibraryContext::Instance().SetFileFlag("none");
    }
    kit_test::SysSession sys;
};

TEST_F(LocalEngine, UnknownCapabilityKeyFailsTheStart) {
    HwrLocalEngine engine;
    // The start is refused with HWR_ERR_NO_RECOGNIZER for a key that maps to kRecogUnknown.
    EXPECT_EQ(engine.StartSession(Config("capkey=hwr.local.pen")), HWR_ERR_NO_RECOGNIZER);
}

TEST_F(LocalEngine, CallConfigurationOfTheV7Recogniser) {
    auto engine = std::make_unique<HwrLocalEngine>();
    // One session serves every row, while each row's settings apply only to its own Recog call.
    ASSERT_EQ(engine->StartSession(Config("capkey=hwr.local.freestylus.v7")), 0);
    std::vector<int32_t> pairs = SyntheticLine(4, 6);
    const std::vector<int16_t> strokes(pairs.begin(), pairs.end());
    // Recog takes a length in bytes, two per int16 value.
    const uint32_t bytes = static_cast<uint32_t>(strokes.size() * 2);
    struct Row {
        const char *config;
        int code;
        const char *logged;
    } rows[] = {
        {"recogrange=upper", HWR_ERR_NOT_SUPPORTED, " Writting Mode Unsupport."},  // no splitmode
        {"splitmode=overlap", HWR_ERR_NOT_SUPPORTED, " Writting Mode Unsupport."},
        {"splitmode=line,recogrange=upper+number", HWR_ERR_NOT_SUPPORTED, nullptr},
        {"splitmode=line,candnum=40", 0, " Set Candidate Number Error."},
        {"splitmode=line,candnum=2", 0, nullptr},
    };
    for (const Row &r : rows) {
        sys.ClearLog();
        // Zeroing the result lets FreeRecogResult run after refused calls too.
        HwrRecogResult result{};
        EXPECT_EQ(engine->Recog(strokes.data(), bytes, Config(r.config), &result), r.code)
            << r.config;
        if (r.logged) {
            EXPECT_TRUE(sys.LogContains(r.logged)) << r.config;
        }
        if (std::string(r.config) == "splitmode=line,candnum=2") {
            EXPECT_LE(result.count, 2u);
        }
        qvcommon::FreeRecogResult(&result);
        // Whatever the outcome, nothing of the writing stays accumulated between calls.
        EXPECT_EQ(engine->accumulatedLength(), 0u);
    }
    EXPECT_EQ(engine->StopSession(), 0);
}

TEST_F(LocalEngine, StrokeBufferLimit) {
    auto engine = std::make_unique<HwrLocalEngine>();
    ASSERT_EQ(engine->StartSession(Config("capkey=hwr.local.freestylus.v7")), 0);
    // 65540 bytes is 32770 values, four bytes over 65536. The call must be refused as too large
    // with count 0 and nothing accumulated.
    std::vector<int16_t> big(65540 / 2, 5);
    HwrRecogResult result{};
    EXPECT_EQ(engine->Recog(big.data(), 65540, Config("splitmode=line"), &result),
              HWR_ERR_TOO_LARGE);
    EXPECT_EQ(engine->accumulatedLength(), 0u);
    EXPECT_EQ(result.count, 0u);
    EXPECT_EQ(engine->StopSession(), 0);
}

// The plug-in itself refuses a writing of pen-ups alone for every recogniser, whoever calls it:
// nothing reaches the recogniser, nothing is kept and no usage record is begun.
TEST_F(LocalEngine, PenUpsOnlyWritingIsRefusedBeforeAnyRecogniser) {
    // Two pen-up pairs and the -1,-1 end, 12 bytes, holding no point at all.
    const std::vector<int16_t> penUps = {-1, 0, -1, 0, -1, -1};
    for (const char *capkey :
         {"hwr.local.letter", "hwr.local.gesture", "hwr.local.freestylus.v7"}) {
        auto engine = std::make_unique<HwrLocalEngine>();
        ASSERT_EQ(engine->StartSession(Config(std::string("capkey=") + capkey)), 0) << capkey;
        sys.ClearLog();
        HwrRecogResult result{};
        EXPECT_EQ(engine->Recog(penUps.data(), 12, Config("candnum=5,splitmode=line"), &result),
                  HWR_ERR_INVALID_ARG)
            << capkey;
        EXPECT_EQ(result.count, 0u) << capkey;
        EXPECT_EQ(engine->accumulatedLength(), 0u) << capkey;
        EXPECT_TRUE(sys.Logged("[vra_hwr_local][HwrLocalEngine::Recog] No point in the writing."))
            << capkey;
        EXPECT_EQ(engine->StopSession(), 0) << capkey;
    }
    // The usage history stays empty across all three keys, so no record was begun for any refused
    // writing.
    EXPECT_TRUE(sys.History().empty()) << "no writing was begun";
}

TEST_F(LocalEngine, ConfirmNeedsText) {
    HwrLocalEngine engine;
    // No session is started: ConfirmResult rejects a null item and an item whose text is null, and
    // it accepts any item with text.
    HwrConfirmItem none{nullptr};
    EXPECT_EQ(engine.ConfirmResult(nullptr), HWR_ERR_INVALID_ARG);
    EXPECT_EQ(engine.ConfirmResult(&none), HWR_ERR_INVALID_ARG);
    HwrConfirmItem item{"word"};
    EXPECT_EQ(engine.ConfirmResult(&item), 0);
}

}  // namespace
