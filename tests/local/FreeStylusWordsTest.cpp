// English words through the freestylus recogniser as a user meets it: the real libvra_hwr.so
// loading the real libvra_hwr_local_recog.so, over the shipped default set (letter lattice and
// V7 network) and over a copy of it without the V7 network's files (the lattice alone). The
// writings are inkgen words of tests/local/ink/fw (en-*.raw, the kit's raw stroke data).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "KitTestSupport.h"
#include "hwrtool/Ink.h"
#include "vra_hwr.h"

namespace {

const std::string kData = QV_SHIPPED_DATA_DIR;
const std::string kInk = QV_FW_INK_DIR;

std::vector<int16_t> Word(const std::string &name) {
    std::ifstream f(kInk + "/en-" + name + ".raw", std::ios::binary);
    return hwrtool::FromRawBytes(
        std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>()));
}

int StrokesOf(const std::vector<int16_t> &data) {
    int n = 0;
    for (size_t i = 0; i + 1 < data.size(); i += 2)
        n += hwr_point_ends_stroke(data[i], data[i + 1]) ? 1 : 0;
    return n;
}

struct Answer {
    std::vector<std::string> texts;
    std::vector<std::vector<uint16_t>> values;
};

class FreeStylusWords : public testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(sys.InitCode(), 0); }
    void TearDown() override { vra_hwr_release(); }

    // Initialises the kit on `dir`: the shipped folder, or a copy of the default set without
    // the V7 network's english.main.dct and english.additional.dct.
    void Init(bool withNetwork) {
        std::string dir = kData;
        if (!withNetwork) {
            for (const char *name : {"letter.conf", "fwlib.dic", "letter.dic", "wwlib.dic"})
                copy_.Write(name, kit_test::ReadFile(kData + name));
            dir = copy_.Path() + "/";
        }
        ASSERT_EQ(vra_hwr_init(("datapath=" + dir).c_str()), 0);
    }

    // One session, one recognition: the answers, or the code in `code`.
    Answer Recognise(const std::string &session, const std::vector<int16_t> &ink,
                     const char *config, int *code = nullptr) {
        Answer a;
        uint32_t id = 0;
        EXPECT_EQ(vra_hwr_session_start(session.c_str(), &id), 0) << session;
        HwrRecogResult result{};
        const int c =
            vra_hwr_recog(id, ink.data(), static_cast<uint32_t>(ink.size() * 2), config, &result);
        if (code)
            *code = c;
        else
            EXPECT_EQ(c, 0) << config;
        Collect(result, &a);
        vra_hwr_free_recog_result(&result);
        EXPECT_EQ(vra_hwr_session_stop(id), 0);
        return a;
    }

    static void Collect(const HwrRecogResult &result, Answer *a) {
        for (uint32_t i = 0; i < result.count; ++i) {
            a->texts.push_back(result.items[i].text);
            a->values.emplace_back(result.items[i].values,
                                   result.items[i].values + result.items[i].value_count);
        }
    }

    kit_test::SysSession sys;
    kit_test::TempDir copy_;
};

// Each entry: one value per letter, the first stroke of its ink, never past the writing's
// strokes; the best one's never go back (a word written left to right).
void ExpectFirstStrokes(const Answer &a, int strokes) {
    for (size_t i = 0; i < a.texts.size(); ++i) {
        ASSERT_EQ(a.values[i].size(), a.texts[i].size()) << a.texts[i];
        for (uint16_t v : a.values[i])
            EXPECT_LT(v, strokes) << a.texts[i];
    }
    ASSERT_FALSE(a.values.empty());
    EXPECT_TRUE(std::is_sorted(a.values[0].begin(), a.values[0].end())) << a.texts[0];
    EXPECT_EQ(a.values[0].front(), 0) << a.texts[0];
}

// Words the letter lattice alone misreads (a letter cut in two, joined letters read as one);
// with the network the set reads them, including "accept", whose best reading by the network's
// own decoder is "dccept": the merged ranking recovers it from the word list.
TEST_F(FreeStylusWords, NetworkReadsWordsTheLatticeMisreads) {
    // What the lattice reads instead ("must", "coma", "rum", ...) moves with every letter.dic.
    const char *const words[] = {"accept", "coasts", "minute"};
    Init(false);
    for (const char *word : words) {
        const Answer alone = Recognise("capkey=hwr.local.freestylus", Word(word), "candnum=5");
        ASSERT_FALSE(alone.texts.empty()) << word;
        EXPECT_NE(alone.texts[0], word);
    }
    vra_hwr_release();
    Init(true);
    for (const char *word : words) {
        const std::vector<int16_t> ink = Word(word);
        const Answer both = Recognise("capkey=hwr.local.freestylus", ink, "candnum=5");
        ASSERT_FALSE(both.texts.empty()) << word;
        EXPECT_EQ(both.texts[0], word);
        EXPECT_LE(both.texts.size(), 5u);
        ExpectFirstStrokes(both, StrokesOf(ink));
    }
}

