// The multi-character engine through its qFW_ operations, on the shipped resource sets: session
// start and its checks of the init record and the three images, the parameter table, line and
// overlapped writing of held-out characters cut where they were written, real-time growth, and
// English words with their word modes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ComposedInk.h"
#include "FwDictWriter.h"
#include "FwSession.h"
#include "KitTestSupport.h"
#include "qFW.h"

namespace {

const std::string kData = QV_SHIPPED_DATA_DIR;
const std::string kInk = QV_FW_INK_DIR;

struct Answer {
    std::u16string text;
    std::vector<uint16_t> values;
};

// One engine session over a resource set's three images, in a buffer of the size it asks for.
class Engine {
  public:
    explicit Engine(const std::string &prefix)
        : fwlib_(kit_test::ReadFile(kData + prefix + "fwlib.dic")),
          letter_(kit_test::ReadFile(kData + prefix + "letter.dic")),
          wwlib_(kit_test::ReadFile(kData + prefix + "wwlib.dic")) {}
    ~Engine() {
        if (handle_)
            qFW_SessionEnd(handle_);
    }

    qFW_InitRecord Record() {
        qFW_InitRecord r{};
        r.fwlib = fwlib_.data();
        r.letter = letter_.data();
        r.wwlib = wwlib_.data();
        r.maxResults = qFW_MAX_RESULTS;
        r.result = &Engine::OnResult;
        r.context = this;
        r.fwlibSize = static_cast<uint32_t>(fwlib_.size());
        r.letterSize = static_cast<uint32_t>(letter_.size());
        r.wwlibSize = static_cast<uint32_t>(wwlib_.size());
        return r;
    }
    int Start(qFW_InitRecord r) {
        if (int code = qFW_GetExtBufSize(&r, &r.bufferSize))
            return code;
        buffer_.assign(r.bufferSize, 0xA5);  // the engine clears it itself
        r.buffer = buffer_.data();
        return qFW_SessionStart(&r, &handle_);
    }
    int Start() { return Start(Record()); }
    // Starts the session and sets `params` (id, value) in order: 0, or the first other code.
    int Start(std::initializer_list<std::pair<int32_t, intptr_t>> params) {
        if (int code = Start())
            return code;
        for (const auto &[id, value] : params)
            if (int code = qFW_SetParam(handle_, id, value))
                return code;
        return 0;
    }
    qFW_Handle handle() const { return handle_; }

    int Recognize(const std::vector<int16_t> &data, int32_t *completed = nullptr,
                  int32_t points = -1) {
        answers.clear();
        int32_t flag = -1;
        const int code = qFW_Recognize(handle_, data.data(),
                                       points >= 0 ? points : static_cast<int32_t>(data.size() / 2),
                                       0, 0, 0, 0, &flag, 0);
        if (completed)
            *completed = flag;
        return code;
    }
    std::u16string Best() const { return answers.empty() ? u"" : answers[0].text; }

    std::vector<Answer> answers;
    std::vector<int> callSizes;
    std::string fwlib_, letter_, wwlib_;

  private:
    static void OnResult(void *context, const qFW_ResultEntry *entries, int32_t count,
                         int32_t always1) {
        auto *self = static_cast<Engine *>(context);
        EXPECT_EQ(always1, 1);
        self->callSizes.push_back(count);
        for (int32_t i = 0; i < count; ++i)
            self->answers.push_back(
                {std::u16string(entries[i].text, entries[i].text + entries[i].length),
                 std::vector<uint16_t>(entries[i].values, entries[i].values + entries[i].length)});
    }

