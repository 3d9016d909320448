// The first look at a command-mode utterance: the user's words, with the punctuation and case
// rules, and the built-in "新建文档".
#include "commands/LocalCommands.h"

#include <gtest/gtest.h>

#include <memory>

#include "CodePage.h"
#include "commands/CustomCommands.h"
#include "platform/open/RecordingOpener.h"

namespace {

using Addresses = std::vector<std::string>;

class LocalCommands : public testing::Test {
  protected:
    LocalCommands() {
        previous_ = SetOpener(opener_);
        g_customCommands = {
            {"打开音乐", {{"文件夹", 1, "/home/u/音乐"}, {"网址", 0, "http://music.example/"}}},
            {"QQ", {{"文件", 2, "/opt/qq"}}},
            {"Qq", {{"文件", 2, "/opt/Qq"}}},
            {"Open Mail", {{"网址", 0, "https://mail.example/"}}},
            {"打开音乐", {{"网址", 0, "http://second.example/"}}},
            {"空命令", {}},
            {"Ωmega", {{"网址", 0, "http://omega.example/"}}},
        };
    }
    ~LocalCommands() override {
        SetOpener(previous_);
        g_customCommands.clear();
    }
    // The recogniser's text is GB2312.
    bool Match(const std::string &utf8) { return MatchLocalCommand(Utf8ToAnsi(utf8)); }

    std::shared_ptr<RecordingOpener> opener_ = std::make_shared<RecordingOpener>();
    std::shared_ptr<Opener> previous_;
};

struct MatchCase {
    const char *said;
    Addresses opened;  // empty with matched false: no command
    bool matched;
};

class SaidText : public LocalCommands, public testing::WithParamInterface<MatchCase> {};

TEST_P(SaidText, MatchesByThePunctuationAndCaseRules) {
    EXPECT_EQ(Match(GetParam().said), GetParam().matched) << GetParam().said;
    EXPECT_EQ(opener_->Opened(), GetParam().opened) << GetParam().said;
    EXPECT_EQ(opener_->WordProcessorStarts(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SaidText,
    testing::Values(
        // The first command of a word wins; its targets open in list order.
        MatchCase{"打开音乐", {"/home/u/音乐", "http://music.example/"}, true},
        MatchCase{"打开音乐。", {"/home/u/音乐", "http://music.example/"}, true},
        MatchCase{"打开音乐！", {"/home/u/音乐", "http://music.example/"}, true},
        MatchCase{"打,开.音?乐!", {"/home/u/音乐", "http://music.example/"}, true},
        MatchCase{"，打开音乐？？", {"/home/u/音乐", "http://music.example/"}, true},
        MatchCase{"打开音乐、", {}, false},  // not one of the eight marks
        MatchCase{"打开 音乐", {}, false},
        // The English recogniser ends its text with a blank for the next one.
        MatchCase{"open mail. ", {"https://mail.example/"}, true},
        MatchCase{" QQ\t", {"/opt/qq"}, true}, MatchCase{"QQ", {"/opt/qq"}, true},
        MatchCase{"qq", {"/opt/qq"}, true},
        MatchCase{"Qq", {"/opt/Qq"}, true},  // only the word of the same mixed case
        MatchCase{"qQ", {}, false}, MatchCase{"open mail", {"https://mail.example/"}, true},
        MatchCase{"OPEN MAIL", {"https://mail.example/"}, true},
        MatchCase{"Open mail", {}, false},  // the text is not case-converted
        MatchCase{"空命令", {}, true},      // a command without targets still counts
        MatchCase{"", {}, false}, MatchCase{"。", {}, false}));

TEST_F(LocalCommands, NewDocumentStartsTheWordProcessor) {
    EXPECT_TRUE(Match("新建文档"));
    EXPECT_TRUE(Match("新建文档。"));
    EXPECT_EQ(opener_->WordProcessorStarts(), 2);
    EXPECT_TRUE(opener_->Opened().empty());
}

TEST_F(LocalCommands, CustomWordNewDocumentTakesPrecedence) {
    g_customCommands.push_back({"新建文档", {{"文件", 2, "/home/u/模板.odt"}}});
    EXPECT_TRUE(Match("新建文档"));
    EXPECT_EQ(opener_->Opened(), Addresses{"/home/u/模板.odt"});
    EXPECT_EQ(opener_->WordProcessorStarts(), 0);
}

TEST_F(LocalCommands, CaseOfLettersOutsideAsciiFollowsTheWord) {
    // Greek is in code page 936, so the recogniser can write it.
    EXPECT_TRUE(Match("ωmega"));
    EXPECT_TRUE(Match("ΩMEGA"));
    EXPECT_FALSE(Match("ωMEGA"));
    EXPECT_EQ(opener_->Opened(), (Addresses{"http://omega.example/", "http://omega.example/"}));
}

TEST(FindPunctuation, FindsTheMarksInTheirOrder) {
    EXPECT_EQ(FindPunctuation(u"a!b,c"), u',') << "',' is looked for before '!'";
    EXPECT_EQ(FindPunctuation(u"你好。"), u'。');
    EXPECT_EQ(FindPunctuation(u"？!"), u'!');
    EXPECT_EQ(FindPunctuation(u"你好"), std::nullopt);
    EXPECT_EQ(FindPunctuation(u""), std::nullopt);
}

}  // namespace
