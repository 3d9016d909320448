// The V7 engine behind its iWFS_ interface: resource checks, session parameters and the codes
// of recognition, on resources built in memory by the resource tool's library.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "FrameCandidates.h"
#include "LargeInk.h"
#include "Network.h"
#include "ResourceBuilder.h"
#include "SectionedResource.h"
#include "SyntheticInk.h"
#include "V7EngineRecord.h"
#include "WeightFile.h"
#include "WeightTable.h"
#include "hwrbase/LittleEndian.h"
#include "hwrtool/Ink.h"
#include "iWFS.h"

namespace {

using Bytes = std::vector<unsigned char>;

const Bytes &MainResource() {
    static const Bytes main =
        v7res::BuildMainResource(v7res::MainSettings{}, v7res::RandomWeightSection(7));
    return main;
}

// A few words and every single letter, so that any character string can be split into words.
const Bytes &AdditionalResource() {
    static const Bytes add = [] {
        std::vector<std::u16string> words = {u"cat", u"car", u"dog", u"hello", u"world"};
        for (char16_t c = u'a'; c <= u'z'; ++c)
            words.push_back(std::u16string(1, c));
        for (char16_t c = u'A'; c <= u'Z'; ++c)
            words.push_back(std::u16string(1, c));
        return v7res::BuildAdditionalResource(v7res::WordPassSettings{}, words, 1, {});
    }();
    return add;
}

struct Engine {
    std::vector<uint64_t> memory;
    iWFS_Engine *engine = nullptr;
    int code = -1;
    Engine(const Bytes &main, const Bytes *add) {
        size_t size = 0;
        code = iWFS_Engine_GetStackSize(main.data(), main.size(), add ? add->data() : nullptr,
                                        add ? add->size() : 0, &size);
        if (code)
            return;
        memory.resize(size / 8 + 1);
        code = iWFS_Engine_Init(main.data(), main.size(), add ? add->data() : nullptr,
                                add ? add->size() : 0, memory.data(), size, &engine);
    }
    ~Engine() {
        if (engine)
            iWFS_Engine_Uninit(engine);
    }
};

struct Session {
    std::unique_ptr<uint64_t[]> memory;
    iWFS_Session *session = nullptr;
    int code = -1;
    std::vector<std::u16string> results;
    std::vector<float> confidences;
    explicit Session(const iWFS_Engine *engine) {
        size_t size = 0;
        if ((code = iWFS_Session_GetBufSize(engine, &size)))
            return;
        memory.reset(new uint64_t[size / 8 + 1]);
        if ((code = iWFS_Session_Init(engine, memory.get(), size, &session)))
            return;
        const iWFS_ResultFunction fn = &Session::Collect;
        void *self = this;
        iWFS_Session_SetParam(session, kWfsResultFunction, &fn);
        iWFS_Session_SetParam(session, kWfsResultContext, &self);
    }
    ~Session() {
        if (session)
            iWFS_Session_Uninit(session);
    }
    static void Collect(void *ctx, const uint16_t *text, int n, float confidence) {
        auto *s = static_cast<Session *>(ctx);
        s->results.emplace_back(text, text + n);
        s->confidences.push_back(confidence);
    }
    int Set(int id, int32_t v) { return iWFS_Session_SetParam(session, id, &v); }
    int Recognize(const std::vector<int32_t> &pairs) {
        results.clear();
        confidences.clear();
        return iWFS_Session_Recognize(session, pairs.data(), static_cast<int>(pairs.size() / 2));
    }
};

Bytes WithChecksum(Bytes b) {
    uint32_t sum = 0;
    for (size_t i = v7::SectionedResource::kHeaderSize; i < b.size(); ++i)
        sum += b[i];
    hwrbase::PutU32(&b[168], sum);
    return b;
}

// A session on an engine of the test resources, both started.
class V7Session : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(e.code, 0);
        ASSERT_EQ(s.code, 0);
    }
    Engine e{MainResource(), &AdditionalResource()};
    Session s{e.engine};
};

