// The custom-command window opened by the controller's command and driven through its controls:
// defining words, listing and deleting them, the two warnings, the characters the command file
// cannot hold, and the file written in code page 936.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include "FaceFixture.h"
#include "commands/CAddCommandDlg.h"
#include "commands/CAddShowDlg.h"
#include "commands/CShowCommandDlg.h"
#include "commands/CommandDialogIds.h"
#include "commands/CustomCommands.h"
#include "commands/TargetList.h"

namespace {

using Strings = std::vector<std::string>;

// Opens the custom-command window through the controller's ID_CUSTOM_FUNCTIONS command and keeps
// pointers to the window and its two pages for the tests.
class CommandDialogsTest : public ControllerTest {
  protected:
    void SetUp() override {
        ControllerTest::SetUp();
        // The global list is shared, so it is emptied first to keep words from another test out of
        // the pages.
        g_customCommands.clear();
        Start();
        dlg_->SendMessage(WM_COMMAND, ID_CUSTOM_FUNCTIONS, 0);
        ASSERT_NE(dlg_->m_pCustomDlg, nullptr);
        window_ = dlg_->m_pCustomDlg;
        add_ = window_->m_addPage;
        show_ = window_->m_showPage;
    }

    // Looks a control up by its dialog id and fails the test if it is missing or is not a button.
    void Click(CDialog *page, int id) {
        auto *button = qobject_cast<QAbstractButton *>(page->GetDlgItem(id));
        ASSERT_NE(button, nullptr) << id;
        button->click();
    }
    void Type(CDialog *page, int id, const char *text) {
        auto *edit = qobject_cast<QLineEdit *>(page->GetDlgItem(id));
        ASSERT_NE(edit, nullptr) << id;
        edit->setText(QString::fromUtf8(text));
    }
    // Gives each row as its kind name and its content, separated by one blank.
    Strings Rows(TargetList *list) {
        Strings out;
        for (int row = 0; row < list->rowCount(); ++row)
            out.push_back(list->Text(row, 0) + " " + list->Text(row, 1));
        return out;
    }
    Strings Words() {
        Strings out;
        for (int i = 0; i < show_->m_words->count(); ++i)
            out.push_back(show_->m_words->itemText(i).toStdString());
        return out;
    }
    void ShowTab(int tab) {
        window_->m_tab->setCurrentIndex(tab);
        Settle();
    }
    std::string CommandFile() { return ReadFile(dir_ / "default_self.grm"); }
    // Gathers the message boxes shown since the last call and checks that each is captioned
    // Warning. The list is cleared, so later calls see only new boxes.
    std::vector<std::u16string> Warnings() {
        std::vector<std::u16string> out;
        for (const auto &box : boxes_.shown) {
            EXPECT_EQ(box.caption, u"Warning");
            out.push_back(box.text);
        }
        boxes_.shown.clear();
        return out;
    }
    // Each pair names a content edit. Its Add button is found at the same offset from
    // IDC_ADD_ADDRESS as the edit has from IDC_ADDRESS, so the edit ids and the button ids must be
    // laid out in the same order.
    void Define(const char *word, std::initializer_list<std::pair<int, const char *>> targets) {
        Type(add_, IDC_WORD, word);
        for (auto [edit, text] : targets) {
            Type(add_, edit, text);
            Click(add_, edit - IDC_ADDRESS + IDC_ADD_ADDRESS);
        }
        Click(add_, IDC_SAVE_COMMAND);
    }

