// The settings store and the settings dialog.
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>

#include "ControllerFixture.h"
#include "shell/CSettingDlg.h"

namespace {

using Calls = std::vector<std::string>;

// The whole file as bytes, CRLF line ends included, so tests can compare it exactly.
std::string Ini(const fs::path &dir) {
    return ReadFile(dir / "config" / "config.ini");
}

// The seven settings in the order SaveSettings takes them and the file holds them.
std::vector<int> Seven(const AppSettings &s) {
    return {s.AutoUpdateType, s.AutoRun,        s.ClosePromp, s.ShowFlag,
            s.Language,       s.LongPressModel, s.AutoModify};
}

// Every preset 9 is overwritten, so the values come from LoadSettings itself: without a file it
// returns 1, the update choice and ShowFlag are 1, and the rest are 0.
TEST_F(ControllerTest, MissingFileGivesTheDefaults) {
    AppSettings s;
    s.AutoUpdateType = s.ShowFlag = s.Language = 9;
    EXPECT_EQ(LoadSettings(&s), 1);
    EXPECT_EQ(Seven(s), (std::vector<int>{1, 0, 0, 1, 0, 0, 0}));
}

TEST_F(ControllerTest, SaveWritesAllSevenInOrderAndLoadReadsThemBack) {
    // The arguments follow the order of Seven, so 13 is Language; the file gets a [Setting]
    // section with one key per line and CRLF ends.
    EXPECT_EQ(SaveSettings(2, 1, 1, 0, 13, 1, 1), 1);
    EXPECT_EQ(Ini(dir_),
              "[Setting]\r\nAutoUpdateType=2\r\nAutoRun=1\r\nClosePromp=1\r\nShowFlag=0\r\n"
              "Language=13\r\nLongPressModel=1\r\nAutoModify=1\r\n");
    // The path depends on the program file, not on the current directory.
    fs::current_path(fs::temp_directory_path());
    // Loading after the working directory changed still finds the file, which GetSettingsPath
    // places under dir_/config.
    AppSettings s;
    LoadSettings(&s);
    EXPECT_EQ(Seven(s), (std::vector<int>{2, 1, 1, 0, 13, 1, 1}));
    EXPECT_EQ(GetSettingsPath(), dir_.string() + "/config/config.ini");
}

TEST_F(ControllerTest, ValuesReadAsThePrivateProfileReaderGivesThem) {
    // Each value is read as a leading integer: '3abc' gives 3, 'yes' gives 0 and '0x2' gives 2.
    WriteSettings("Language=3abc\r\nShowFlag=\r\nAutoRun=yes\r\nAutoUpdateType=0x2\r\n");
    AppSettings s;
    LoadSettings(&s);
    EXPECT_EQ(s.Language, 3);
    EXPECT_EQ(s.ShowFlag, 1) << "an empty value reads as the default";
    EXPECT_EQ(s.AutoRun, 0);
    EXPECT_EQ(s.AutoUpdateType, 2);
}

TEST_F(ControllerTest, WithoutAConfigDirectoryNothingIsStored) {
    // With the config directory gone the save stores nothing, so loading gives the defaults,
    // Language 0 and update choice 1, not the saved 5 and 0.
    fs::remove_all(dir_ / "config");
    SaveSettings(0, 1, 1, 0, 5, 1, 1);
    AppSettings s;
    LoadSettings(&s);
    EXPECT_EQ(s.Language, 0);
    EXPECT_EQ(s.AutoUpdateType, 1);
}

TEST_F(ControllerTest, SavingKeepsWhatElseTheFileHolds) {
    // The comment line, the other section and their order must survive; only Language changes,
    // from 4 to 2, where it stands.
    std::ofstream(dir_ / "config" / "config.ini", std::ios::binary)
        << "; user notes\r\n[Other]\r\nx=1\r\n[Setting]\r\nLanguage=4\r\n";
    SaveSettings(1, 0, 0, 1, 2, 0, 0);
    std::string ini = Ini(dir_);
    EXPECT_EQ(ini.find("; user notes\r\n[Other]\r\nx=1\r\n[Setting]\r\nLanguage=2\r\n"), 0u) << ini;
}

TEST_F(ControllerTest, ApplyAutoRunWritesAndEmptiesTheEntry) {
    std::u16string error;
    const fs::path entry = dir_ / "home" / "autostart" / "Zelvo.desktop";
    // Enabling writes the program path, quoted, as the entry's Exec line.
    ASSERT_TRUE(ApplyAutoRun(&error, true));
    EXPECT_NE(ReadFile(entry).find("Exec=\"" + GetModuleFileName() + "\"\n"), std::string::npos);
    ASSERT_TRUE(ApplyAutoRun(&error, false));
    EXPECT_TRUE(fs::exists(entry)) << "disabling keeps the entry, empty";
    EXPECT_NE(ReadFile(entry).find("Exec=\nHidden=true\n"), std::string::npos);
}

// Starts the controller, opens the settings dialog with the ID_SETTINGS command and clears the
// record of handled messages, so each test sees only its own.
class SettingDialog : public ControllerTest {
  protected:
    void SetUp() override {
        ControllerTest::SetUp();
        Start();
        dlg_->SendMessage(WM_COMMAND, ID_SETTINGS);
        box_ = dlg_->m_pSettingDlg;
        ASSERT_NE(box_, nullptr);
        ASSERT_TRUE(box_->isVisible());
        dlg_->handled.clear();
    }
    // The item is cast without a check; every id clicked in these tests is a button, as the
    // captions test confirms.
    void Click(int id) { static_cast<QAbstractButton *>(box_->GetDlgItem(id))->click(); }
    bool Checked(int id) { return box_->IsDlgButtonChecked(id) != 0; }
    CSettingDlg *box_ = nullptr;
};

TEST_F(SettingDialog, HasItsControlsAndCaptions) {
    EXPECT_EQ(box_->windowTitle().toStdString(), "软件设置");
    // 1008 to 1010 form the update group, 1011 to 1015 each hold one on/off setting, and 1 and 2
    // are OK and Cancel.
    const std::pair<int, const char *> captions[] = {{1008, "有更新时自动安装"},
                                                     {1009, "有更新时不安装，但提醒我(推荐)"},
                                                     {1010, "不自动更新"},
                                                     {1011, "设置开机启动"},
                                                     {1012, "关闭提示"},
                                                     {1013, "去除标点"},
                                                     {1014, "语音键采用长按模式"},
                                                     {1015, "中文打字采用自动修正模式"},
                                                     {1, "确定"},
                                                     {2, "取消"}};
    for (auto [id, caption] : captions) {
        auto *button = qobject_cast<QAbstractButton *>(box_->GetDlgItem(id));
        ASSERT_NE(button, nullptr) << id;
        EXPECT_EQ(button->text().toStdString(), caption);
    }
    EXPECT_TRUE(qobject_cast<QRadioButton *>(box_->GetDlgItem(1008)));
    EXPECT_TRUE(qobject_cast<QCheckBox *>(box_->GetDlgItem(1013)));
    // Without a file: the recommended update choice, punctuation on, everything else off.
    EXPECT_TRUE(Checked(1009));
    // 1013 removes punctuation, so the default ShowFlag 1 shows it unchecked; OK saves the
    // inverted value.
    for (int id = 1011; id <= 1015; ++id)
        EXPECT_FALSE(Checked(id)) << id;
}

TEST_F(SettingDialog, OkStoresAllSevenAndEndsAnUtterance) {
    // Language has no control in this dialog; set in memory, it must reach the file unchanged as
    // 6.
    g_settings.Language = 6;
    // 1010 stores update choice 2; checking 1011 to 1015 stores AutoRun, ClosePromp,
    // LongPressModel and AutoModify as 1 but ShowFlag as 0.
    Click(1010);
    for (int id = 1011; id <= 1015; ++id)
        Click(id);
    // Drops the calls made while opening and clicking, so only OK's calls remain.
    speech_.Take();
    Click(IDOK);
    EXPECT_FALSE(box_->isVisible());
    Settle();
    EXPECT_EQ(Ini(dir_),
              "[Setting]\r\nAutoUpdateType=2\r\nAutoRun=1\r\nClosePromp=1\r\nShowFlag=0\r\n"
              "Language=6\r\nLongPressModel=1\r\nAutoModify=1\r\n");
    std::string entry = ReadFile(dir_ / "home" / "autostart" / "Zelvo.desktop");
    EXPECT_NE(entry.find("Exec=\"" + GetModuleFileName() + "\""), std::string::npos);
    // OK first rebuilds the session parameters; apart from probe messages, it then handles a
    // voice-key release hot key and a bar refresh, in that order.
    Calls calls = speech_.Take();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0], "build");
    std::vector<std::pair<UINT, WPARAM>> messages;
    for (const auto &h : dlg_->handled)
        if (h.message != kProbe)
            messages.push_back({h.message, h.wParam});
    EXPECT_EQ(messages, (std::vector<std::pair<UINT, WPARAM>>{{WM_HOTKEY, HOTKEY_VOICE_UP},
                                                              {UM_BARREFRESH, 0}}));

    // Showing the dialog again shows what the file holds.
    dlg_->SendMessage(WM_COMMAND, ID_SETTINGS);
    EXPECT_TRUE(Checked(1010));
    for (int id = 1011; id <= 1015; ++id)
        EXPECT_TRUE(Checked(id)) << id;

    // And back: unchecking everything stores the opposite, and an inert start entry.
    Click(1008);
    for (int id = 1011; id <= 1015; ++id)
        Click(id);
    Click(IDOK);
    EXPECT_EQ(Ini(dir_),
              "[Setting]\r\nAutoUpdateType=0\r\nAutoRun=0\r\nClosePromp=0\r\nShowFlag=1\r\n"
              "Language=6\r\nLongPressModel=0\r\nAutoModify=0\r\n");
    EXPECT_NE(ReadFile(dir_ / "home" / "autostart" / "Zelvo.desktop").find("Exec=\nHidden=true"),
              std::string::npos);
}