TEST(V7Engine, RefusesDamagedResources) {
    const Bytes &main = MainResource();
    struct Row {
        const char *what;
        Bytes bytes;
        int code;
    } rows[] = {
        {"format byte",
         [&] {
             Bytes b = main;
             b[0] = 2;
             return b;
         }(),
         kWfsInvalidResource},
        {"checksum",
         [&] {
             Bytes b = main;
             b[200] ^= 1;
             return b;
         }(),
         kWfsInvalidResource},
        {"area past the end",
         [&] {
             Bytes b = main;
             b.resize(b.size() - 4);
             return b;
         }(),
         kWfsInvalidResource},
        {"chain outside", WithChecksum([&] {
             Bytes b = main;
             hwrbase::PutU32(&b[176], 0x7FFFFFF0);
             return b;
         }()),
         kWfsInvalidResource},
        {"one section only", v7::SectionedResource::Build({Bytes(552, 1)}), kWfsInvalidResource},
        {"weights not floats", v7::SectionedResource::Build({Bytes(552, 1), Bytes(10, 0)}),
         kWfsInvalidResource},
        {"short configuration", v7::SectionedResource::Build({Bytes(100, 1), Bytes(8, 0)}),
         kWfsInvalidResource},
    };
    for (const Row &r : rows) {
        Engine e(r.bytes, &AdditionalResource());
        EXPECT_EQ(e.code, r.code) << r.what;
    }
    Bytes badModel = v7::SectionedResource::Build({Bytes(20, 1), Bytes(64, 7)});
    Engine e(main, &badModel);
    EXPECT_EQ(e.code, kWfsInvalidResource);
    size_t size;
    EXPECT_EQ(iWFS_Engine_GetStackSize(nullptr, 0, nullptr, 0, &size), kWfsBadArgument);
}

TEST(V7Engine, WeightSectionOfTheWrongSizeFailsTheSession) {
    std::vector<float> w = v7res::RandomWeightSection(1);
    w.resize(w.size() - 1);
    const Bytes main = v7res::BuildMainResource(v7res::MainSettings{}, w);
    Engine e(main, nullptr);
    ASSERT_EQ(e.code, 0);
    Session s(e.engine);
    EXPECT_EQ(s.code, kWfsInternal);
}

TEST(V7Engine, KeyedResourcesAreUnscrambledWithoutTouchingTheImage) {
    const Bytes &plain = MainResource();
    const unsigned char *d0;
    uint32_t n0;
    ASSERT_TRUE(v7::SectionedResource::Section(plain.data(), plain.size(), 0, &d0, &n0));
    const unsigned char *d1;
    uint32_t n1;
    ASSERT_TRUE(v7::SectionedResource::Section(plain.data(), plain.size(), 1, &d1, &n1));
    const Bytes keyed =
        v7::SectionedResource::Build({Bytes(d0, d0 + n0), Bytes(d1, d1 + n1)}, "k3y");
    const Bytes before = keyed;
    Engine e(keyed, &AdditionalResource());
    ASSERT_EQ(e.code, 0);
    EXPECT_EQ(keyed, before);
    EXPECT_EQ(std::memcmp(e.engine->main0, d0, n0), 0);
    Session s(e.engine);
    ASSERT_EQ(s.code, 0);
    EXPECT_EQ(s.Recognize(SyntheticLine(3, 1)), 0);
}

