// The V7 decoder: frame candidates and their costs, the collapse, the N-best list and its
// confidences, width forms, the word model and both passes of the beam search.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CollapseLabels.h"
#include "FrameCandidates.h"
#include "LatticeSearch.h"
#include "LexiconSearch.h"
#include "NBestList.h"
#include "NetworkDescription.h"
#include "WidthPairs.h"
#include "WordModel.h"

using namespace v7;

namespace {

int LabelIndex(char c) {
    for (int k = 0; k < kOutputSize; ++k)
        if (LabelText(k)[0] == c && k != kBlankIndex)
            return k;
    return kBlankIndex;
}

// Frames given as lists of (label, probability); ' ' is the blank.
std::vector<float> Frames(const std::vector<std::vector<std::pair<char, float>>> &frames) {
    std::vector<float> p(frames.size() * kOutputSize, 0.0f);
    for (size_t t = 0; t < frames.size(); ++t)
        for (auto [c, prob] : frames[t])
            p[t * kOutputSize + (c == ' ' ? kBlankIndex : LabelIndex(c))] = prob;
    return p;
}

std::u16string U(const std::string &s) {
    return std::u16string(s.begin(), s.end());
}

TEST(FrameCandidates, OffersLabelsAboveOneTenthInLabelOrder) {
    const std::vector<float> p = Frames(
        {{{'A', 0.5f}, {'b', 0.2f}, {' ', 0.3f}}, {{'C', 0.1f}, {'*', 0.45f}, {'d', 0.45f}}});
    uint16_t chars[54], costs[54];
    ASSERT_EQ(FrameCandidates(p.data(), 2, 0, nullptr, chars, costs, 54), 3);
    EXPECT_EQ(chars[0], u'A');
    EXPECT_EQ(costs[0], 32767);
    EXPECT_EQ(chars[1], u'b');
    EXPECT_EQ(costs[1], 52427);
    EXPECT_EQ(chars[2], u' ');
    EXPECT_EQ(costs[2], 45874);
    // Exactly 0.1 is not offered; "*" is a space.
    ASSERT_EQ(FrameCandidates(p.data(), 2, 1, nullptr, chars, costs, 54), 2);
    EXPECT_EQ(chars[0], u' ');
    EXPECT_EQ(chars[1], u'd');
    uint8_t allowed[256] = {};
    allowed['b'] = 1;
    ASSERT_EQ(FrameCandidates(p.data(), 2, 0, allowed, chars, costs, 54), 2);
    EXPECT_EQ(chars[0], u'b');
    EXPECT_EQ(chars[1], u' ');
    EXPECT_EQ(FrameCandidates(p.data(), 2, 0, nullptr, chars, costs, 1), 1);
    EXPECT_EQ(FrameCandidates(p.data(), 2, 2, nullptr, chars, costs, 54), 0);
}

// A frame the network is unsure of (no label above 0.1) still offers its most likely label that
// the allowed table lets through, so that it cannot stop every path of the character pass.
TEST(FrameCandidates, UnsureFrameOffersItsMostLikelyAllowedLabel) {
    std::vector<std::pair<char, float>> flat;
    for (char c = 'a'; c <= 'z'; ++c)
        flat.push_back({c, 0.03f});
    flat.push_back({'e', 0.09f});
    flat.push_back({'o', 0.08f});
    flat.push_back({' ', 0.05f});
    const std::vector<float> p = Frames({flat, {{'A', 0.6f}, {' ', 0.4f}}});
    uint16_t chars[54], costs[54];
    ASSERT_EQ(FrameCandidates(p.data(), 2, 0, nullptr, chars, costs, 54), 0);
    struct Row {
        const char *what;
        const char *allowedLetters;  // null: no table
        char16_t want;
        float p;
    } rows[] = {
        {"no table", nullptr, u'e', 0.09f},
        {"e left out", "abcdfghijklmnopqrstuvwxyz", u'o', 0.08f},
        {"only capitals", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", u' ', 0.05f},
    };
    for (const Row &r : rows) {
        uint8_t allowed[256] = {};
        for (const char *c = r.allowedLetters; c && *c; ++c)
            allowed[static_cast<uint8_t>(*c)] = 1;
        ASSERT_EQ(BestFrameCandidate(p.data(), 2, 0, r.allowedLetters ? allowed : nullptr, chars,
                                     costs, 54),
                  1)
            << r.what;
        EXPECT_EQ(chars[0], r.want) << r.what;
        EXPECT_EQ(costs[0], static_cast<uint16_t>((1.0 - static_cast<double>(r.p)) * 65535.0))
            << r.what;
    }
    // A sure frame's best is what FrameCandidates offers first; past the end, nothing.
    ASSERT_EQ(BestFrameCandidate(p.data(), 2, 1, nullptr, chars, costs, 54), 1);
    EXPECT_EQ(chars[0], u'A');
    EXPECT_EQ(BestFrameCandidate(p.data(), 2, 2, nullptr, chars, costs, 54), 0);
    EXPECT_EQ(BestFrameCandidate(p.data(), 2, 0, nullptr, chars, costs, 0), 0);
}

TEST(CollapseLabels, MergesRepeatsNotSeparatedBySpaces) {
    struct Row {
        std::u16string in;
        std::vector<uint16_t> costs;
        std::u16string out;
        std::vector<uint16_t> outCosts;
    } rows[] = {
        {u"AA A", {5, 3, 9, 7}, u"AA", {3, 7}}, {u"A  A", {5, 1, 1, 7}, u"AA", {5, 7}},
        {u"AAA", {5, 2, 9}, u"A", {2}},         {u" AbB ", {1, 4, 5, 6, 1}, u"AbB", {4, 5, 6}},
        {u"   ", {1, 1, 1}, u"", {}},
    };
    for (const Row &r : rows) {
        std::vector<uint16_t> in(r.in.begin(), r.in.end());
        in.push_back(0);
        std::vector<uint16_t> costs = r.costs;
        costs.push_back(0);
        uint16_t out[16], outCosts[16];
        const int n = CollapseLabels(in.data(), costs.data(), out, outCosts, 16);
        EXPECT_EQ(std::u16string(out, out + n), r.out);
        EXPECT_EQ(std::vector<uint16_t>(outCosts, outCosts + n), r.outCosts);
    }
}

TEST(NBestList, MergesTextsAndKeepsTheBest) {
    auto list = std::make_unique<NBestList>();
    list->Reset();
    const std::u16string a = u"ab", b = u"cd";
    list->Add(reinterpret_cast<const uint16_t *>(a.data()), 2, 300);
    list->Add(reinterpret_cast<const uint16_t *>(b.data()), 2, 200);
    list->Add(reinterpret_cast<const uint16_t *>(a.data()), 2, 100);  // same text, better
    list->Add(reinterpret_cast<const uint16_t *>(b.data()), 2, 250);  // same text, worse
    ASSERT_EQ(list->count(), 2);
    int n;
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t *>(list->Text(0, &n)), 2), a);
    EXPECT_EQ(list->Score(0), 100u);
    EXPECT_EQ(list->Score(1), 200u);
    // A full list takes only better entries, in place of the worst.
    for (int i = 0; i < NBestList::kCapacity; ++i) {
        const uint16_t t[2] = {static_cast<uint16_t>('x'), static_cast<uint16_t>(i)};
        list->Add(t, 2, 1000 + i);
    }
    EXPECT_EQ(list->count(), NBestList::kCapacity);
    const uint16_t better[1] = {'z'};
    list->Add(better, 1, 150);
    EXPECT_EQ(list->Score(1), 150u);
    EXPECT_EQ(list->Score(NBestList::kCapacity - 1), 1000u + NBestList::kCapacity - 4);
}

