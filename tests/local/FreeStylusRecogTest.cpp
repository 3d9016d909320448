// HwrRecogFreeStylus driven directly, over the shipped resource sets or copies of them in a
// temporary folder: InitEngine's failures and log lines, SetConfig's two branches and every
// parameter as the engine receives it, Recog's codes, and the result items.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ComposedInk.h"
#include "ConfigAssistant.h"
#include "FwSession.h"
#include "HwrLocalEngine.h"
#include "HwrRecogFreeStylus.h"
#include "KitTestSupport.h"
#include "LibraryContext.h"
#include "PluginResults.h"

using namespace hwrlocal;

namespace {

const std::string kData = QV_SHIPPED_DATA_DIR;
const std::string kInk = QV_FW_INK_DIR;

qvcommon::ConfigAssistant Config(const std::string &text) {
    qvcommon::ConfigAssistant c;
    EXPECT_TRUE(c.ParseConfig(text)) << text;
    return c;
}

std::string Tagged(const char *op, const std::string &line) {
    return std::string("[vra_hwr_local][HwrRecogFreeStylus::") + op + "]" + line;
}

class FreeStylusRecog : public testing::Test {
  protected:
    void SetUp() override { UseData(kData); }
    void TearDown() override { UseData(kData); }
    static void UseData(const std::string &dir) {
        qvcommon::LibraryContext::Instance().SetDataPath(dir);
        qvcommon::LibraryContext::Instance().SetFileFlag("none");
    }
    // A resource set "xx_" in the temporary folder: the letter.conf text and copies of the
    // dictionaries of the shipped set `from` (minus `leaveOut`).
    void MakeSet(const std::string &conf, const std::string &from,
                 const std::string &leaveOut = "") {
        dir_.Write("xx_letter.conf", conf);
        for (const char *name : {"fwlib.dic", "letter.dic", "wwlib.dic"}) {
            if (leaveOut != name)
                dir_.Write(std::string("xx_") + name, kit_test::ReadFile(kData + from + name));
            else
                std::remove(dir_.File(std::string("xx_") + name).c_str());
        }
        UseData(dir_.Path() + "/");
    }
    kit_test::SysSession sys;
    kit_test::TempDir dir_;
};

TEST_F(FreeStylusRecog, MissingDictionaryFailsTheStartAndReleasesTheRest) {
    for (const char *missing : {"fwlib.dic", "letter.dic", "wwlib.dic"}) {
        MakeSet("language: chinese\n", "zh_", missing);
        sys.ClearLog();
        HwrRecogFreeStylus rec;
        EXPECT_EQ(rec.InitEngine("", "xx_", false), HWR_ERR_RESOURCE_MISSING) << missing;
        EXPECT_TRUE(sys.Logged(Tagged("InitEngine", " " + dir_.Path() + "/xx_" + missing +
                                                        " missing")))
            << missing;
        EXPECT_EQ(rec.Handle(), nullptr);
        EXPECT_TRUE(rec.acquired().empty()) << missing;
    }
    HwrRecogFreeStylus rec;
    EXPECT_EQ(rec.InitEngine("", "nosuch_", false), HWR_ERR_RESOURCE_MISSING);
}

TEST_F(FreeStylusRecog, RefusedResourceFailsTheSessionStart) {
    MakeSet("language: chinese\n", "zh_");
    std::string fw = kit_test::ReadFile(kData + "zh_fwlib.dic");
    fw.resize(fw.size() / 2);
    dir_.Write("xx_fwlib.dic", fw);
    HwrRecogFreeStylus rec;
    EXPECT_EQ(rec.InitEngine("", "xx_", false), HWR_ERR_ENGINE_SESSION);
    EXPECT_TRUE(sys.Logged(Tagged("InitEngine", " Failed to start engine session(5)!")));
    EXPECT_EQ(rec.Handle(), nullptr);
    EXPECT_TRUE(rec.acquired().empty());
    EXPECT_TRUE(sys.Logged(Tagged("InitEngine", "Enter")));
    EXPECT_TRUE(sys.Logged(Tagged("InitEngine", "Leave")));
}

TEST_F(FreeStylusRecog, RealtimeOfTheSessionReachesTheEngine) {
    for (bool realtime : {false, true}) {
        HwrRecogFreeStylus rec;
        ASSERT_EQ(rec.InitEngine("", "zh_", realtime), 0);
        EXPECT_EQ(rec.Handle()->params.realtime, realtime ? 1 : 0);
        EXPECT_EQ(rec.Handle()->params.single, 0);
        EXPECT_EQ(rec.UninitEngine(), 0);
        EXPECT_EQ(rec.Handle(), nullptr);
    }
}

// SetConfig by the resource's language: what each call's configuration sets in the engine, and
// the failures with the line that names the refused parameter.
TEST_F(FreeStylusRecog, SetConfigBranchesAndParameters) {
    struct Row {
        const char *language;  // letter.conf's
        const char *config;
        int code;
        const char *logged;  // the SetConfig line, if any
        // The engine's parameters after the call (-1: not checked).
        int language_, wordMode, width, display, openSlant, candidates, split;
        uint32_t range;
    } rows[] = {
        {"chinese", "candnum=5", 0, nullptr, 0, -1, 1, 0, 0, 5, 2, 0x1F | 0x3F00},
        {"chinese", "candnum=7,fullhalf=full,dispcode=totraditional,openslant=yes,splitmode=overlap,recogrange=gb",
         0, nullptr, 0, -1, 0, 2, 1, 7, 3, 0x3F00},
        // Values that are not exactly a known word set nothing: the last call's stay.
        {"chinese", "candnum=3,fullhalf=Half,dispcode=toSimplified,splitmode=single", 0, nullptr,
         0, -1, 0, 2, 0, 3, 3, 0x1F | 0x3F00},
        {"chinese", "candnum=3,splitmode=Line", 0, nullptr, 0, -1, 0, 2, 0, 3, 3, 0x1F | 0x3F00},
        {"chinese", "candnum=3,splitmode=line,recogrange=number", 0, nullptr, 0, -1, 0, 2, 0, 3, 2, 0x1},
        {"chinese", "", 22, " Set param [qFW_PARAM_CANDNUM=0] failed with (3).", 0, -1, -1, -1, -1,
         -1, -1, 0},
        {"chinese", "candnum=11", 22, " Set param [qFW_PARAM_CANDNUM=11] failed with (3).", 0, -1,
         -1, -1, -1, -1, -1, 0},
        {"chinese", "candnum=4,recogrange=hangul", 22, nullptr, 0, -1, -1, -1, -1, -1, -1, 0},
        // English: word modes, no width or display code, the range fixed.
        {"english", "candnum=2,wordmode=capital,fullhalf=full,dispcode=tosimplified", 0, nullptr,
         1, 1, 1, 0, 0, 2, 2, 0x7},
        {"english", "candnum=2,wordmode=Initial", 0, nullptr, 1, 1, 1, 0, 0, 2, 2, 0x7},
        {"english", "candnum=2,wordmode=initial,splitmode=overlap", 0, nullptr, 1, 3, 1, 0, 0, 2, 3, 0x7},
        {"english", "candnum=2,recogrange=gb", 22, nullptr, 1, -1, -1, -1, -1, -1, -1, 0},
        {"english", "candnum=2,recogrange=upper", 0, nullptr, 1, 3, 1, 0, 0, 2, 3, 0x7},
        // "English" is not "english": the general branch, and it reads the display code.
        {"English", "candnum=2,dispcode=tosimplified,wordmode=capital", 0, nullptr, 0, 0, 1, 1,
         0, 2, 2, 0x1F},
    };
    std::string language;
    std::unique_ptr<HwrRecogFreeStylus> rec;
    for (const Row &r : rows) {
        if (language != r.language) {
            language = r.language;
            rec.reset();
            MakeSet(std::string("language: ") + r.language + "\n" +
                        (language == "chinese" ? "recogRange: gb\n" : ""),
                    language == "chinese" ? "zh_" : "");
            rec = std::make_unique<HwrRecogFreeStylus>();
            ASSERT_EQ(rec->InitEngine("", "xx_", false), 0) << r.language;
        }
        sys.ClearLog();
        EXPECT_EQ(rec->SetConfig(Config(r.config)), r.code) << r.language << ": " << r.config;
        if (r.logged) {
            EXPECT_TRUE(sys.Logged(Tagged("SetConfig", r.logged))) << r.config;
        }
        if (r.code != 0)
            continue;
        const fweng::FwParams &p = rec->Handle()->params;
        EXPECT_EQ(p.language, r.language_) << r.language << ": " << r.config;
        if (r.wordMode >= 0) {
            EXPECT_EQ(p.wordMode, r.wordMode) << r.config;
        }
        EXPECT_EQ(p.width, r.width) << r.config;
        EXPECT_EQ(p.display, r.display) << r.config;
        EXPECT_EQ(p.openSlant, r.openSlant) << r.config;
        EXPECT_EQ(p.candidates, r.candidates) << r.config;
        EXPECT_EQ(p.split, r.split) << r.config;
        if (p.language == 0) {
            EXPECT_EQ(p.range, r.range) << r.config;
        }
    }
}

TEST_F(FreeStylusRecog, RecogReadsALineAndFillsTheItems) {
    HwrRecogFreeStylus rec;
    ASSERT_EQ(rec.InitEngine("", "zh_", false), 0);
    std::vector<fw_test::CharStrokes> chars;
    for (char16_t c : std::u16string(u"中国人民"))
        chars.push_back(fw_test::Character(kInk, c));
    const fw_test::Composed line = fw_test::Line(chars, {25, 30, 20});
    HwrRecogResult result{};
    ASSERT_EQ(rec.Recog(line.data.data(), static_cast<uint32_t>(line.data.size() * 2),
                        Config("candnum=4,splitmode=line"), &result),
              0);
    ASSERT_GE(result.count, 1u);
    EXPECT_LE(result.count, 4u);
    EXPECT_STREQ(result.items[0].text, "中国人民");
    ASSERT_EQ(result.items[0].value_count, 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(result.items[0].values[i], line.firstStroke[i]);
    EXPECT_TRUE(sys.LogContains(Tagged("Recog", " ********Is Rule Completed: <")));
    EXPECT_TRUE(sys.Logged(Tagged("qFW_Result", "Enter")));
    qvcommon::FreeRecogResult(&result);
    // The next call starts from an empty list: the items are of that call alone.
    ASSERT_EQ(rec.Recog(line.data.data(), static_cast<uint32_t>(line.data.size() * 2),
                        Config("candnum=1"), &result),
              0);
    EXPECT_EQ(result.count, 1u);
    EXPECT_EQ(rec.results().size(), 1u);
    qvcommon::FreeRecogResult(&result);
    EXPECT_EQ(rec.UninitEngine(), 0);
    EXPECT_TRUE(rec.results().empty());
}

TEST_F(FreeStylusRecog, RecogFailures) {
    HwrRecogFreeStylus rec;
    ASSERT_EQ(rec.InitEngine("", "zh_", false), 0);
    const std::vector<int16_t> stroke = kit_test::Polyline({{10, 10}, {60, 12}, {90, 40}});
    HwrRecogResult result{reinterpret_cast<HwrRecogResultItem *>(8), 3};
    // A refused parameter: 22 and an empty record.
    EXPECT_EQ(rec.Recog(stroke.data(), static_cast<uint32_t>(stroke.size() * 2), Config("candnum=11"),
                        &result),
              HWR_ERR_NOT_SUPPORTED);
    EXPECT_EQ(result.items, nullptr);
    EXPECT_EQ(result.count, 0u);
    // The engine refuses a point no writing has: 304 after the flag line.
    sys.ClearLog();
    const std::vector<int16_t> negative = kit_test::Polyline({{10, 10}, {-60, 12}});
    EXPECT_EQ(rec.Recog(negative.data(), static_cast<uint32_t>(negative.size() * 2),
                        Config("candnum=3"), &result),
              HWR_ERR_ENGINE);
    EXPECT_TRUE(sys.Logged(Tagged("Recog", " ********Is Rule Completed: <0>.")));
    EXPECT_TRUE(sys.Logged(Tagged("Recog", " Multi Recog failed.")));
    // Six bytes are one point: the engine reads (10, 10) alone, not the marker after it.
    EXPECT_EQ(rec.Recog(stroke.data(), 6, Config("candnum=3"), &result), 0);
    EXPECT_EQ(rec.Handle()->ink.pointCount, 1);
    EXPECT_EQ(rec.Handle()->ink.strokeCount, 1);
    qvcommon::FreeRecogResult(&result);
}

TEST_F(FreeStylusRecog, NoResultIsAnEmptySuccess) {
    // A range whose characters the dictionary has none of: every segment is read as nothing.
    MakeSet("language: chinese\nrecogRange: hkscs\n", "zh_");
    HwrRecogFreeStylus rec;
    ASSERT_EQ(rec.InitEngine("", "xx_", false), 0);
    const fw_test::Composed one = fw_test::Line({fw_test::Character(kInk, u'中')}, {});
    sys.ClearLog();
    HwrRecogResult result{reinterpret_cast<HwrRecogResultItem *>(8), 3};
    EXPECT_EQ(rec.Recog(one.data.data(), static_cast<uint32_t>(one.data.size() * 2),
                        Config("candnum=5,recogrange=hkscs"), &result),
              0);
    EXPECT_EQ(result.items, nullptr);
    EXPECT_EQ(result.count, 0u);
    EXPECT_TRUE(sys.Logged(Tagged("Recog", " resultCount 0.")));
}

// The local engine hands the growing writing of a real-time session on every call; the last
// call, with the writing's end, gives what one call on the whole writing gives.
TEST_F(FreeStylusRecog, RealtimeSessionOfTheLocalEngine) {
    std::vector<fw_test::CharStrokes> chars;
    for (char16_t c : std::u16string(u"我们学生"))
        chars.push_back(fw_test::Character(kInk, c));
    const fw_test::Composed line = fw_test::Line(chars, {30, 10, 40});
    const qvcommon::ConfigAssistant call = Config("candnum=5,splitmode=line");
    auto texts = [](const HwrRecogResult &r) {
        std::vector<std::string> out;
        for (uint32_t i = 0; i < r.count; ++i)
            out.push_back(r.items[i].text);
        return out;
    };
    HwrLocalEngine once;
    ASSERT_EQ(once.StartSession(Config("capkey=hwr.local.freestylus,resPrefix=zh_")), 0);
    HwrRecogResult whole{};
    ASSERT_EQ(once.Recog(line.data.data(), static_cast<uint32_t>(line.data.size() * 2), call, &whole),
              0);
    HwrLocalEngine grown;
    ASSERT_EQ(grown.StartSession(Config("capkey=hwr.local.freestylus,resPrefix=zh_,realtime=yes")), 0);
    size_t from = 0;
    HwrRecogResult last{};
    for (size_t i = 0; i + 1 < line.data.size(); i += 2) {
        const bool strokeEnd = hwr_point_ends_stroke(line.data[i], line.data[i + 1]);
        const bool end = hwr_point_ends_writing(line.data[i], line.data[i + 1]);
        if (!strokeEnd && !end)
            continue;
        qvcommon::FreeRecogResult(&last);
        ASSERT_EQ(grown.Recog(line.data.data() + from, static_cast<uint32_t>((i + 2 - from) * 2),
                              call, &last),
                  0);
        from = i + 2;
    }
    EXPECT_EQ(texts(last), texts(whole));
    EXPECT_EQ(texts(whole).at(0), "我们学生");
    qvcommon::FreeRecogResult(&last);
    qvcommon::FreeRecogResult(&whole);
    EXPECT_EQ(once.StopSession(), 0);
    EXPECT_EQ(grown.StopSession(), 0);
}

// Through the recogniser, whose SetConfig sets every parameter again on each call, a real-time
// writing keeps the character engine's answers of its earlier strokes: the call that adds the
// last stroke asks about the segments that hold it, not the whole line again.
TEST_F(FreeStylusRecog, RealtimeCallsKeepTheAnswersOfEarlierStrokes) {
    std::vector<fw_test::CharStrokes> chars;
    for (char16_t c : std::u16string(u"中国人民大"))
        chars.push_back(fw_test::Character(kInk, c));
    const fw_test::Composed line = fw_test::Line(chars, {25, 10, 40, 20});
    const qvcommon::ConfigAssistant call = Config("candnum=5,splitmode=line,openslant=no");
    HwrRecogFreeStylus once;
    ASSERT_EQ(once.InitEngine("", "zh_", false), 0);
    HwrRecogResult result{};
    ASSERT_EQ(once.Recog(line.data.data(), static_cast<uint32_t>(line.data.size() * 2), call,
                         &result),
              0);
    qvcommon::FreeRecogResult(&result);
    const int32_t wholeCalls = once.Handle()->engineCalls;
    HwrRecogFreeStylus grown;
    ASSERT_EQ(grown.InitEngine("", "zh_", true), 0);
    for (size_t i = 0; i + 1 < line.data.size(); i += 2) {
        if (!hwr_point_ends_stroke(line.data[i], line.data[i + 1]))
            continue;
        ASSERT_EQ(grown.Recog(line.data.data(), static_cast<uint32_t>((i + 2) * 2), call, &result),
                  0);
        qvcommon::FreeRecogResult(&result);
    }
    EXPECT_LT(grown.Handle()->engineCalls * 2, wholeCalls)
        << "the last stroke redid the work of the strokes before it";
    // A parameter the character engine reads that changes value still drops the kept answers.
    ASSERT_EQ(grown.Recog(line.data.data(), static_cast<uint32_t>(line.data.size() * 2),
                          Config("candnum=5,splitmode=line,openslant=yes"), &result),
              0);
    qvcommon::FreeRecogResult(&result);
    EXPECT_GE(grown.Handle()->engineCalls, wholeCalls);
}

}  // namespace