TEST_F(SettingDialog, OkWhileHoldingTheKeyEndsTheUtterance) {
    box_->hide();
    Press();
    speech_.resultText = "x";
    dlg_->SendMessage(WM_COMMAND, ID_SETTINGS);
    speech_.Take();
    Click(IDOK);
    Settle();
    // With the key held and 'x' recognised, OK rebuilds the parameters, stops the running
    // recognition, types 'x' and clears it, in that order.
    EXPECT_EQ(speech_.Take(), (Calls{"build", "reset", "stop running", "type x", "clear"}));
}

TEST_F(SettingDialog, CancelStoresNothingAndShowingAgainShowsTheFile) {
    // The file holds only ClosePromp=1, so 1012 shows checked and the rest show their defaults.
    WriteSettings("ClosePromp=1\r\n");
    box_->hide();
    dlg_->SendMessage(WM_COMMAND, ID_SETTINGS);
    EXPECT_TRUE(Checked(1012));
    Click(1012);
    Click(1013);
    dlg_->handled.clear();
    // Cancel leaves the file as written, so the clicks on 1012 and 1013 are lost, and a bar
    // refresh follows.
    Click(IDCANCEL);
    EXPECT_FALSE(box_->isVisible());
    EXPECT_EQ(Ini(dir_), "[Setting]\r\nClosePromp=1\r\n");
    EXPECT_EQ(g_settings.ClosePromp, 1) << "hiding reloads the settings";
    EXPECT_EQ(g_settings.ShowFlag, 1);
    Settle();
    EXPECT_EQ(dlg_->handled.front().message, UM_BARREFRESH);
    dlg_->SendMessage(WM_COMMAND, ID_SETTINGS);
    EXPECT_TRUE(Checked(1012));
    EXPECT_FALSE(Checked(1013));
}

