// The local plug-in through the kit's public interface: the real libvra_hwr.so loading the real
// libvra_hwr_local_recog.so with the shipped V7 resources.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "KitTestSupport.h"
#include "LargeInk.h"
#include "SyntheticInk.h"
#include "hwrtool/Ink.h"
#include "vra_hwr.h"

namespace {

std::vector<int16_t> ToStrokes(const std::vector<int32_t> &pairs) {
    return std::vector<int16_t>(pairs.begin(), pairs.end());
}

// A raw stroke file of tests/local/ink (little-endian 16-bit values).
std::vector<int16_t> InkFile(const std::string &name) {
    std::ifstream f(std::string(QV_LARGE_INK_DIR) + "/" + name, std::ios::binary);
    return hwrtool::FromRawBytes(
        std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>()));
}

std::vector<std::string> Lines(const std::string &name) {
    std::ifstream f(std::string(QV_LARGE_INK_DIR) + "/" + name);
    std::vector<std::string> lines;
    for (std::string line; std::getline(f, line);)
        lines.push_back(line);
    return lines;
}

class LocalPlugin : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(sys.InitCode(), 0);
        ASSERT_EQ(vra_hwr_init(("datapath=" + std::string(QV_SHIPPED_DATA_DIR)).c_str()), 0);
    }
    void TearDown() override { vra_hwr_release(); }

    int Start(const std::string &config, uint32_t *id) {
        return vra_hwr_session_start(config.c_str(), id);
    }

    kit_test::SysSession sys;
};

TEST_F(LocalPlugin, RecognisesAWritingEndToEnd) {
    uint32_t id = 0;
    ASSERT_EQ(Start("capkey=hwr.local.freestylus.v7,candnum=5", &id), 0);
    const std::vector<int16_t> strokes = ToStrokes(SyntheticLine(10, 3, 5));
    HwrRecogResult result{};
    ASSERT_EQ(vra_hwr_recog(id, strokes.data(), static_cast<uint32_t>(strokes.size() * 2), nullptr,
                            &result),
              0);
    ASSERT_GT(result.count, 0u);
    EXPECT_LE(result.count, 5u);
    for (uint32_t i = 0; i < result.count; ++i) {
        const HwrRecogResultItem &item = result.items[i];
        ASSERT_NE(item.text, nullptr);
        EXPECT_GT(std::string(item.text).size(), 0u);
        ASSERT_GT(item.value_count, 0u);
        // The 16-bit characters and the UTF-8 text say the same (ASCII letters and spaces).
        EXPECT_EQ(std::string(item.values, item.values + item.value_count), item.text);
    }
    vra_hwr_free_recog_result(&result);
    HwrConfirmItem confirm{"hello"};
    EXPECT_EQ(vra_hwr_confirm(id, &confirm), 0);
    EXPECT_EQ(vra_hwr_session_stop(id), 0);
    // The writing and the confirmed text reached the usage history.
    const auto history = sys.History();
    ASSERT_FALSE(history.empty());
    EXPECT_EQ(history.back().result, "hello");
    EXPECT_EQ(history.back().capkey, "hwr.local.freestylus.v7");
}

TEST_F(LocalPlugin, SessionStartCodes) {
    struct Row {
        const char *config;
        int code;
    } rows[] = {
        {"capkey=hwr.local.freestylus.v7,realtime=yes", HWR_ERR_NOT_SUPPORTED},
        {"capkey=hwr.local.freestylus.v7,resPrefix=missing_", HWR_ERR_RESOURCE_MISSING},
    };
    for (const Row &r : rows) {
        uint32_t id = 0;
        EXPECT_EQ(Start(r.config, &id), r.code) << r.config;
    }
}

TEST_F(LocalPlugin, RecognitionCodes) {
    uint32_t id = 0;
    ASSERT_EQ(Start("capkey=hwr.local.freestylus.v7", &id), 0);
    const std::vector<int16_t> line = ToStrokes(SyntheticLine(3, 1));
    struct Row {
        const char *what;
        std::vector<int16_t> strokes;
        const char *config;
        int code;
    } rows[] = {
        // Three pairs: shorter than the engine takes.
        {"three pairs", {10, 10, -1, 0, -1, -1}, nullptr, HWR_ERR_ENGINE},
        {"digits asked", line, "recogrange=upper+number", HWR_ERR_NOT_SUPPORTED},
        {"letters asked", line, "recogrange=upper+lower", 0},
    };
    for (const Row &r : rows) {
        HwrRecogResult result{};
        EXPECT_EQ(vra_hwr_recog(id, r.strokes.data(), static_cast<uint32_t>(r.strokes.size() * 2),
                                r.config, &result),
                  r.code)
            << r.what;
        vra_hwr_free_recog_result(&result);
    }
    EXPECT_EQ(vra_hwr_session_stop(id), 0);
}