// The word modes set the case of every candidate, whichever reader gave it, and a candidate is
// one word: no space inside, even where the network's decoder split the writing at a gap.
TEST_F(FreeStylusWords, WordModesAndSingleWords) {
    Init(true);
    const struct {
        const char *mode;
        const char *best;
    } rows[] = {
        {"capital", "MINUTE"}, {"lowercase", "minute"}, {"initial", "Minute"}, {"mixed", "minute"}};
    for (const auto &r : rows) {
        const Answer a = Recognise("capkey=hwr.local.freestylus", Word("minute"),
                                   (std::string("candnum=10,wordmode=") + r.mode).c_str());
        ASSERT_FALSE(a.texts.empty()) << r.mode;
        EXPECT_EQ(a.texts[0], r.best) << r.mode;
        for (const std::string &t : a.texts) {
            EXPECT_EQ(t.find(' '), std::string::npos) << r.mode << ": " << t;
            const std::string mode = r.mode;
            const bool anyLower =
                std::any_of(t.begin(), t.end(), [](char c) { return c >= 'a' && c <= 'z'; });
            const bool anyUpper =
                std::any_of(t.begin(), t.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
            if (mode == "capital") {
                EXPECT_FALSE(anyLower) << t;
            } else if (mode == "lowercase") {
                EXPECT_FALSE(anyUpper) << t;
            } else if (mode == "initial") {
                EXPECT_TRUE(t[0] < 'a' || t[0] > 'z') << t;
                EXPECT_FALSE(std::any_of(t.begin() + 1, t.end(), [](char c) {
                    return c >= 'A' && c <= 'Z';
                })) << t;
            }
        }
    }
    // candnum still bounds the answer.
    for (unsigned n : {1u, 2u}) {
        const Answer a = Recognise("capkey=hwr.local.freestylus", Word("minute"),
                                   ("candnum=" + std::to_string(n)).c_str());
        EXPECT_EQ(a.texts.size(), n);
        ASSERT_FALSE(a.texts.empty());
        EXPECT_EQ(a.texts[0], "minute");
    }
}

// Writing one letter over another is the lattice's alone: the network reads lines.
TEST_F(FreeStylusWords, OverlapModeIsTheLatticesAlone) {
    Init(false);
    const Answer alone =
        Recognise("capkey=hwr.local.freestylus", Word("accept"), "candnum=5,splitmode=overlap");
    vra_hwr_release();
    Init(true);
    const Answer both =
        Recognise("capkey=hwr.local.freestylus", Word("accept"), "candnum=5,splitmode=overlap");
    EXPECT_EQ(both.texts, alone.texts);
    EXPECT_EQ(both.values, alone.values);
}

// Ink the V7 engine refuses (a dot: fewer points than it reads) leaves the lattice's answer
// as the set without the network gives it.
TEST_F(FreeStylusWords, InkTheNetworkRefusesKeepsTheLatticesAnswer) {
    const std::vector<int16_t> dot = {
        40, 40, HWR_MARK_X, HWR_STROKE_END_Y, HWR_MARK_X, HWR_WRITING_END_Y};
    int aloneCode = -1, bothCode = -1;
    Init(false);
    const Answer alone = Recognise("capkey=hwr.local.freestylus", dot, "candnum=3", &aloneCode);
    vra_hwr_release();
    Init(true);
    const Answer both = Recognise("capkey=hwr.local.freestylus", dot, "candnum=3", &bothCode);
    EXPECT_EQ(bothCode, aloneCode);
    EXPECT_EQ(both.texts, alone.texts);
    EXPECT_EQ(both.values, alone.values);
}

// A real-time session grows the word stroke by stroke (the network reads the whole writing
// again on every call); the call with the writing's end gives what one call gives.
TEST_F(FreeStylusWords, RealtimeGrowthEndsInTheOneCallAnswer) {
    Init(true);
    const std::vector<int16_t> ink = Word("coasts");
    const Answer once = Recognise("capkey=hwr.local.freestylus", ink, "candnum=5");
    ASSERT_FALSE(once.texts.empty());
    EXPECT_EQ(once.texts[0], "coasts");
    uint32_t id = 0;
    ASSERT_EQ(vra_hwr_session_start("capkey=hwr.local.freestylus,realtime=yes", &id), 0);
    size_t from = 0;
    Answer last;
    int calls = 0;
    for (size_t i = 0; i + 1 < ink.size(); i += 2) {
        // A call hands over whole strokes; the last one goes with the writing's end.
        const bool beforeEnd = i + 3 < ink.size() && hwr_point_ends_writing(ink[i + 2], ink[i + 3]);
        if (beforeEnd || (!hwr_point_ends_stroke(ink[i], ink[i + 1]) &&
                          !hwr_point_ends_writing(ink[i], ink[i + 1])))
            continue;
        HwrRecogResult result{};
        ASSERT_EQ(vra_hwr_recog(id, ink.data() + from, static_cast<uint32_t>((i + 2 - from) * 2),
                                "candnum=5", &result),
                  0);
        last = Answer();
        Collect(result, &last);
        vra_hwr_free_recog_result(&result);
        from = i + 2;
        ++calls;
    }
    EXPECT_GT(calls, 2);
    EXPECT_EQ(last.texts, once.texts);
    EXPECT_EQ(last.values, once.values);
    EXPECT_EQ(vra_hwr_session_stop(id), 0);
}

}  // namespace