TEST(Confidences, FollowTheScoreDistances) {
    struct Row {
        std::vector<uint32_t> scores;
        std::vector<float> want;
    } rows[] = {
        {{100, 200, 200}, {0.576f, 0.212f, 0.212f}}, {{7, 7}, {0.5f, 0.5f}}, {{50}, {1.0f}}};
    for (const Row &r : rows) {
        std::vector<float> out(r.scores.size());
        Confidences(r.scores.data(), static_cast<int>(r.scores.size()), out.data());
        for (size_t i = 0; i < out.size(); ++i)
            EXPECT_NEAR(out[i], r.want[i], 0.001f);
    }
}

TEST(WidthPairs, ConvertBothWays) {
    EXPECT_EQ(ToWide(u'a'), 0xFF41);
    EXPECT_EQ(ToWide(u'b'), 0xFF42);
    EXPECT_EQ(ToWide(u' '), 0x3000);
    EXPECT_EQ(ToWide(0xFF71), 0x30A2);
    EXPECT_EQ(ToNarrow(0x30A2), 0xFF71);
    EXPECT_EQ(ToNarrow(0xFF01), u'!');
    EXPECT_EQ(ToNarrow(0x3131), 0xFFA1);
    EXPECT_EQ(ToNarrow(u'a'), u'a');
    for (int i = 1; i < kWidthPairCount; ++i)
        EXPECT_LT(kWidthPairs[i - 1].narrow, kWidthPairs[i].narrow);
}