// A writing of pen-ups alone holds nothing to recognise. Every local capability key answers it the
// same way: refused as invalid stroke data (1) with the record left empty, never candidates for
// nothing and never an engine failure.
TEST_F(LocalPlugin, PenUpsOnlyWritingIsRefusedAlikeByEveryLocalKey) {
    const std::vector<int16_t> line = ToStrokes(SyntheticLine(3, 1));
    const struct {
        const char *capkey;
        int startCode;
        int inkCode;  // a real writing: anything but a refusal of the strokes
    } keys[] = {
        {"hwr.local.letter", 0, 0},
        {"hwr.local.gesture", 0, 0},
        {"hwr.local.freestylus.v7", 0, 0},
        {"hwr.local.associateword", 0, HWR_ERR_NOT_SUPPORTED},
        {"hwr.local.freestylus", 0, 0},
    };
    const struct {
        const char *what;
        std::vector<int16_t> strokes;
        const char *line;
    } empties[] = {
        {"pen-up, end", {-1, 0, -1, -1}, " Count in bytes = 8, Invalid. "},
        {"two pen-ups, end", {-1, 0, -1, 0, -1, -1}, " No point in the writing, only pen-ups."},
        {"five pen-ups, end",
         {-1, 0, -1, 0, -1, 0, -1, 0, -1, 0, -1, -1},
         " No point in the writing, only pen-ups."},
    };
    for (const auto &key : keys) {
        uint32_t id = 0;
        ASSERT_EQ(Start(std::string("capkey=") + key.capkey, &id), key.startCode) << key.capkey;
        if (key.startCode != 0)
            continue;
        for (const auto &e : empties) {
            sys.ClearLog();
            HwrRecogResult result{reinterpret_cast<HwrRecogResultItem *>(8), 3};
            EXPECT_EQ(vra_hwr_recog(id, e.strokes.data(),
                                    static_cast<uint32_t>(e.strokes.size() * 2), nullptr, &result),
                      HWR_ERR_INVALID_ARG)
                << key.capkey << ": " << e.what;
            EXPECT_EQ(result.items, nullptr) << key.capkey << ": " << e.what;
            EXPECT_EQ(result.count, 0u) << key.capkey << ": " << e.what;
            EXPECT_TRUE(sys.LogContains(e.line)) << key.capkey << ": " << e.what;
        }
        HwrRecogResult result{};
        EXPECT_EQ(vra_hwr_recog(id, line.data(), static_cast<uint32_t>(line.size() * 2), nullptr,
                                &result),
                  key.inkCode)
            << key.capkey << ": a real writing";
        vra_hwr_free_recog_result(&result);
        EXPECT_EQ(vra_hwr_session_stop(id), 0) << key.capkey;
    }
}

// Writing no person produces, legal in size: a stroke of random points that fills a call and
// a line of flat scribbles that the recogniser would scale up piece by piece. Each would keep
// the network busy for a minute and more; they are refused as data too large, with the record
// empty and a line that says what they weighed.
TEST_F(LocalPlugin, WritingOverTheFrameBudgetIsRefusedAsDataTooLarge) {
    uint32_t id = 0;
    ASSERT_EQ(Start("capkey=hwr.local.freestylus.v7", &id), 0);
    struct Row {
        const char *what;
        std::vector<int16_t> strokes;
        const char *log;
    } rows[] = {
        {"random stroke", ToStrokes(RandomInk(16382, false, 3)),
         " Writing refused: 534451 feature frames, more than the 75000 a writing may give."},
        {"flat scribbles", ToStrokes(ScribbleLine(20)), " Writing refused: "},
    };
    for (const Row &r : rows) {
        ASSERT_LE(r.strokes.size() * 2, 65536u) << r.what;
        sys.ClearLog();
        HwrRecogResult result{};
        EXPECT_EQ(vra_hwr_recog(id, r.strokes.data(), static_cast<uint32_t>(r.strokes.size() * 2),
                                nullptr, &result),
                  HWR_ERR_TOO_LARGE)
            << r.what;
        EXPECT_EQ(result.count, 0u) << r.what;
        EXPECT_EQ(result.items, nullptr) << r.what;
        EXPECT_TRUE(
            sys.LogContains("[vra_hwr_local][HwrRecogFreeStylusV7::Recog]" + std::string(r.log)))
            << r.what;
        vra_hwr_free_recog_result(&result);
    }
    EXPECT_EQ(vra_hwr_session_stop(id), 0);
}