// An update choice that names no radio button shows none chosen, even after one was; OK then
// takes the group's value as it is, none (-1).
TEST_F(SettingDialog, UpdateChoiceOutOfRangeChoosesNoRadioButton) {
    // 1008, 1009 and 1010 stand for 0, 1 and 2, as the stored values show, so 7 selects none and
    // OK writes -1.
    EXPECT_TRUE(Checked(1009));
    box_->hide();
    WriteSettings("AutoUpdateType=7\r\n");
    dlg_->SendMessage(WM_COMMAND, ID_SETTINGS);
    for (int id = 1008; id <= 1010; ++id)
        EXPECT_FALSE(Checked(id)) << id;
    Click(IDOK);
    EXPECT_NE(Ini(dir_).find("AutoUpdateType=-1\r\n"), std::string::npos) << Ini(dir_);
    box_->hide();
    WriteSettings("AutoUpdateType=0\r\n");
    dlg_->SendMessage(WM_COMMAND, ID_SETTINGS);
    EXPECT_TRUE(Checked(1008));
    // After a choice with no button, clicking still unchecks the previously chosen one.
    Click(1010);
    EXPECT_FALSE(Checked(1008)) << "the group is exclusive again";
    EXPECT_TRUE(Checked(1010));
}

// Closing the window and pressing Escape both discard the checked 1011, write no file and leave
// the same dialog object to be shown again.
TEST_F(SettingDialog, ClosingAndEscapeAreCancel) {
    Click(1011);
    box_->close();
    EXPECT_FALSE(box_->isVisible());
    dlg_->SendMessage(WM_COMMAND, ID_SETTINGS);
    EXPECT_FALSE(Checked(1011));
    Click(1011);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(box_, &escape);
    EXPECT_FALSE(box_->isVisible());
    EXPECT_FALSE(fs::exists(dir_ / "config" / "config.ini"));
    EXPECT_EQ(dlg_->m_pSettingDlg, box_) << "the same dialog is shown again";
}

TEST_F(SettingDialog, FailedAutoRunIsShownAndTheSettingsAreStillSaved) {
    // A regular file given as XDG_CONFIG_HOME makes the start entry impossible to write; the error
    // shows in one message box, yet AutoRun=1 is still saved.
    std::ofstream(dir_ / "config-file") << "x";
    setenv("XDG_CONFIG_HOME", (dir_ / "config-file").c_str(), 1);
    Click(1011);
    Click(IDOK);
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].text, u"RegOpen Failed:20");
    EXPECT_EQ(boxes_.shown[0].caption, u"Error");
    EXPECT_NE(Ini(dir_).find("AutoRun=1"), std::string::npos);
}

}  // namespace