TEST_F(V7Session, ParameterChecks) {
    struct Row {
        int id;
        int32_t value;
        int code;
    } rows[] = {
        {kWfsParam0, 248, 0},
        {kWfsParam0, 249, kWfsNotAllowed},
        {kWfsParam1, -1, kWfsNotAllowed},
        {kWfsParam3, 3, kWfsBadArgument},
        {kWfsCandidates, 32, 0},
        {kWfsCandidates, 33, kWfsBadArgument},
        {kWfsCandidates, 0, kWfsBadArgument},
        {kWfsSplitMode, 6, kWfsBadArgument},
        {kWfsWidth, 2, kWfsBadArgument},
        {kWfsMinChars, 1025, kWfsBadArgument},
        {kWfsChar9, 0, kWfsBadArgument},
        {kWfsWordSpan, 0, kWfsBadArgument},
        {kWfsWordSpan, 2, 0},
        {kWfsWordModelWeight, 0, kWfsBadArgument},
        {kWfsLexiconPass, 2, kWfsBadArgument},
        {kWfsLexiconPass, 0, 0},
        {kWfsLexiconPass, 1, 0},
        {99, 0, kWfsBadArgument},
    };
    for (const Row &r : rows)
        EXPECT_EQ(s.Set(r.id, r.value), r.code) << r.id << "=" << r.value;
    // In single-character mode only one character is allowed.
    EXPECT_EQ(s.Set(kWfsSplitMode, 0), 0);
    EXPECT_EQ(s.Set(kWfsMaxChars, 2), kWfsBadArgument);
    EXPECT_EQ(s.Set(kWfsMaxChars, 1), 0);
    EXPECT_EQ(iWFS_Session_SetParam(s.session, kWfsCandidates, nullptr), kWfsBadArgument);
    // A character-set flag the configuration does not enable.
    uint8_t flags[36] = {};
    flags[20] = 1;
    EXPECT_EQ(iWFS_Session_SetParam(s.session, kWfsCharSet, flags), kWfsNotAllowed);
    // Word lists must be valid resources.
    Bytes junk(300, 0);
    iWFS_ResourceRef ref{junk.data(), junk.size()};
    EXPECT_EQ(iWFS_Session_SetParam(s.session, kWfsAllowedWords, &ref), kWfsInvalidResource);
    const Bytes list = v7res::BuildWordListResource({u"cat"});
    ref = {list.data(), list.size()};
    EXPECT_EQ(iWFS_Session_SetParam(s.session, kWfsAllowedWords, &ref), 0);
    ref = {nullptr, 0};
    EXPECT_EQ(iWFS_Session_SetParam(s.session, kWfsAllowedWords, &ref), 0);
}

TEST_F(V7Session, RecognitionCodesAndResults) {
    EXPECT_EQ(s.Recognize({10, 10, -1, 0, -1, -1}), kWfsBadArgument);  // 3 pairs
    EXPECT_EQ(s.Recognize({5, -3, 6, 6, -1, 0, -1, -1}), kWfsMalformedInk);
    EXPECT_EQ(s.Recognize({5, 5, 6, 6, -1, 0, 7, 7}), kWfsMalformedInk);
    ASSERT_EQ(s.Set(kWfsCandidates, 3), 0);
    ASSERT_EQ(s.Recognize(SyntheticLine(6, 4, 3)), 0);
    ASSERT_GT(s.results.size(), 0u);
    EXPECT_LE(s.results.size(), 3u);
    float sum = 0;
    for (size_t i = 0; i < s.confidences.size(); ++i) {
        sum += s.confidences[i];
        if (i > 0) {
            EXPECT_LE(s.confidences[i], s.confidences[i - 1]);
        }
    }
    EXPECT_NEAR(sum, 1.0f, 1e-5f);
    // Wide forms on request.
    ASSERT_EQ(s.Set(kWfsWidth, 1), 0);
    ASSERT_EQ(s.Recognize(SyntheticLine(6, 4, 3)), 0);
    for (char16_t c : s.results[0]) {
        EXPECT_TRUE(c >= 0xFF21 || c == 0x3000) << static_cast<int>(c);
    }
    // A result function is required.
    const iWFS_ResultFunction none = nullptr;
    iWFS_Session_SetParam(s.session, kWfsResultFunction, &none);
    EXPECT_EQ(s.Recognize(SyntheticLine(2, 4)), kWfsBadArgument);
}