// A small word model: unigram costs per word, and a few bigrams.
struct SmallModel {
    std::vector<std::u16string> words;
    std::vector<unsigned char> bytes;
    WordModel model;

    SmallModel(std::vector<std::string> ws, std::vector<uint8_t> unigram,
               std::vector<std::pair<std::pair<std::string, std::string>, uint8_t>> bigrams = {},
               std::vector<std::pair<std::string, uint8_t>> backoffs = {}) {
        for (auto &w : ws)
            words.push_back(U(w));
        std::vector<std::u16string> sorted = words;
        std::sort(sorted.begin(), sorted.end());
        auto token = [&](const std::string &w) -> uint32_t {
            if (w == "<s>")
                return kSentenceStart;
            if (w == "</s>")
                return kSentenceEnd;
            return kFirstWordToken +
                   static_cast<uint32_t>(std::lower_bound(sorted.begin(), sorted.end(), U(w)) -
                                         sorted.begin());
        };
        std::vector<NgramEntry> ngrams;
        for (size_t i = 0; i < ws.size(); ++i)
            ngrams.push_back({{token(ws[i])}, unigram[i], 0});
        ngrams.push_back({{kSentenceEnd}, 0, 0});
        ngrams.push_back({{kSentenceStart}, 0, 0});
        ngrams.push_back({{kUnknownWord}, 200, 0});
        for (auto &[w, bo] : backoffs)
            for (auto &e : ngrams)
                if (e.tokens == std::vector<uint32_t>{token(w)})
                    e.backoff = bo;
        for (auto &[pair, cost] : bigrams)
            ngrams.push_back({{token(pair.first), token(pair.second)}, cost, 0});
        bytes = BuildWordModel(sorted, 2, true, ngrams);
        EXPECT_TRUE(model.Open(bytes.data(), bytes.size()));
    }
};

TEST(WordModel, BacksOffToLowerOrders) {
    SmallModel m({"cat", "car", "cart", "a"}, {10, 20, 30, 5}, {{{"a", "cat"}, 3}}, {{"a", 7}});
    const WordModel &wm = m.model;
    auto tok = [&](const char *w) {
        std::u16string s = U(w);
        return wm.Token(reinterpret_cast<const uint16_t *>(s.data()), static_cast<int>(s.size()));
    };
    uint32_t ctx[1] = {tok("a")}, cost = 0;
    ASSERT_TRUE(wm.Cost(ctx, 1, tok("cat"), &cost));
    EXPECT_EQ(cost, 3u);  // stored bigram
    ASSERT_TRUE(wm.Cost(ctx, 1, tok("car"), &cost));
    EXPECT_EQ(cost, 27u);  // back-off 7 + unigram 20
    uint32_t start[1] = {kSentenceStart};
    ASSERT_TRUE(wm.Cost(start, 1, tok("car"), &cost));
    EXPECT_EQ(cost, 20u);  // no bigram, no back-off
    EXPECT_EQ(tok("dog"), kUnknownWord);
    ASSERT_TRUE(wm.Cost(start, 1, kUnknownWord, &cost));
    EXPECT_EQ(cost, 200u);
    // Completions of "ca" after "a": cat (3 stored) beats car and cart by back-off.
    std::u16string ca = u"ca";
    uint32_t lo, hi;
    wm.words().PrefixRange(reinterpret_cast<const uint16_t *>(ca.data()), 2, &lo, &hi);
    EXPECT_EQ(hi - lo, 3u);
    ASSERT_TRUE(wm.CompletionCost(ctx, 1, lo, hi, &cost));
    EXPECT_EQ(cost, 3u);
    ASSERT_TRUE(wm.CompletionCost(start, 1, lo, hi, &cost));
    EXPECT_EQ(cost, 10u);
}