// The largest real writings a call holds (tests/local/ink) are recognised whole: the same
// candidates as before the frame budget for a page of 31,038 frames, and for one of 42,743
// frames the whole page (the character path used to stop at 8,192 elements, a quarter before
// its end). V7EngineTest shows the largest measured is within the budget.
TEST_F(LocalPlugin, LargestRealWritingsAreRecognisedWhole) {
    uint32_t id = 0;
    ASSERT_EQ(Start("capkey=hwr.local.freestylus.v7", &id), 0);
    for (const char *page : {"fill-s4-000131", "fill-s4-001240"}) {
        const std::vector<int16_t> strokes = InkFile(std::string(page) + ".raw");
        ASSERT_GT(strokes.size(), 10000u) << page;
        HwrRecogResult result{};
        ASSERT_EQ(vra_hwr_recog(id, strokes.data(), static_cast<uint32_t>(strokes.size() * 2),
                                "candnum=5", &result),
                  0)
            << page;
        std::vector<std::string> got;
        for (uint32_t i = 0; i < result.count; ++i)
            got.push_back(result.items[i].text);
        vra_hwr_free_recog_result(&result);
        EXPECT_EQ(got, Lines(std::string(page) + ".txt")) << page;
    }
    EXPECT_FALSE(sys.LogContains("Writing refused"));
    EXPECT_EQ(vra_hwr_session_stop(id), 0);
}

// The densest page measured (48,829 frames, 619 characters of chancery at 13.8 px) used to
// end in 304: the word pass keeps 16 paths, and on a page this long every one of them ran into
// a word the list lacks. Real writing always gets its best path now, the whole page of it.
TEST_F(LocalPlugin, PageWhoseWordPassRanIntoDeadEndsGetsItsBestPath) {
    uint32_t id = 0;
    ASSERT_EQ(Start("capkey=hwr.local.freestylus.v7", &id), 0);
    const std::vector<int16_t> strokes = InkFile("fill-s4-001116.raw");
    ASSERT_GT(strokes.size(), 10000u);
    HwrRecogResult result{};
    ASSERT_EQ(vra_hwr_recog(id, strokes.data(), static_cast<uint32_t>(strokes.size() * 2),
                            "candnum=5", &result),
              0);
    ASSERT_GE(result.count, 1u);
    for (uint32_t i = 0; i < result.count; ++i) {
        const std::string text = result.items[i].text;
        EXPECT_GT(text.size(), 400u) << i;
        EXPECT_GT(std::count(text.begin(), text.end(), ' '), 40) << i;
    }
    vra_hwr_free_recog_result(&result);
    EXPECT_FALSE(sys.LogContains("Empty result"));
    EXPECT_EQ(vra_hwr_session_stop(id), 0);
}

// Words from a low-resolution tablet come as staircases of horizontal and vertical steps (a
// step a sixth to a sixteenth of a letter's height). Read as they come, the network saw a pen
// turning at every point ("paternal" came out as "pat es ma", "racial" as "c a c i a l"); read
// smoothed, they are the words their writing at full resolution gives.
TEST_F(LocalPlugin, CoarseDigitiserWordsAreReadAsAtFullResolution) {
    uint32_t id = 0;
    ASSERT_EQ(Start("capkey=hwr.local.freestylus.v7", &id), 0);
    for (const std::string word : {"paternal", "racial"}) {
        for (const std::string tablet : {"fine", "coarse"}) {
            const std::vector<int16_t> strokes = InkFile(tablet + "-" + word + ".raw");
            ASSERT_GT(strokes.size(), 100u) << tablet << " " << word;
            HwrRecogResult result{};
            ASSERT_EQ(vra_hwr_recog(id, strokes.data(), static_cast<uint32_t>(strokes.size() * 2),
                                    "candnum=5", &result),
                      0)
                << tablet << " " << word;
            ASSERT_GE(result.count, 1u);
            EXPECT_EQ(std::string(result.items[0].text), word) << tablet;
            vra_hwr_free_recog_result(&result);
        }
    }
    EXPECT_EQ(vra_hwr_session_stop(id), 0);
}