// The output function (parameter 22) sees the network's output of every segment, in reading
// order, each frame with the writing-order stroke it starts in: three words of three letters
// (one stroke each) written apart are three segments of strokes 0-2, 3-5 and 6-8.
TEST_F(V7Session, OutputFunctionHandsEverySegmentWithItsStrokes) {
    struct Seen {
        int segment, frames, classes;
        std::vector<int32_t> strokes;
        double worstSum;
    };
    std::vector<Seen> seen;
    const iWFS_OutputFunction fn = [](void *context, const iWFS_SegmentOutput *out) {
        Seen x{out->segment, out->frames, out->classes,
               std::vector<int32_t>(out->strokes, out->strokes + out->frames), 0.0};
        for (int t = 0; t < out->frames; ++t) {
            double sum = 0;
            for (int c = 0; c < out->classes; ++c)
                sum += out->probabilities[t * out->classes + c];
            x.worstSum = std::max(x.worstSum, std::abs(sum - 1.0));
        }
        static_cast<std::vector<Seen> *>(context)->push_back(x);
    };
    void *context = &seen;
    ASSERT_EQ(iWFS_Session_SetParam(s.session, kWfsOutputFunction, &fn), 0);
    ASSERT_EQ(iWFS_Session_SetParam(s.session, kWfsOutputContext, &context), 0);
    ASSERT_EQ(s.Set(kWfsSplitMode, 1), 0);
    ASSERT_EQ(s.Recognize(SyntheticLine(9, 3, 3)), 0);
    ASSERT_EQ(seen.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        const Seen &x = seen[k];
        EXPECT_EQ(x.segment, k);
        EXPECT_EQ(x.classes, 54);
        ASSERT_GT(x.frames, 0);
        EXPECT_LT(x.worstSum, 1e-3) << "segment " << k;
        EXPECT_EQ(x.strokes.front(), 3 * k) << "segment " << k;
        EXPECT_EQ(x.strokes.back(), 3 * k + 2) << "segment " << k;
        EXPECT_TRUE(std::is_sorted(x.strokes.begin(), x.strokes.end())) << "segment " << k;
    }
    // Without the function nothing is handed over, and the results do not change.
    const std::vector<std::u16string> with = s.results;
    const iWFS_OutputFunction none = nullptr;
    ASSERT_EQ(iWFS_Session_SetParam(s.session, kWfsOutputFunction, &none), 0);
    seen.clear();
    ASSERT_EQ(s.Recognize(SyntheticLine(9, 3, 3)), 0);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(s.results, with);
}

TEST(V7Engine, SameInputSameResults) {
    Engine e(MainResource(), &AdditionalResource());
    Session a(e.engine), b(e.engine);
    ASSERT_EQ(a.code, 0);
    ASSERT_EQ(b.code, 0);
    const std::vector<int32_t> ink = SyntheticLine(8, 9, 4);
    ASSERT_EQ(a.Recognize(ink), 0);
    ASSERT_EQ(b.Recognize(SyntheticLine(3, 2)), 0);
    ASSERT_EQ(b.Recognize(ink), 0);
    EXPECT_EQ(a.results, b.results);
    EXPECT_EQ(a.confidences, b.confidences);
}

// Horizontal strokes from column 0 on rows 0, 9, .., 63 of a writing already 64 rows high,
// which the ink pipeline keeps as they are: each gives one frame a column and its pen-down
// frame, so the writing gives exactly `frames` frames, in one segment.
std::vector<int32_t> RuledWriting(int64_t frames) {
    constexpr int kRows = 8;
    const int64_t columns = frames - kRows;
    std::vector<int32_t> p;
    for (int i = 0; i < kRows; ++i) {
        const int64_t length = columns / kRows + (i < columns % kRows ? 1 : 0);
        p.insert(p.end(), {0, 9 * i, static_cast<int32_t>(length), 9 * i, -1, 0});
    }
    p.insert(p.end(), {-1, -1});
    return p;
}

