// A Language in config.ini that is not a row of the language table (a hand-edited file) counts as
// the default, Mandarin, everywhere the index is read: the settings the controller starts with,
// the session parameters and the tips' language name.
#include <climits>

#include "ControllerFixture.h"
#include "shell/CShowTipsDlg.h"
#include "speech/SpeechRec.h"

namespace {

constexpr char kMandarin[] =
    "language = zh_cn, accent = mandarin, result_type = plain, result_encoding = gb2312, ptt = 1";

TEST_F(ControllerTest, LanguageOutsideTheTableStartsAsMandarin) {
    struct Row {
        const char *name;
        const char *ini;  // the [Setting] lines; null: no file at all
        int language;
        const char *params;
        const char *languageName;
    } rows[] = {
        {"far past the table (wraps to 1215752191)", "Language=99999999999\r\n", 0, kMandarin,
         "普通话"},
        {"one past the table", "Language=14\r\n", 0, kMandarin, "普通话"},
        {"negative", "Language=-1\r\n", 0, kMandarin, "普通话"},
        {"the lowest int", "Language=-2147483648\r\n", 0, kMandarin, "普通话"},
        {"the last row", "Language=13\r\n", 13,
         "language = zh_cn, accent = changshanese, result_type = plain, "
         "result_encoding = gb2312, ptt = 1",
         "长沙话"},
        {"English", "Language=1\r\n", 1,
         "language = en_us, accent = mandarin, result_type = plain, result_encoding = gb2312, "
         "ptt = 1",
         "英语"},
        {"the first row", "Language=0\r\n", 0, kMandarin, "普通话"},
        {"not a number", "Language=abc\r\n", 0, kMandarin, "普通话"},
        {"no Language key", "ShowFlag=1\r\n", 0, kMandarin, "普通话"},
        {"no file", nullptr, 0, kMandarin, "普通话"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        dlg_.reset();
        MSPLogout();
        fs::remove(dir_ / "config" / "config.ini");
        if (row.ini)
            WriteSettings(row.ini);
        g_settings.Language = 7;  // whatever was there before
        Start();
        EXPECT_EQ(g_settings.Language, row.language);
        EXPECT_TRUE(dlg_->m_ready);

        // The program's own session parameters and language name.
        BuildSessionParams();
        EXPECT_EQ(g_sessionParams, row.params);
        EXPECT_EQ(WideToUtf8(g_languageName), row.languageName);

        // The tips built from them.
        bool centred = false;
        g_statusText.clear();
        g_tipMode = 0;
        EXPECT_EQ(CShowTipsDlg::ComposeText(&centred).toStdString(),
                  std::string("打字[") + row.languageName + "]:");
        g_statusText = u"start listen failed 10115";
        g_tipMode = -1;
        EXPECT_EQ(CShowTipsDlg::ComposeText(&centred).toStdString(),
                  std::string(row.languageName) + "start listen failed 10115");
    }
}

// The settings in memory are checked as well as the file: the parameters never take a row from
// outside the table.
TEST(SessionParams, LanguageOutsideTheTableInMemoryGivesMandarin) {
    for (int language : {14, -1, 1215752191, INT_MIN, INT_MAX}) {
        g_settings = AppSettings{};
        g_settings.Language = language;
        g_settings.AutoModify = 1;
        BuildSessionParams();
        EXPECT_EQ(g_sessionParams,
                  "language = zh_cn, accent = mandarin, result_type = json, "
                  "result_encoding = UTF-8, ptt = 1, dwa = wpgs, vad_eos=200")
            << language;
        EXPECT_EQ(g_languageName, u"普通话") << language;
    }
    g_settings = AppSettings{};
}

}  // namespace