// A word the word list lacks (one in capitals, one with a letter misread) used to come out cut
// into letters, each a word of the list: "L E F T", "J u r is d i c ti o u". It is one word now.
TEST_F(LocalPlugin, WordTheListLacksIsReadAsOneWordNotLetters) {
    uint32_t id = 0;
    ASSERT_EQ(Start("capkey=hwr.local.freestylus.v7", &id), 0);
    auto best = [&](const std::string &file) {
        const std::vector<int16_t> strokes = InkFile(file);
        HwrRecogResult result{};
        EXPECT_EQ(vra_hwr_recog(id, strokes.data(), static_cast<uint32_t>(strokes.size() * 2),
                                "candnum=5", &result),
                  0)
            << file;
        const std::string text = result.count ? result.items[0].text : "";
        vra_hwr_free_recog_result(&result);
        return text;
    };
    EXPECT_EQ(best("caps-left.raw"), "LEFT");
    // One word of the right length; which of its letters the network misreads on this coarse
    // tablet is the weights' business, so a couple may be off.
    const std::string word = best("coarse-jurisdiction.raw"), truth = "Jurisdiction";
    ASSERT_EQ(word.size(), truth.size()) << word;
    EXPECT_EQ(word.find(' '), std::string::npos) << word;
    size_t same = 0;
    for (size_t i = 0; i < word.size(); ++i)
        same += word[i] == truth[i];
    EXPECT_GE(same, truth.size() - 2) << word;
    EXPECT_EQ(vra_hwr_session_stop(id), 0);
}

// Dictionary words of a face no run trained on whose letters the network misreads where it is
// sure ("emak", "commcnicoting"): the character pass never offers the word pass the right
// letters there, but the word list searched over every frame's whole distribution finds them,
// alone and as the two words of a line.
TEST_F(LocalPlugin, DictionaryWordsAreFoundWhereTheNetworkMisreadsLetters) {
    uint32_t id = 0;
    ASSERT_EQ(Start("capkey=hwr.local.freestylus.v7", &id), 0);
    for (const auto &[file, word] :
         {std::pair{"dkg-remark.raw", "remark"},
          std::pair{"dkg-communicating.raw", "communicating"},
          std::pair{"dkg-remark-communicating.raw", "remark communicating"}}) {
        const std::vector<int16_t> strokes = InkFile(file);
        HwrRecogResult result{};
        ASSERT_EQ(vra_hwr_recog(id, strokes.data(), static_cast<uint32_t>(strokes.size() * 2),
                                "candnum=5", &result),
                  0)
            << file;
        ASSERT_GE(result.count, 1u) << file;
        EXPECT_EQ(std::string(result.items[0].text), word) << file;
        vra_hwr_free_recog_result(&result);
    }
    EXPECT_EQ(vra_hwr_session_stop(id), 0);
}

TEST_F(LocalPlugin, SessionsShareOneEngine) {
    uint32_t a = 0, b = 0;
    ASSERT_EQ(Start("capkey=hwr.local.freestylus.v7", &a), 0);
    EXPECT_FALSE(sys.LogContains("fetch engine handle"));
    ASSERT_EQ(Start("capkey=hwr.local.freestylus.v7", &b), 0);
    EXPECT_TRUE(sys.LogContains("fetch engine handle"));
    EXPECT_EQ(vra_hwr_session_stop(a), 0);
    EXPECT_FALSE(sys.LogContains("engine exit"));
    // The remaining session still recognises on the shared engine.
    const std::vector<int16_t> strokes = ToStrokes(SyntheticLine(4, 2));
    HwrRecogResult result{};
    EXPECT_EQ(vra_hwr_recog(b, strokes.data(), static_cast<uint32_t>(strokes.size() * 2), nullptr,
                            &result),
              0);
    vra_hwr_free_recog_result(&result);
    EXPECT_EQ(vra_hwr_session_stop(b), 0);
    EXPECT_TRUE(sys.LogContains("engine exit"));
}

}  // namespace