TEST(WordModel, RefusesDamagedBytes) {
    SmallModel m({"cat", "car"}, {1, 2});
    WordModel wm;
    for (size_t cut : {size_t(0), size_t(10), m.bytes.size() / 2})
        EXPECT_FALSE(wm.Open(m.bytes.data(), cut)) << cut;
    std::vector<unsigned char> bad = m.bytes;
    bad[8] = 12;  // order beyond 9
    EXPECT_FALSE(wm.Open(bad.data(), bad.size()));
    std::vector<unsigned char> list = BuildWordList({u"b", u"a"});
    WordList wl;
    ASSERT_TRUE(wl.Open(list.data(), list.size()));
    std::swap(list[28], list[30]);  // "a" and "b" swapped: out of order
    EXPECT_FALSE(wl.Open(list.data(), list.size()));
}

// A searcher over frames of probabilities, as the character pass runs it.
struct FrameSource {
    const float *probs;
    int frames;
    static int Offer(void *ctx, int, int, uint16_t, int start, int, uint16_t *chars,
                     uint16_t *costs, int capacity) {
        auto *s = static_cast<FrameSource *>(ctx);
        return FrameCandidates(s->probs, s->frames, start, nullptr, chars, costs, capacity);
    }
};

// The character pass over frames: up to 32 candidates a span.
LatticeSearchConfig CharacterPass(FrameSource *src, uint32_t beam, uint32_t maxLength) {
    LatticeSearchConfig c;
    c.capacity = 32;
    c.beam = beam;
    c.maxLength = maxLength;
    c.source = FrameSource::Offer;
    c.sourceContext = src;
    return c;
}

struct Searcher {
    std::vector<uint64_t> memory;
    LatticeSearch *search = nullptr;
    explicit Searcher(const LatticeSearchConfig &c) {
        const size_t size = LatticeSearch::MemorySize(c.capacity, c.beam, c.maxLength);
        memory.resize((size + 7) / 8);
        search = LatticeSearch::Create(memory.data(), size, c);
    }
    std::u16string Text(int i, bool spaces, uint32_t *score = nullptr, bool wide = false) {
        uint16_t t[256];
        const int n = search->PathText(i, spaces, wide, !wide, t, 256, score, nullptr);
        return std::u16string(t, t + n);
    }
};

TEST(LatticeSearch, CharacterPassKeepsTheLowestMeanCost) {
    const std::vector<float> p = Frames({{{'A', 0.9f}, {' ', 0.05f}}, {{'A', 0.6f}, {'b', 0.3f}}});
    FrameSource src{p.data(), 2};
    Searcher s(CharacterPass(&src, 4, 16));
    ASSERT_TRUE(s.search);
    ASSERT_EQ(s.search->Run(2, 0), 2);
    uint32_t score;
    EXPECT_EQ(s.Text(0, false, &score), u"AA");
    EXPECT_EQ(score, (6553u + 26213u) / 2);  // 1 − 0.6f is just below 0.4
    EXPECT_EQ(s.Text(1, false, &score), u"Ab");
    EXPECT_EQ(score, (6553u + 45874u) / 2);
    // Mode 2 continues the same paths over frames appended since.
    const std::vector<float> more =
        Frames({{{'A', 0.9f}, {' ', 0.05f}}, {{'A', 0.6f}, {'b', 0.3f}}, {{'c', 0.95f}}});
    src = {more.data(), 3};
    ASSERT_EQ(s.search->Run(3, 2), 2);
    EXPECT_EQ(s.Text(0, false), u"AAc");
    // A frame with nothing above 0.1 blocks every path.
    const std::vector<float> flat = Frames({{{'A', 0.9f}}, {{'A', 0.05f}}});
    src = {flat.data(), 2};
    EXPECT_EQ(s.search->Run(2, 0), 0);
}