// A whole writing is weighed before anything of it is built: exactly the budget is recognised
// (its one segment filling the network memory the session holds), one frame more is refused,
// and so are the random stroke and the line of flat scribbles that fill a call, without the
// network running (they would keep it busy for a minute and more).
TEST_F(V7Session, WritingOverTheFrameBudgetIsRefusedBeforeTheNetworkRuns) {
    int64_t frames = -1;
    // The random network may find nothing in ruled lines (9); what matters is that the whole
    // writing ran (a network short of memory would answer 10).
    const int code = s.Recognize(RuledWriting(kWfsWritingFrames));
    EXPECT_TRUE(code == 0 || code == kWfsNothingRecognised) << code;
    ASSERT_EQ(iWFS_Session_GetWritingFrames(s.session, &frames), 0);
    EXPECT_EQ(frames, kWfsWritingFrames);
    int outputs = 0;
    v7::OutputProbabilities(s.session->network, &outputs);
    EXPECT_EQ(outputs, (kWfsWritingFrames + 3) / 4);
    const uint64_t work = v7::LastRunMultiplyAdds(s.session->network);
    ASSERT_GT(work, 0u);
    struct Row {
        const char *what;
        std::vector<int32_t> pairs;
        int64_t atLeast;
    } rows[] = {
        {"one frame over", RuledWriting(kWfsWritingFrames + 1), kWfsWritingFrames + 1},
        {"random stroke of 16,382 points", RandomInk(16382, false, 3), 500000},
        {"20 flat scribbles", ScribbleLine(20), 2000000},
    };
    for (const Row &r : rows) {
        EXPECT_EQ(s.Recognize(r.pairs), kWfsTooLarge) << r.what;
        EXPECT_TRUE(s.results.empty()) << r.what;
        ASSERT_EQ(iWFS_Session_GetWritingFrames(s.session, &frames), 0);
        EXPECT_GE(frames, r.atLeast) << r.what;
        EXPECT_EQ(v7::LastRunMultiplyAdds(s.session->network), work) << r.what << ": network ran";
    }
    // The densest real page measured (tests/local/ink) is within the budget, with room.
    std::ifstream file(std::string(QV_LARGE_INK_DIR) + "/fill-s4-001116.raw", std::ios::binary);
    const std::vector<int16_t> values = hwrtool::FromRawBytes(
        std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>()));
    const std::vector<int32_t> page(values.begin(), values.end());
    ASSERT_EQ(s.session->ink->Prepare(page.data(), static_cast<int>(page.size() / 2), false), 0);
    EXPECT_EQ(s.session->ink->writingFrames(), 48829);
    EXPECT_GE(kWfsWritingFrames, 48829 * 3 / 2);
    // Ink refused before its frames could be counted weighs nothing.
    EXPECT_EQ(s.Recognize({5, -3, 6, 6, -1, 0, -1, -1}), kWfsMalformedInk);
    ASSERT_EQ(iWFS_Session_GetWritingFrames(s.session, &frames), 0);
    EXPECT_EQ(frames, 0);
    EXPECT_EQ(iWFS_Session_GetWritingFrames(nullptr, &frames), kWfsBadArgument);
}

// The random network's weights with the output layer changed by `change`.
Bytes MainResourceWith(void (*change)(std::vector<float> *)) {
    std::vector<float> w = v7res::RandomWeightSection(7);
    change(&w);
    return v7res::BuildMainResource(v7res::MainSettings{}, w);
}

// A network unsure of every frame (every label near 1/54, none above 0.1) used to stop the
// character pass at the first frame: nothing recognised. Each frame now offers its likeliest
// label, and the writing gets its best path.
TEST(V7Engine, NetworkUnsureOfEveryFrameStillGivesItsBestPath) {
    const Bytes main =
        MainResourceWith([](std::vector<float> *w) { v7res::ScaleOutputLayer(w, 0.02f); });
    Engine e(main, &AdditionalResource());
    ASSERT_EQ(e.code, 0);
    Session s(e.engine);
    ASSERT_EQ(s.code, 0);
    ASSERT_EQ(s.Recognize(SyntheticLine(6, 4, 3)), 0);
    int frames = 0;
    v7::OutputProbabilities(s.session->network, &frames);
    ASSERT_GT(frames, 0);
    for (int t = 0; t < frames; ++t) {
        uint16_t chars[54], costs[54];
        ASSERT_EQ(v7::FrameCandidates(s.session->network, t, nullptr, chars, costs, 54), 0) << t;
    }
    ASSERT_FALSE(s.results.empty());
    EXPECT_FALSE(s.results[0].empty());
}

