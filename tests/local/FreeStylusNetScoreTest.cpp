// The V7 network's output as the freestylus recogniser scores words with it: CTC costs worked
// out by hand on a few frames, letter case folded and set, each character's first stroke, and
// the search of the shipped word list (wwlib.dic) by the frames.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "FreeStylusLexicon.h"
#include "FreeStylusNetScore.h"
#include "KitTestSupport.h"
#include "WordLibrary.h"

using namespace hwrlocal;

namespace {

constexpr int kClasses = 54;  // "*", A..Z, a..z, blank
constexpr int kBlank = 53;

int Upper(char c) {
    return 1 + (c - 'a');
}
int Lower(char c) {
    return 27 + (c - 'a');
}

// Frames of one segment: each a map of class -> probability (the rest 0).
struct Segment {
    std::vector<std::vector<float>> frames;
    std::vector<int32_t> strokes;
    void Add(std::vector<std::pair<int, float>> probabilities, int32_t stroke) {
        std::vector<float> f(kClasses, 0.0f);
        for (auto [c, p] : probabilities)
            f[c] = p;
        frames.push_back(f);
        strokes.push_back(stroke);
    }
    void AppendTo(NetOutputScore *net, int index) const {
        std::vector<float> flat;
        for (const auto &f : frames)
            flat.insert(flat.end(), f.begin(), f.end());
        const iWFS_SegmentOutput out{index, static_cast<int>(frames.size()), kClasses, flat.data(),
                                     strokes.data()};
        ASSERT_TRUE(net->Append(out));
    }
};

std::vector<uint16_t> U16(const std::string &s) {
    return std::vector<uint16_t>(s.begin(), s.end());
}

double Cost(const NetOutputScore &net, const std::string &text) {
    const std::vector<uint16_t> t = U16(text);
    return net.Cost(t.data(), static_cast<int>(t.size()));
}

// Three frames in two segments: a (0.5 lower, 0.2 upper) or blank; a or blank; b or blank.
NetOutputScore ThreeFrames() {
    NetOutputScore net;
    Segment first;
    first.Add({{Lower('a'), 0.5f}, {Upper('a'), 0.2f}, {kBlank, 0.3f}}, 0);
    first.Add({{Lower('a'), 0.1f}, {kBlank, 0.9f}}, 1);
    first.AppendTo(&net, 0);
    Segment second;
    second.Add({{Lower('b'), 0.9f}, {kBlank, 0.1f}}, 2);
    second.AppendTo(&net, 1);
    return net;
}

TEST(FreeStylusNetScore, CtcCostSumsEveryAlignmentWithCaseFolded) {
    const NetOutputScore net = ThreeFrames();
    ASSERT_EQ(net.frames(), 3);
    // "ab": a a b, a - b, - a b (a b b and a b - need b in frame 2, which has none).
    const double ab = 0.7 * 0.1 * 0.9 + 0.7 * 0.9 * 0.9 + 0.3 * 0.1 * 0.9;
    EXPECT_NEAR(Cost(net, "ab"), -std::log(ab), 1e-5);
    // Either case of a letter is the same label; spaces are not read from frames.
    EXPECT_NEAR(Cost(net, "Ab"), Cost(net, "ab"), 1e-9);
    EXPECT_NEAR(Cost(net, "a b"), Cost(net, "ab"), 1e-9);
    // "aa" needs a blank between: four frames at least.
    EXPECT_EQ(Cost(net, "aab"), NetOutputScore::kUnreadable);
    EXPECT_EQ(Cost(net, ""), NetOutputScore::kUnreadable);
    // A letter no frame has costs far more than any reading the frames give.
    EXPECT_GT(Cost(net, "xb"), 50.0);
    EXPECT_LT(Cost(net, "xb"), NetOutputScore::kUnreadable);
}

TEST(FreeStylusNetScore, FirstStrokesAndCaseComeFromTheBestAlignment) {
    const NetOutputScore net = ThreeFrames();
    std::vector<uint16_t> text = U16("a b");
    std::vector<uint16_t> values(3, 99);
    ASSERT_TRUE(net.FirstStrokes(text.data(), 3, values.data()));
    // a is read in frame 0 (stroke 0); b's ink runs from frame 1 (stroke 1) to frame 2, where
    // it is read; the space takes the stroke after it.
    EXPECT_EQ(values, (std::vector<uint16_t>{0, 1, 1}));
    std::vector<uint16_t> none = U16("aaaa");
    EXPECT_FALSE(net.FirstStrokes(none.data(), 4, values.data()));

    NetOutputScore capital;
    Segment s;
    s.Add({{Upper('h'), 0.6f}, {Lower('h'), 0.2f}, {kBlank, 0.2f}}, 0);
    s.Add({{Lower('i'), 0.7f}, {Upper('i'), 0.1f}, {kBlank, 0.2f}}, 1);
    s.AppendTo(&capital, 0);
    std::vector<uint16_t> hi = U16("hI");
    capital.SetCase(hi.data(), 2);
    EXPECT_EQ(std::string(hi.begin(), hi.end()), "Hi");
}

// Frames that spell "house", one letter and a blank after each: the search of the shipped word
// list finds the word, at the cost of its frames.
TEST(FreeStylusNetScore, LexiconSearchFindsTheWordTheFramesSpell) {
    const std::string image = kit_test::ReadFile(std::string(QV_SHIPPED_DATA_DIR) + "wwlib.dic");
    fweng::WordLibraryView words;
    ASSERT_EQ(fweng::ParseWordLibrary(image.data(), image.size(), &words), fweng::kWwLibOk);
    NetOutputScore net;
    Segment s;
    for (char c : std::string("house")) {
        s.Add({{Lower(c), 0.8f}, {kBlank, 0.1f}, {Lower('o'), 0.1f}}, 0);
        s.Add({{kBlank, 0.9f}, {Lower(c), 0.1f}}, 0);
    }
    s.AppendTo(&net, 0);
    std::vector<LexiconWord> found;
    LexiconSearch(net, words, 32, 0.25, 5, &found);
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(std::string(found[0].text.begin(), found[0].text.end()), "house");
    EXPECT_NEAR(found[0].netCost, Cost(net, "house"), 1e-4);
    // No frames, no words.
    LexiconSearch(NetOutputScore(), words, 32, 0.25, 5, &found);
    EXPECT_TRUE(found.empty());
}

}  // namespace