// Compacting moves the beam's elements together and changes nothing a caller sees: the same
// paths, texts, costs and scores, and a search continued afterwards goes on exactly as one
// that was never compacted.
TEST(LatticeSearch, CompactKeepsEveryPathAndTheSearchAfterIt) {
    std::vector<std::vector<std::pair<char, float>>> list;
    uint32_t r = 5;
    auto next = [&] {
        r = r * 1664525u + 1013904223u;
        return r >> 8;
    };
    for (int t = 0; t < 300; ++t) {
        const char a = static_cast<char>('a' + next() % 5), b = static_cast<char>('a' + next() % 5);
        const float pa = 0.2f + static_cast<float>(next() % 50) / 100.0f;
        list.push_back({{a, pa}, {b, (1.0f - pa) / 2}, {' ', (1.0f - pa) / 2}});
    }
    const std::vector<float> p = Frames(list);
    FrameSource src{p.data(), 200};
    const LatticeSearchConfig c = CharacterPass(&src, 8, 400);
    Searcher plain(c), compacted(c);
    ASSERT_TRUE(plain.search && compacted.search);
    auto same = [&](const char *when) {
        ASSERT_EQ(plain.search->pathCount(), compacted.search->pathCount()) << when;
        for (int i = 0; i < plain.search->pathCount(); ++i) {
            uint16_t t1[512], t2[512], c1[512], c2[512];
            uint32_t s1 = 0, s2 = 1;
            const int n1 = plain.search->PathText(i, false, false, false, t1, 512, &s1, c1);
            const int n2 = compacted.search->PathText(i, false, false, false, t2, 512, &s2, c2);
            ASSERT_EQ(n1, n2) << when << ", path " << i;
            EXPECT_EQ(std::memcmp(t1, t2, 2 * n1), 0) << when << ", path " << i;
            EXPECT_EQ(std::memcmp(c1, c2, 2 * n1), 0) << when << ", path " << i;
            EXPECT_EQ(s1, s2) << when << ", path " << i;
        }
    };
    ASSERT_EQ(plain.search->Run(200, 0), compacted.search->Run(200, 0));
    compacted.search->Compact();
    same("after compacting");
    compacted.search->Compact();
    same("after compacting twice");
    src.frames = 300;
    ASSERT_EQ(plain.search->Run(300, 2), compacted.search->Run(300, 2));
    same("continued after compacting");
    uint16_t text[512];
    EXPECT_EQ(compacted.search->PathText(0, false, false, false, text, 512, nullptr, nullptr), 300);
}

TEST(LatticeSearch, RefusesBadMemoryOrConfiguration) {
    LatticeSearchConfig c;
    c.capacity = 4;
    c.beam = 2;
    c.maxLength = 8;
    c.source = FrameSource::Offer;
    const size_t size = LatticeSearch::MemorySize(4, 2, 8);
    std::vector<uint64_t> mem(size / 8 + 2);
    EXPECT_EQ(LatticeSearch::Create(mem.data(), size + 8, c), nullptr);
    EXPECT_EQ(LatticeSearch::Create(reinterpret_cast<char *>(mem.data()) + 2, size, c), nullptr);
    LatticeSearchConfig zero = c;
    zero.beam = 0;
    EXPECT_EQ(LatticeSearch::Create(mem.data(), LatticeSearch::MemorySize(4, 0, 8), zero), nullptr);
    LatticeSearch *s = LatticeSearch::Create(mem.data(), size, c);
    ASSERT_NE(s, nullptr);
    LatticeSearchConfig other = c;
    other.beam = 3;
    EXPECT_FALSE(s->Update(other));
    other = c;
    other.maxChars = 2;
    other.minChars = 3;
    EXPECT_FALSE(s->Update(other));
}

// The word pass: one candidate per position, the collapsed character with its cost.
struct StringSource {
    std::u16string text;
    std::vector<uint16_t> costs;
    static int Offer(void *ctx, int, int, uint16_t, int start, int, uint16_t *chars,
                     uint16_t *costs, int) {
        auto *s = static_cast<StringSource *>(ctx);
        chars[0] = s->text[start];
        costs[0] = s->costs[start];
        return 1;
    }
};

LatticeSearchConfig WordPass(StringSource *src, const WordModel *model) {
    LatticeSearchConfig c;
    c.capacity = 32;
    c.beam = 16;
    c.maxLength = 64;
    c.source = StringSource::Offer;
    c.sourceContext = src;
    c.wordModel = model;
    c.order = 2;
    c.wordModelWeight = 100;
    return c;
}