    std::vector<unsigned char> buffer_;
    qFW_Handle handle_ = nullptr;
};

std::vector<fw_test::CharStrokes> Chars(const std::u16string &text) {
    std::vector<fw_test::CharStrokes> out;
    for (char16_t c : text)
        out.push_back(fw_test::Character(kInk, c));
    return out;
}

std::string Narrow(const std::u16string &s) {
    std::string out;
    for (char16_t c : s) {
        char hex[8];
        std::snprintf(hex, sizeof hex, c < 0x80 ? "%c" : "<%04x>", static_cast<unsigned>(c));
        out += hex;
    }
    return out;
}

TEST(FreeStylusEngine, InitRecordChecks) {
    Engine e("zh_");
    uint32_t size = 0;
    qFW_InitRecord r = e.Record();
    EXPECT_EQ(qFW_GetExtBufSize(nullptr, &size), qFW_ERR_ARGUMENT);
    EXPECT_EQ(qFW_GetExtBufSize(&r, nullptr), qFW_ERR_ARGUMENT);
    r.fwlib = nullptr;
    EXPECT_EQ(qFW_GetExtBufSize(&r, &size), qFW_ERR_ARGUMENT);
    r = e.Record();
    ASSERT_EQ(qFW_GetExtBufSize(&r, &size), 0);
    EXPECT_GT(size, 0u);

    std::vector<unsigned char> buffer(size);
    qFW_Handle h = nullptr;
    struct Row {
        const char *what;
        void (*spoil)(qFW_InitRecord &);
        int code;
    } rows[] = {
        {"no results allowed", [](qFW_InitRecord &x) { x.maxResults = 0; }, qFW_ERR_ARGUMENT},
        {"33 results", [](qFW_InitRecord &x) { x.maxResults = 33; }, qFW_ERR_ARGUMENT},
        {"no buffer", [](qFW_InitRecord &x) { x.buffer = nullptr; }, qFW_ERR_ARGUMENT},
        {"a short buffer", [](qFW_InitRecord &x) { x.bufferSize -= 64; }, qFW_ERR_BUFFER},
        {"fwlib cut short", [](qFW_InitRecord &x) { x.fwlibSize -= 4; }, qFW_ERR_FWLIB},
        {"fwlib.dic in letter's place", [](qFW_InitRecord &x) { x.letter = x.fwlib; x.letterSize = x.fwlibSize; },
         qFW_ERR_LETTER},
        {"no letter.dic", [](qFW_InitRecord &x) { x.letter = nullptr; }, qFW_ERR_LETTER},
        {"fwlib.dic in wwlib's place", [](qFW_InitRecord &x) { x.wwlib = x.fwlib; x.wwlibSize = x.fwlibSize; },
         qFW_ERR_WWLIB},
    };
    for (const Row &row : rows) {
        qFW_InitRecord bad = e.Record();
        bad.buffer = buffer.data();
        bad.bufferSize = size;
        row.spoil(bad);
        EXPECT_EQ(qFW_SessionStart(&bad, &h), row.code) << row.what;
    }
    r.buffer = buffer.data();
    r.bufferSize = size;
    EXPECT_EQ(qFW_SessionStart(&r, nullptr), qFW_ERR_ARGUMENT);
    ASSERT_EQ(qFW_SessionStart(&r, &h), 0);
    EXPECT_EQ(qFW_SessionEnd(nullptr), qFW_ERR_ARGUMENT);
    EXPECT_EQ(qFW_SessionEnd(h), 0);
    // An ended session refuses everything with 4.
    int32_t flag = 0;
    const std::vector<int16_t> dot = kit_test::Polyline({{10, 10}, {12, 12}});
    EXPECT_EQ(qFW_Recognize(h, dot.data(), 4, 0, 0, 0, 0, &flag, 0), qFW_ERR_NOT_STARTED);
    EXPECT_EQ(qFW_SetParam(h, qFW_PARAM_CANDNUM, 5), qFW_ERR_NOT_STARTED);
    EXPECT_EQ(qFW_SessionEnd(h), qFW_ERR_NOT_STARTED);
}

TEST(FreeStylusEngine, ParameterTable) {
    Engine zh("zh_"), en("");
    ASSERT_EQ(zh.Start(), 0);
    ASSERT_EQ(en.Start(), 0);
    static const uint16_t kCodes[] = {0x4E2D, 0};
    struct Row {
        int32_t id;
        intptr_t value;
        int general;  // code in general mode
        int english;  // code in English mode (default set)
    } rows[] = {
        {qFW_PARAM_OPENSLANT, 0, 0, 0},    {qFW_PARAM_OPENSLANT, 1, 0, 0},
        {qFW_PARAM_OPENSLANT, 2, 3, 3},    {qFW_PARAM_CANDNUM, 0, 3, 3},
        {qFW_PARAM_CANDNUM, 1, 0, 0},      {qFW_PARAM_CANDNUM, 10, 0, 0},
        {qFW_PARAM_CANDNUM, 11, 3, 3},     {qFW_PARAM_UNUSED2, -77, 0, 0},
        {qFW_PARAM_RECORANG, 0x3F00, 0, 3}, {qFW_PARAM_DISPCODE, 2, 0, 3},
        {qFW_PARAM_DISPCODE, 3, 3, 3},     {qFW_PARAM_FULLHALF, 1, 0, 3},
        {qFW_PARAM_FULLHALF, 2, 3, 3},     {qFW_PARAM_SINGLE, 1, 0, 0},
        {qFW_PARAM_SINGLE, 0, 0, 0},       {qFW_PARAM_SINGLE, -1, 3, 3},
        {qFW_PARAM_WORDMODE, 1, 3, 0},     {qFW_PARAM_WORDMODE, 4, 3, 3},
        {qFW_PARAM_REALTIME, 1, 0, 0},     {qFW_PARAM_REALTIME, 2, 3, 3},
        {qFW_PARAM_SPLITMODE, 2, 0, 0},    {qFW_PARAM_SPLITMODE, 3, 0, 0},
        {qFW_PARAM_SPLITMODE, 1, 3, 3},    {qFW_PARAM_SPLITMODE, 4, 3, 3},
        {qFW_PARAM_CODELIST, 0, 3, 3},
        {qFW_PARAM_CODELIST, reinterpret_cast<intptr_t>(kCodes), 0, 0},
        {12, 0, 3, 3},                     {-1, 0, 3, 3},
    };
    ASSERT_EQ(qFW_SetParam(en.handle(), qFW_PARAM_LANGUAGE, 1), 0);
    for (const Row &r : rows) {
        EXPECT_EQ(qFW_SetParam(zh.handle(), r.id, r.value), r.general)
            << "general, id " << r.id << " = " << r.value;
        EXPECT_EQ(qFW_SetParam(en.handle(), r.id, r.value), r.english)
            << "English, id " << r.id << " = " << r.value;
    }
    EXPECT_EQ(qFW_SetParam(nullptr, qFW_PARAM_CANDNUM, 5), qFW_ERR_ARGUMENT);
    // English mode needs a word resource: the zh_ set has none.
    EXPECT_EQ(qFW_SetParam(zh.handle(), qFW_PARAM_LANGUAGE, 1), qFW_ERR_ARGUMENT);
    EXPECT_EQ(qFW_SetParam(zh.handle(), qFW_PARAM_LANGUAGE, 2), qFW_ERR_ARGUMENT);
    // English mode fixes the range to digits and both cases; general mode returns to the
    // engine's own range.
    EXPECT_EQ(en.handle()->params.language, 1);
    EXPECT_EQ(qFW_SetParam(en.handle(), qFW_PARAM_LANGUAGE, 0), 0);
    EXPECT_EQ(en.handle()->params.range, en.handle()->defaultRange);
    EXPECT_EQ(qFW_SetParam(en.handle(), qFW_PARAM_RECORANG, 0x3), 0);
}

TEST(FreeStylusEngine, RecognizeRefusesBadCalls) {
    Engine e("zh_");
    ASSERT_EQ(e.Start(), 0);
    const std::vector<int16_t> dot = kit_test::Polyline({{10, 10}, {12, 12}});
    int32_t flag = 0;
    EXPECT_EQ(qFW_Recognize(nullptr, dot.data(), 4, 0, 0, 0, 0, &flag, 0), qFW_ERR_ARGUMENT);
    EXPECT_EQ(qFW_Recognize(e.handle(), dot.data(), 4, 0, 0, 0, 0, nullptr, 0), qFW_ERR_ARGUMENT);
    EXPECT_EQ(qFW_Recognize(e.handle(), nullptr, 4, 0, 0, 0, 0, &flag, 0), qFW_ERR_ARGUMENT);
    EXPECT_EQ(qFW_Recognize(e.handle(), dot.data(), 0, 0, 0, 0, 0, &flag, 0), qFW_ERR_ARGUMENT);
    const std::vector<int16_t> negative = kit_test::Polyline({{10, 10}, {-5, 12}});
    EXPECT_EQ(e.Recognize(negative), qFW_ERR_INK);
    const std::vector<int16_t> penUps = {-1, 0, -1, 0, -1, -1};
    EXPECT_EQ(e.Recognize(penUps), qFW_ERR_ARGUMENT);
}

// Characters side by side with gaps from wide to touching, a wandering baseline and changing
// sizes: the engine reads them and cuts them where each character's strokes begin.
TEST(FreeStylusEngine, LineIsCutAtTheCharactersGaps) {
    Engine e("zh_");
    ASSERT_EQ(e.Start({{qFW_PARAM_CANDNUM, 5}, {qFW_PARAM_SPLITMODE, qFW_SPLIT_LINE}}), 0);
    struct Row {
        const char *what;
        std::u16string text;
        std::vector<int> gaps, drift, sizes;
    } rows[] = {
        {"even gaps", u"中国人民", {30, 30, 30}, {}, {}},
        {"uneven gaps", u"我们学生", {60, 5, 25}, {}, {}},
        {"touching", u"大学生", {0, 0}, {}, {}},
        {"wandering baseline, sizes", u"中国人民", {15, 40, 10}, {0, 18, -12, 6}, {100, 80, 115, 90}},
    };
    for (const Row &r : rows) {
        const fw_test::Composed line = fw_test::Line(Chars(r.text), r.gaps, r.drift, r.sizes);
        int32_t completed = -1;
        ASSERT_EQ(e.Recognize(line.data, &completed), 0) << r.what;
        ASSERT_FALSE(e.answers.empty()) << r.what;
        EXPECT_EQ(Narrow(e.Best()), Narrow(r.text)) << r.what;
        EXPECT_EQ(e.answers[0].values, line.firstStroke) << r.what;
        EXPECT_LE(e.answers.size(), 5u) << r.what;
        // The flag counts the leading characters every candidate shares.
        size_t shared = e.answers[0].text.size();
        for (const Answer &a : e.answers) {
            size_t k = 0;
            while (k < shared && k < a.text.size() && a.text[k] == e.answers[0].text[k])
                ++k;
            shared = k;
        }
        EXPECT_EQ(completed, static_cast<int32_t>(shared)) << r.what;
    }
}

// Characters written over each other in one box: cut where a stroke lands on the ink of the
// character written so far, i.e. by where and when the strokes start.
TEST(FreeStylusEngine, OverlapIsCutByPlaceAndTime) {
    Engine e("zh_");
    ASSERT_EQ(e.Start({{qFW_PARAM_CANDNUM, 5}, {qFW_PARAM_SPLITMODE, qFW_SPLIT_OVERLAP}}), 0);
    struct Row {
        std::u16string text;
        std::vector<int> offsets;
    } rows[] = {{u"中国", {0, 4}}, {u"人民", {0, -3}}, {u"我们", {0, 0}}};
    for (const Row &r : rows) {
        const fw_test::Composed box = fw_test::Overlap(Chars(r.text), r.offsets);
        ASSERT_EQ(e.Recognize(box.data), 0) << Narrow(r.text);
        ASSERT_FALSE(e.answers.empty());
        EXPECT_EQ(Narrow(e.Best()), Narrow(r.text));
        EXPECT_EQ(e.answers[0].values, box.firstStroke) << Narrow(r.text);
    }
    // The same writing read as a line is something else: the split mode is what cuts.
    ASSERT_EQ(qFW_SetParam(e.handle(), qFW_PARAM_SPLITMODE, qFW_SPLIT_LINE), 0);
    const fw_test::Composed box = fw_test::Overlap(Chars(u"中国"));
    ASSERT_EQ(e.Recognize(box.data), 0);
    EXPECT_NE(Narrow(e.Best()), Narrow(u"中国"));
}

TEST(FreeStylusEngine, SingleModeReadsOneCharacter) {
    Engine e("zh_");
    ASSERT_EQ(e.Start({{qFW_PARAM_CANDNUM, 10}, {qFW_PARAM_SINGLE, 1}}), 0);
    const fw_test::Composed one = fw_test::Line(Chars(u"国"), {});
    ASSERT_EQ(e.Recognize(one.data), 0);
    ASSERT_FALSE(e.answers.empty());
    EXPECT_EQ(Narrow(e.Best()), Narrow(u"国"));
    for (const Answer &a : e.answers)
        EXPECT_EQ(a.text.size(), 1u);
    // Ten candidates reach the result function in one call of at most ten entries.
    for (int n : e.callSizes)
        EXPECT_LE(n, qFW_ENTRIES_PER_CALL);
}

// A writing that grows stroke by stroke in real-time mode ends with the answers of one call, and
// the last stroke asks the character engine only about the segments that hold it.
TEST(FreeStylusEngine, RealtimeGrowthEndsWithTheOneCallAnswer) {
    for (int32_t split : {qFW_SPLIT_LINE, qFW_SPLIT_OVERLAP}) {
        const fw_test::Composed w = split == qFW_SPLIT_LINE
                                        ? fw_test::Line(Chars(u"中国人民"), {20, 35, 10})
                                        : fw_test::Overlap(Chars(u"人民"), {0, 3});
        Engine once("zh_"), grown("zh_");
        ASSERT_EQ(once.Start(), 0);
        ASSERT_EQ(grown.Start(), 0);
        for (Engine *e : {&once, &grown}) {
            ASSERT_EQ(qFW_SetParam(e->handle(), qFW_PARAM_CANDNUM, 5), 0);
            ASSERT_EQ(qFW_SetParam(e->handle(), qFW_PARAM_SPLITMODE, split), 0);
        }
        ASSERT_EQ(qFW_SetParam(grown.handle(), qFW_PARAM_REALTIME, 1), 0);
        ASSERT_EQ(once.Recognize(w.data), 0);
        const int fullCalls = once.handle()->engineCalls;
        // Feed the writing up to each stroke's end, without the writing's end, as the local
        // engine hands on a growing writing.
        int lastCalls = 0;
        for (size_t i = 0; i + 1 < w.data.size(); i += 2) {
            if (!hwr_point_ends_stroke(w.data[i], w.data[i + 1]))
                continue;
            std::vector<int16_t> part(w.data.begin(), w.data.begin() + i + 2);
            ASSERT_EQ(grown.Recognize(part), 0);
            lastCalls = grown.handle()->engineCalls;
        }
        ASSERT_EQ(grown.Recognize(w.data), 0);
        ASSERT_EQ(grown.answers.size(), once.answers.size()) << split;
        for (size_t k = 0; k < once.answers.size(); ++k) {
            EXPECT_EQ(Narrow(grown.answers[k].text), Narrow(once.answers[k].text)) << split;
            EXPECT_EQ(grown.answers[k].values, once.answers[k].values) << split;
        }
        EXPECT_EQ(grown.handle()->engineCalls, 0) << "the closing call reuses every answer";
        EXPECT_LT(lastCalls * 2, fullCalls) << "the last stroke redid the work before it";
        std::printf("split %d: %d character-engine calls in one call, %d for the last stroke\n",
                    split, fullCalls, lastCalls);
    }
}

TEST(FreeStylusEngine, EnglishWordsAndWordModes) {
    Engine e("");
    ASSERT_EQ(e.Start({{qFW_PARAM_CANDNUM, 5}, {qFW_PARAM_LANGUAGE, 1}}), 0);
    const std::vector<int16_t> house = [] {
        const fw_test::CharStrokes s = fw_test::ReadCharacter(kInk + "/en-house.raw");
        std::vector<int16_t> out;
        for (const auto &stroke : s) {
            for (const fw_test::InkPoint &p : stroke)
                out.insert(out.end(), {static_cast<int16_t>(p.x), static_cast<int16_t>(p.y)});
            out.insert(out.end(), {HWR_MARK_X, HWR_STROKE_END_Y});
        }
        out.insert(out.end(), {HWR_MARK_X, HWR_WRITING_END_Y});
        return out;
    }();
    struct Row {
        int32_t mode;
        const char16_t *best;
    } rows[] = {{0, u"house"}, {1, u"HOUSE"}, {2, u"house"}, {3, u"House"}};
    for (const Row &r : rows) {
        ASSERT_EQ(qFW_SetParam(e.handle(), qFW_PARAM_WORDMODE, r.mode), 0);
        ASSERT_EQ(e.Recognize(house), 0);
        ASSERT_FALSE(e.answers.empty());
        EXPECT_EQ(Narrow(e.Best()), Narrow(r.best)) << "word mode " << r.mode;
        // One value per letter, never decreasing: the stroke each letter starts in.
        ASSERT_EQ(e.answers[0].values.size(), e.answers[0].text.size());
        EXPECT_TRUE(std::is_sorted(e.answers[0].values.begin(), e.answers[0].values.end()));
    }
}

}  // namespace