    CAddShowDlg *window_ = nullptr;
    CAddCommandDlg *add_ = nullptr;
    CShowCommandDlg *show_ = nullptr;
};

TEST_F(CommandDialogsTest, DefineListAndDeleteCommandWords) {
    EXPECT_TRUE(window_->isVisible());
    EXPECT_EQ(window_->windowTitle().toStdString(), "自定义功能");
    EXPECT_EQ(window_->m_tab->tabText(0).toStdString(), "添加命令词");
    EXPECT_EQ(window_->m_tab->tabText(1).toStdString(), "已定义命令词");
    EXPECT_EQ(window_->m_tab->currentIndex(), 0);
    EXPECT_EQ(add_->m_targets->horizontalHeaderItem(0)->text().toStdString(), "类型");
    EXPECT_EQ(add_->m_targets->horizontalHeaderItem(1)->text().toStdString(), "内容");

    // A folder, then a web address: the rows in that order; an empty edit adds nothing.
    Type(add_, IDC_WORD, "打开音乐");
    Type(add_, IDC_FOLDER, "/home/user/音乐");
    Click(add_, IDC_ADD_FOLDER);
    Type(add_, IDC_ADDRESS, "http://music.example/");
    Click(add_, IDC_ADD_ADDRESS);
    // The file edit is empty here, so this click adds no row.
    Click(add_, IDC_ADD_FILE);
    EXPECT_EQ(Rows(add_->m_targets),
              (Strings{"文件夹 /home/user/音乐", "网址 http://music.example/"}));
    // Adding a target empties the edit it came from.
    EXPECT_TRUE(add_->m_folder->text().isEmpty());
    window_->grab().save(QString::fromStdString(ScreenshotPath("command_add")));
    Click(add_, IDC_SAVE_COMMAND);
    EXPECT_EQ(Warnings(), std::vector<std::u16string>{});
    // The file, in code page 936, the targets in row order.
    EXPECT_EQ(CommandFile(), Utf8ToAnsi("打开音乐,1,/home/user/音乐|0,http://music.example/\r\n"));
    // A successful save clears both the word and the target rows, ready for the next command.
    EXPECT_TRUE(add_->m_word->text().isEmpty());
    EXPECT_EQ(add_->m_targets->rowCount(), 0);

    // The same word again, and another: all three are listed.
    Define("打开音乐", {{IDC_FILE, "/tmp/a.txt"}});
    Define("QQ", {{IDC_ADDRESS, "http://qq.example/"}});
    ShowTab(1);
    // A repeated word is kept as a separate command, and the words are listed in file order.
    EXPECT_EQ(Words(), (Strings{"打开音乐", "打开音乐", "QQ"}));
    EXPECT_EQ(show_->m_words->currentIndex(), 0);
    // Read back from the file: the targets stand reversed, as the file's reader leaves them.
    EXPECT_EQ(Rows(show_->m_targets),
              (Strings{"网址 http://music.example/", "文件夹 /home/user/音乐"}));
    window_->grab().save(QString::fromStdString(ScreenshotPath("command_list")));

    // Choosing a word shows its targets; the page remembers it when shown again.
    show_->m_words->setCurrentIndex(2);
    // setCurrentIndex does not emit activated, so the test emits it by hand, as a choice made by
    // the user would.
    emit show_->m_words->activated(2);
    EXPECT_EQ(Rows(show_->m_targets), (Strings{"网址 http://qq.example/"}));
    ShowTab(0);
    EXPECT_EQ(show_->m_words->count(), 0) << "a hidden page lets its controls go";
    ShowTab(1);
    // The chosen index survives the page being hidden and filled again.
    EXPECT_EQ(show_->m_words->currentIndex(), 2);

    // Deleting asks nothing, saves, and shows the first word.
    Click(show_, IDC_DELETE_WORD);
    EXPECT_TRUE(boxes_.shown.empty());
    EXPECT_EQ(Words(), (Strings{"打开音乐", "打开音乐"}));
    EXPECT_EQ(show_->m_words->currentIndex(), 0);
    // The deletion is written to the file at once.
    EXPECT_EQ(CommandFile().find("QQ"), std::string::npos);
    Click(show_, IDC_DELETE_WORD);
    Click(show_, IDC_DELETE_WORD);
    EXPECT_EQ(Words(), Strings{});
    EXPECT_EQ(show_->m_targets->rowCount(), 0);
    // With every word deleted, the file is left empty rather than removed.
    EXPECT_EQ(CommandFile(), "");
    Click(show_, IDC_DELETE_WORD);  // nothing selected: nothing happens
    EXPECT_TRUE(g_customCommands.empty());

    // Closing hides the window; the command shows the same one again.
    window_->close();
    EXPECT_FALSE(window_->isVisible());
    dlg_->SendMessage(WM_COMMAND, ID_CUSTOM_FUNCTIONS, 0);
    // The controller keeps the same window object and shows it again rather than building a new
    // one.
    EXPECT_EQ(dlg_->m_pCustomDlg, window_);
    EXPECT_TRUE(window_->isVisible());
}

TEST_F(CommandDialogsTest, ListPageReadsTheFileEachTimeItIsShown) {
    // The file is written behind the window's back; the list page picks up the change because it
    // reads the file each time the tab is shown.
    std::ofstream(dir_ / "default_self.grm", std::ios::binary)
        << Utf8ToAnsi("新闻,0,http://news.example/\r\n");
    ShowTab(1);
    EXPECT_EQ(Words(), (Strings{"新闻"}));
    ShowTab(0);
    std::ofstream(dir_ / "default_self.grm", std::ios::binary)
        << Utf8ToAnsi("邮件,0,http://mail.example/\r\n新闻,0,http://news.example/\r\n");
    ShowTab(1);
    EXPECT_EQ(Words(), (Strings{"邮件", "新闻"}));
}

TEST_F(CommandDialogsTest, WarningsAndRowsThatAreDeletedOrCleared) {
    // Saving with no word gives the first warning. With a word but no targets, the second warning
    // comes and nothing is saved.
    Click(add_, IDC_SAVE_COMMAND);
    EXPECT_EQ(Warnings(), std::vector<std::u16string>{u"请输入命令词"});
    Type(add_, IDC_WORD, "打开");
    Click(add_, IDC_SAVE_COMMAND);
    EXPECT_EQ(Warnings(), std::vector<std::u16string>{u"请添加命令功能"});
    EXPECT_EQ(add_->m_word->text().toStdString(), "打开") << "the word stays";
    // Either no file exists yet, or the file is still empty.
    EXPECT_FALSE(fs::exists(dir_ / "default_self.grm") && !CommandFile().empty());

    for (const char *address : {"http://a/", "http://b/", "http://c/"}) {
        Type(add_, IDC_ADDRESS, address);
        Click(add_, IDC_ADD_ADDRESS);
    }
    // Selecting the middle row and deleting it removes just that row; the other two keep their
    // order.
    add_->m_targets->selectRow(1);
    Click(add_, IDC_DELETE_TARGET);
    EXPECT_EQ(Rows(add_->m_targets), (Strings{"网址 http://a/", "网址 http://c/"}));
    Click(add_, IDC_CLEAR_TARGETS);
    EXPECT_EQ(add_->m_targets->rowCount(), 0);
    // With no rows left, delete does nothing and shows no warning.
    Click(add_, IDC_DELETE_TARGET);  // nothing selected
    EXPECT_EQ(Warnings(), std::vector<std::u16string>{});
}

TEST_F(CommandDialogsTest, TextsTheCommandFileCannotHoldAreRefusedWhereTheyAreTyped) {
    const std::u16string content =
        u"命令功能的内容不能含有\",\"、\"|\"、换行或GBK以外的字符：命令文件无法保存它。";
    const std::u16string word = u"命令词不能含有\",\"、换行或GBK以外的字符：命令文件无法保存它。";
    struct Row {
        int edit;
        const char *text;
        bool refused;
    } rows[] = {
        {IDC_ADDRESS, "http://a.example/?x=1,2", true},
        {IDC_FOLDER, "/home/a|b", true},
        {IDC_FILE, "/tmp/😀.txt", true},
        {IDC_FILE, "/tmp/文件.txt", false},
        {IDC_ADDRESS, "http://a.example/?x=1;2", false},
    };
    // The target list is cleared before each row, so the row count shows whether this one text was
    // added. A refused text brings one warning and stays in its edit.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text);
        Click(add_, IDC_CLEAR_TARGETS);
        Type(add_, row.edit, row.text);
        // Relies on the same layout of edit and button ids as Define.
        Click(add_, row.edit - IDC_ADDRESS + IDC_ADD_ADDRESS);
        auto *edit = qobject_cast<QLineEdit *>(add_->GetDlgItem(row.edit));
        if (row.refused) {
            EXPECT_EQ(Warnings(), std::vector<std::u16string>{content});
            EXPECT_EQ(add_->m_targets->rowCount(), 0);
            EXPECT_EQ(edit->text().toStdString(), row.text) << "kept to be put right";
        } else {
            EXPECT_EQ(Warnings(), std::vector<std::u16string>{});
            EXPECT_EQ(add_->m_targets->rowCount(), 1);
        }
    }
    // A word with ',' is refused at saving; the same word without it is saved.
    Type(add_, IDC_WORD, "打开,音乐");
    Click(add_, IDC_SAVE_COMMAND);
    EXPECT_EQ(Warnings(), std::vector<std::u16string>{word});
    EXPECT_TRUE(g_customCommands.empty());
    Type(add_, IDC_WORD, "打开音乐");
    Click(add_, IDC_SAVE_COMMAND);
    EXPECT_EQ(Warnings(), std::vector<std::u16string>{});
    EXPECT_EQ(CommandFile(), Utf8ToAnsi("打开音乐,0,http://a.example/?x=1;2\r\n"));
}

}  // namespace