// The word pass over `in`, every character offered at cost 800, with `adjust`'s changes to
// the configuration: the best path's text with spaces ("" when no path covers the string) and
// its score in *score.
std::u16string ReadString(const std::u16string &in, const WordModel *model,
                          const std::function<void(LatticeSearchConfig &)> &adjust,
                          uint32_t *score = nullptr) {
    StringSource src{in, std::vector<uint16_t>(in.size(), 800)};
    LatticeSearchConfig c = WordPass(&src, model);
    adjust(c);
    Searcher s(c);
    if (!s.search) {
        ADD_FAILURE() << "no searcher for " << std::string(in.begin(), in.end());
        return u"";
    }
    const int n = s.search->Run(static_cast<int>(in.size()), 0);
    return n > 0 ? s.Text(0, true, score) : u"";
}

TEST(LatticeSearch, WordPassSplitsIntoWordsOfTheModel) {
    SmallModel m({"cat", "car", "cart", "a", "at"}, {10, 20, 30, 5, 40});
    StringSource src{u"catcar", std::vector<uint16_t>(6, 1000)};
    Searcher s(WordPass(&src, &m.model));
    ASSERT_TRUE(s.search);
    ASSERT_GT(s.search->Run(6, 0), 0);
    uint32_t score;
    EXPECT_EQ(s.Text(0, true, &score), u"cat car");
    // Mean cost 1000 plus the word costs 10 + 20 and the sentence end 0, times 100.
    EXPECT_EQ(score, 1000u + 100u * 30u);
    EXPECT_EQ(s.Text(0, true, nullptr, true), u"\uFF43\uFF41\uFF54\u3000\uFF43\uFF41\uFF52");
}

TEST(LatticeSearch, AcceptanceListsAndLimits) {
    SmallModel m({"cat", "car", "cart", "a", "at", "c"}, {10, 20, 30, 5, 40, 90});
    std::vector<unsigned char> forbid = BuildWordList({u"cat"});
    std::vector<unsigned char> allow = BuildWordList({u"c", u"a", u"at", u"cart"});
    WordList forbidden, allowed;
    ASSERT_TRUE(forbidden.Open(forbid.data(), forbid.size()));
    ASSERT_TRUE(allowed.Open(allow.data(), allow.size()));
    struct Row {
        const char *what;
        void (*set)(LatticeSearchConfig &, const WordList *, const WordList *);
        std::u16string want;
    } rows[] = {
        {"none", [](LatticeSearchConfig &, const WordList *, const WordList *) {}, u"cat"},
        // The forbidden list judges the whole string, however it is split.
        {"forbidden",
         [](LatticeSearchConfig &c, const WordList *f, const WordList *) { c.forbiddenList = f; },
         u""},
        {"excluded",
         [](LatticeSearchConfig &c, const WordList *f, const WordList *) { c.excludedWords = f; },
         u"c at"},
        {"allowed",
         [](LatticeSearchConfig &c, const WordList *, const WordList *a) { c.allowedWords = a; },
         u"c at"},
        {"at least 4",
         [](LatticeSearchConfig &c, const WordList *, const WordList *) { c.minChars = 4; }, u""},
    };
    for (const Row &r : rows) {
        StringSource src{u"cat", std::vector<uint16_t>(3, 500)};
        LatticeSearchConfig c = WordPass(&src, &m.model);
        r.set(c, &forbidden, &allowed);
        Searcher s(c);
        ASSERT_TRUE(s.search);
        const int n = s.search->Run(3, 0);
        EXPECT_EQ(n > 0 ? s.Text(0, true) : u"", r.want) << r.what;
    }
}

// A word list without single letters leaves a string it cannot cover without any path: every
// path ends in a word that is neither a word nor a prefix. With unknown words allowed to end
// anywhere the string keeps every character, its known words still found.
TEST(LatticeSearch, UnknownWordsGiveAPathWhereTheWordListHasNone) {
    SmallModel m({"cat", "car", "cart"}, {10, 20, 30});
    struct Row {
        const char16_t *input;
        std::u16string strict;  // empty: no path
        std::u16string open;
    } rows[] = {
        {u"catcar", u"cat car", u"cat car"},
        {u"cxt", u"", u"cx t"},
        {u"caxcat", u"", u"cax cat"},
    };
    for (const Row &r : rows) {
        const std::u16string in = r.input;
        for (bool open : {false, true})
            EXPECT_EQ(
                ReadString(in, &m.model, [&](LatticeSearchConfig &c) { c.openVocabulary = open; }),
                open ? r.open : r.strict)
                << std::string(in.begin(), in.end()) << (open ? " open" : " strict");
    }
    // The session's limits still hold.
    StringSource src{u"cxt", std::vector<uint16_t>(3, 800)};
    LatticeSearchConfig c = WordPass(&src, &m.model);
    c.openVocabulary = true;
    c.maxChars = 2;
    Searcher s(c);
    EXPECT_EQ(s.search->Run(3, 0), 0);
}