// A network that sees only blanks leaves every character path empty; the ink still gets an
// answer, the letter the network found likeliest in any frame.
TEST(V7Engine, BlanksOnlyWritingAnswersItsLikeliestLetter) {
    const Bytes main = MainResourceWith([](std::vector<float> *w) {
        for (int i = 0, at = 0; i < v7::kWeightTableSize; at += v7::kWeightTable[i].count, ++i)
            if (!std::strcmp(v7::kWeightTable[i].name, "weightContainer_bias_to_output_weights"))
                (*w)[at + v7::kBlankIndex] += 40;
    });
    Engine e(main, &AdditionalResource());
    ASSERT_EQ(e.code, 0);
    Session s(e.engine);
    ASSERT_EQ(s.code, 0);
    ASSERT_EQ(s.Recognize(SyntheticLine(3, 2)), 0);
    int frames = 0;
    const float *p = v7::OutputProbabilities(s.session->network, &frames);
    int best = -1;
    for (int t = 0; t < frames; ++t)
        for (int k = 1; k < v7::kBlankIndex; ++k) {  // 0 is "*", which reads as a blank
            ASSERT_LT(p[t * v7::kOutputSize + k], 0.1f);
            if (best < 0 || p[t * v7::kOutputSize + k] > p[best])
                best = t * v7::kOutputSize + k;
        }
    ASSERT_EQ(s.results.size(), 1u);
    EXPECT_EQ(s.results[0], std::u16string(1, v7::LabelText(best % v7::kOutputSize)[0]));
    // Limits that a single letter cannot meet still leave nothing.
    ASSERT_EQ(s.Set(kWfsMinChars, 2), 0);
    EXPECT_EQ(s.Recognize(SyntheticLine(3, 2)), kWfsNothingRecognised);
    EXPECT_TRUE(s.results.empty());
}

// A single-character session refuses every string of more than one character; a writing the
// network reads as several used to get nothing. It gets the likeliest letter.
TEST_F(V7Session, SingleCharacterSessionAnswersOneLetterForAWritingReadAsSeveral) {
    const std::vector<int32_t> ink = SyntheticLine(6, 4, 3);
    ASSERT_EQ(s.Recognize(ink), 0);
    for (const std::u16string &r : s.results)
        ASSERT_GT(r.size(), 1u);
    ASSERT_EQ(s.Set(kWfsSplitMode, 0), 0);
    ASSERT_EQ(s.Recognize(ink), 0);
    ASSERT_EQ(s.results.size(), 1u);
    EXPECT_EQ(s.results[0].size(), 1u);
}

}  // namespace

// The resource tool's output scale runs the softmax at a higher temperature: each frame's most
// likely label stays and every other label comes closer to it, so that a trained network's
// runners-up reach the decoder's 0.1 threshold.
TEST(V7Weights, OutputScaleKeepsEveryFramesBestLabelAndBringsTheOthersCloser) {
    const std::vector<float> plain = v7res::RandomWeightSection(7);
    std::vector<float> scaled = plain;
    v7res::ScaleOutputLayer(&scaled, 0.6f);
    for (int i = 0, at = 0; i < v7::kWeightTableSize; at += v7::kWeightTable[i].count, ++i)
        if (!v7::IsWeightsEntry(v7::kWeightTable[i]) ||
            !std::strstr(v7::kWeightTable[i].name, "_to_output")) {
            EXPECT_EQ(std::memcmp(&plain[at], &scaled[at], v7::kWeightTable[i].count * 4), 0)
                << v7::kWeightTable[i].name;
        }
    struct Free {
        void operator()(v7::Network *n) const { v7::FreeNetwork(n); }
    };
    std::unique_ptr<v7::Network, Free> a(v7::LoadNetwork(v7::kWeightSectionFloats, plain.data()));
    std::unique_ptr<v7::Network, Free> b(v7::LoadNetwork(v7::kWeightSectionFloats, scaled.data()));
    ASSERT_TRUE(a && b);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(-3.0f, 3.0f);
    std::vector<float> frames(60 * v7::kInputSize);
    for (float &x : frames)
        x = u(rng);
    const int n = v7::RunNetwork(a.get(), frames.data(), 60, v7::kInputSize);
    ASSERT_EQ(v7::RunNetwork(b.get(), frames.data(), 60, v7::kInputSize), n);
    const float *pa = v7::OutputProbabilities(a.get(), nullptr);
    const float *pb = v7::OutputProbabilities(b.get(), nullptr);
    for (int t = 0; t < n; ++t) {
        const float *fa = pa + t * v7::kOutputSize, *fb = pb + t * v7::kOutputSize;
        const int best = int(std::max_element(fa, fa + v7::kOutputSize) - fa);
        ASSERT_EQ(std::max_element(fb, fb + v7::kOutputSize) - fb, best) << "frame " << t;
        EXPECT_LT(fb[best], fa[best]) << "frame " << t;
        for (int k = 0; k < v7::kOutputSize; ++k)
            if (k != best) {
                EXPECT_GT(fb[k] / fb[best], fa[k] / fa[best]) << "frame " << t << " label " << k;
            }
    }
}