// A string the word list cannot cover used to be cut into letters and short words, each a
// word of the list ("cxrtex" read as "c x r t e x"). With unknown words priced by their length
// it reads as one unknown word, while a string that splits into known words keeps that split
// and known words beside an unknown one are still found.
TEST(LatticeSearch, UnknownWordRunsOnInsteadOfCuttingAStringIntoLetters) {
    // Letters cost as much as a rare word; the unknown-word entry costs 200.
    SmallModel m({"cat", "car", "cart", "a", "c", "e", "r", "t", "x"},
                 {10, 20, 30, 110, 110, 110, 110, 110, 110});
    struct Row {
        const char16_t *input;
        std::u16string letters;  // without unknown-word costs
        std::u16string unknown;
    } rows[] = {
        {u"cxrtex", u"c x r t e x", u"cxrtex"},
        {u"catcar", u"cat car", u"cat car"},
        {u"caxcat", u"c a x cat", u"cax cat"},
        {u"cartx", u"cart x", u"cart x"},
    };
    for (const Row &r : rows) {
        const std::u16string in = r.input;
        for (bool unknown : {false, true}) {
            uint32_t score = 0;
            const std::u16string text = ReadString(
                in, &m.model,
                [&](LatticeSearchConfig &c) {
                    if (unknown) {
                        c.unknownWordCost = 20;
                        c.unknownCharCost = 10;
                    }
                },
                &score);
            ASSERT_FALSE(text.empty()) << std::string(in.begin(), in.end()) << " has no path";
            EXPECT_EQ(text, unknown ? r.unknown : r.letters)
                << std::string(in.begin(), in.end()) << (unknown ? " unknown" : " letters");
            if (unknown && r.unknown == u"cxrtex") {  // 800 + 100 * (200 + 20 + 6 * 10)
                EXPECT_EQ(score, 800u + 100u * 280u);
            }
        }
    }
}

TEST(LatticeSearch, WithoutAWordModelKeepsEveryCharacter) {
    StringSource src{u"xyz", {1, 2, 3}};
    LatticeSearchConfig c = WordPass(&src, nullptr);
    c.wordModel = nullptr;
    c.order = 0;
    Searcher s(c);
    ASSERT_EQ(s.search->Run(3, 0), 1);
    uint32_t score;
    EXPECT_EQ(s.Text(0, true, &score), u"xyz");
    EXPECT_EQ(score, 2u);
}

// Every labelling of the frames over the labels that carry probability, collapsed as the
// network's output is read: the sum over those that spell `text` ("*" for a gap that must
// show) is the probability AlignmentCost takes the logarithm of.
double BruteForceProbability(const std::vector<float> &p, const std::string &text) {
    const int frames = static_cast<int>(p.size() / kOutputSize);
    std::vector<int> used;
    for (int k = 0; k < kOutputSize; ++k)
        for (int t = 0; t < frames; ++t)
            if (p[t * kOutputSize + k] > 0) {
                used.push_back(k);
                break;
            }
    double total = 0;
    std::vector<size_t> pick(frames, 0);
    for (;;) {
        double prob = 1;
        std::string spelt;
        int last = -1;
        for (int t = 0; t < frames; ++t) {
            const int k = used[pick[t]];
            prob *= p[t * kOutputSize + k];
            if (k != kBlankIndex && k != last)
                spelt += LabelText(k)[0];
            last = k;
        }
        if (spelt == text)
            total += prob;
        int t = 0;
        while (t < frames && ++pick[t] == used.size())
            pick[t++] = 0;
        if (t == frames)
            return total;
    }
}

std::vector<uint16_t> Text16(const std::string &s) {
    return std::vector<uint16_t>(s.begin(), s.end());
}

// The probability of a text over all its alignments, against every labelling counted out: a
// doubled letter needs a blank between, a gap between words may show as "*" or not at all.
TEST(LexiconSearch, AlignmentCostSumsEveryAlignment) {
    const std::vector<float> p = Frames({{{'a', 0.6f}, {'b', 0.1f}, {' ', 0.2f}, {'*', 0.1f}},
                                         {{'a', 0.3f}, {'b', 0.2f}, {' ', 0.4f}, {'*', 0.1f}},
                                         {{'a', 0.1f}, {'b', 0.3f}, {' ', 0.3f}, {'*', 0.3f}},
                                         {{'a', 0.2f}, {'b', 0.5f}, {' ', 0.2f}, {'*', 0.1f}},
                                         {{'a', 0.5f}, {'b', 0.3f}, {' ', 0.1f}, {'*', 0.1f}},
                                         {{'a', 0.1f}, {'b', 0.6f}, {' ', 0.2f}, {'*', 0.1f}}});
    const int frames = 6;
    std::vector<double> work(LexiconWorkDoubles(frames));
    for (const std::string text : {"a", "ab", "aa", "aba", "bab"}) {
        const std::vector<uint16_t> t = Text16(text);
        EXPECT_NEAR(AlignmentCost(p.data(), frames, t.data(), static_cast<int>(t.size()),
                                  work.data()),
                    -std::log(BruteForceProbability(p, text)), 1e-9)
            << text;
    }
    const std::vector<uint16_t> gap = Text16(" a b ");
    EXPECT_NEAR(AlignmentCost(p.data(), frames, gap.data(), 5, work.data()),
                -std::log(BruteForceProbability(p, "ab") + BruteForceProbability(p, "a*b")), 1e-9);
    // More letters than frames, or a character the network has no label for.
    const std::vector<uint16_t> tooLong = Text16("abababa"), digit = Text16("a1");
    EXPECT_TRUE(std::isinf(AlignmentCost(p.data(), frames, tooLong.data(), 7, work.data())));
    EXPECT_TRUE(std::isinf(AlignmentCost(p.data(), frames, digit.data(), 2, work.data())));
}

// The point of the search: a letter the network gives only 0.05, which no frame offers the
// character pass, still spells the word of the list that the other frames support, and the
// unigram costs, the allowed letters, the shortest length and the bound are kept.
TEST(LexiconSearch, FindsTheWordWhoseLetterNoFrameOffers) {
    SmallModel m({"cat", "cot", "dog", "cattle", "at"}, {30, 250, 20, 40, 10});
    const std::vector<float> p = Frames({{{'c', 0.9f}, {' ', 0.1f}},
                                         {{' ', 0.9f}, {'c', 0.1f}},
                                         {{'o', 0.9f}, {'a', 0.05f}, {' ', 0.05f}},
                                         {{' ', 0.95f}, {'o', 0.05f}},
                                         {{'t', 0.9f}, {' ', 0.1f}},
                                         {{' ', 1.0f}}});
    const int frames = 6;
    std::vector<double> work(LexiconWorkDoubles(frames));
    uint8_t allowed[256] = {};
    for (int c = 'a'; c <= 'z'; ++c)
        allowed[c] = 1;
    auto best = [&](double weight, int minLength = 1,
                    double bound = std::numeric_limits<double>::infinity()) {
        const LexiconWord w =
            BestLexiconWord(p.data(), frames, m.model, allowed, minLength, weight, bound, work.data());
        if (!w.found)
            return std::string("-");
        int n = 0;
        const uint16_t *text = m.model.words().Word(w.index, &n);
        return std::string(text, text + n);
    };
    EXPECT_EQ(best(0), "cot");     // the frames alone
    EXPECT_EQ(best(0.05), "cat");  // "cot" is a rare word
    const std::vector<uint16_t> cat = Text16("cat");
    const double catCost = AlignmentCost(p.data(), frames, cat.data(), 3, work.data());
    const LexiconWord w =
        BestLexiconWord(p.data(), frames, m.model, allowed, 1, 0.05, 1e300, work.data());
    EXPECT_NEAR(w.cost, catCost + 0.05 * 30, 1e-9);
    EXPECT_EQ(best(0.05, 1, w.cost), "-");  // nothing below the bound
    allowed['o'] = 0;
    EXPECT_EQ(best(0), "cat");
    allowed['c'] = 0;
    EXPECT_EQ(best(0), "at");
    EXPECT_EQ(best(0, 3), "-");
}

}  // namespace
