/*
 * Builds the add page of the custom-command window and handles its buttons. Controls are
 * registered by id with SetDlgItem, and WindowProc routes their commands through kMessageMap. Each
 * target is checked and added to the TargetList on its own. Saving checks the word and the list,
 * appends a CustomCommand to g_customCommands, rewrites the command file and empties the page.
 */
#include "CAddCommandDlg.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "CommandDialogIds.h"
#include "CustomCommands.h"
#include "TargetList.h"
#include "platform/messageboxes/MessageBoxes.h"

namespace {

constexpr char16_t kNoWord[] = u"请输入命令词";
constexpr char16_t kNoTargets[] = u"请添加命令功能";
// The command file separates a word from its targets with ',' and targets with '|', and has no
// way to escape either; what it cannot hold is refused where it is typed.
constexpr char16_t kWordNotStorable[] =
    u"命令词不能含有\",\"、换行或GBK以外的字符：命令文件无法保存它。";
constexpr char16_t kContentNotStorable[] =
    u"命令功能的内容不能含有\",\"、\"|\"、换行或GBK以外的字符：命令文件无法保存它。";

// With autoDefault off, a button does not become the default, so pressing Enter in an edit does
// not press it.
QPushButton *Button(const char *text, QWidget *parent) {
    auto *button = new QPushButton(QString::fromUtf8(text), parent);
    button->setAutoDefault(false);
    return button;
}

// An edit with a browse button that fills it with a folder or a file chosen in the system's
// dialog.
QLineEdit *BrowseEdit(bool folder, QWidget *parent, QHBoxLayout *row) {
    auto *edit = new QLineEdit(parent);
    auto *browse = new QToolButton(parent);
    browse->setText(QStringLiteral("..."));
    // edit is the context object, so the connection goes when the edit does. The dialog starts at
    // the edit's current text; a cancelled dialog returns empty and leaves the text.
    QObject::connect(browse, &QToolButton::clicked, edit, [edit, folder] {
        const QString chosen =
            folder ? QFileDialog::getExistingDirectory(edit, QString(), edit->text())
                   : QFileDialog::getOpenFileName(edit, QString(), edit->text());
        if (!chosen.isEmpty())
            edit->setText(chosen);
    });
    row->addWidget(edit);
    row->addWidget(browse);
    return edit;
}

}  // namespace

// The first entry spans the ids from IDC_ADD_ADDRESS to IDC_ADD_FILE, so all three add buttons
// reach OnAddTarget.
const MessageEntry<CAddCommandDlg> CAddCommandDlg::kMessageMap[] = {
    {WM_COMMAND, IDC_ADD_ADDRESS, IDC_ADD_FILE, &CAddCommandDlg::OnAddTarget},
    {WM_COMMAND, IDC_DELETE_TARGET, IDC_DELETE_TARGET, &CAddCommandDlg::OnDeleteTarget},
    {WM_COMMAND, IDC_CLEAR_TARGETS, IDC_CLEAR_TARGETS, &CAddCommandDlg::OnClearTargets},
    {WM_COMMAND, IDC_SAVE_COMMAND, IDC_SAVE_COMMAND, &CAddCommandDlg::OnSaveCommand},
};

CAddCommandDlg::CAddCommandDlg(MessageBoxes *boxes, QWidget *parent)
    : CDialog(IDD_ADD_COMMAND_PAGE, parent), m_boxes(boxes) {
    setWindowFlags(Qt::Widget);  // a page inside the tab control
    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("请添加新命令词"), this), 0, 0);
    m_word = new QLineEdit(this);
    grid->addWidget(m_word, 0, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("请添加新命令词的功能(可添加多条)："), this), 1, 0, 1,
                    4);
    m_targets = new TargetList(280, this);
    grid->addWidget(m_targets, 2, 0, 1, 3);
    auto *deleteButton = Button("删除", this);
    auto *clearButton = Button("清空", this);
    auto *side = new QVBoxLayout;
    side->addWidget(deleteButton);
    side->addWidget(clearButton);
    side->addStretch();
    grid->addLayout(side, 2, 3);

    // A row for each kind of target: an address is typed, a folder or a file browsed for too.
    enum Browse { kTyped, kFolder, kFile };
    // The rows must stay in kind order 0, 1, 2 with consecutive add ids, because OnAddTarget turns
    // the id offset into both the edit and the kind name.
    const struct {
        const char *label;
        Browse browse;
        QLineEdit **edit;
        int editId, addId;
    } rows[] = {
        {"网址", kTyped, &m_address, IDC_ADDRESS, IDC_ADD_ADDRESS},
        {"文件夹", kFolder, &m_folder, IDC_FOLDER, IDC_ADD_FOLDER},
        {"文件", kFile, &m_file, IDC_FILE, IDC_ADD_FILE},
    };
    int r = 3;
    for (const auto &row : rows) {
        grid->addWidget(new QLabel(QString::fromUtf8(row.label), this), r, 0);
        if (row.browse == kTyped) {
            *row.edit = new QLineEdit(this);
            grid->addWidget(*row.edit, r, 1, 1, 2);
        } else {
            auto *line = new QHBoxLayout;
            *row.edit = BrowseEdit(row.browse == kFolder, this, line);
            grid->addLayout(line, r, 1, 1, 2);
        }
        auto *add = Button("添加", this);
        grid->addWidget(add, r, 3);
        SetDlgItem(row.editId, *row.edit);
        SetDlgItem(row.addId, add);
        ++r;
    }

    auto *save = Button("确认保存", this);
    grid->addWidget(save, r, 3);

    SetDlgItem(IDC_WORD, m_word);
    SetDlgItem(IDC_TARGETS, m_targets);
    SetDlgItem(IDC_DELETE_TARGET, deleteButton);
    SetDlgItem(IDC_CLEAR_TARGETS, clearButton);
    SetDlgItem(IDC_SAVE_COMMAND, save);
}

LRESULT CAddCommandDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    // Messages that the table does not handle fall through to CDialog.
    if (DispatchTable(kMessageMap, message, wParam, lParam, &result))
        return result;
    return CDialog::WindowProc(message, wParam, lParam);
}

void CAddCommandDlg::Warn(const char16_t *text) {
    m_boxes->MessageBox(this, text, u"Warning", MB_OK);
}

LRESULT CAddCommandDlg::OnAddTarget(WPARAM command, LPARAM) {
    // For example, IDC_ADD_FOLDER gives 1010 − 1009 = 1, so m_folder and kTargetKindNames[1].
    const int kind = static_cast<int>(LOWORD(command)) - IDC_ADD_ADDRESS;
    QLineEdit *edit = kind == 0 ? m_address : kind == 1 ? m_folder : m_file;
    // toStdString yields UTF-8, the encoding that TargetContentStorable and CommandTarget expect.
    const std::string content = edit->text().toStdString();
    // An empty edit adds nothing and shows no warning.
    if (content.empty())
        return 0;
    if (!TargetContentStorable(content)) {
        // The text stays in its edit, to be put right.
        Warn(kContentNotStorable);
        return 0;
    }
    // Column 0 holds the kind name and column 1 the content; OnSaveCommand reads them back by
    // these columns.
    m_targets->AppendRow(kTargetKindNames[kind], content);
    edit->clear();
    return 0;
}

LRESULT CAddCommandDlg::OnDeleteTarget(WPARAM, LPARAM) {
    // Negative when no row is selected.
    const int row = m_targets->SelectedRow();
    if (row >= 0)
        m_targets->removeRow(row);
    return 0;
}

LRESULT CAddCommandDlg::OnClearTargets(WPARAM, LPARAM) {
    m_targets->DeleteAllRows();
    return 0;
}

LRESULT CAddCommandDlg::OnSaveCommand(WPARAM, LPARAM) {
    const std::string word = m_word->text().toStdString();
    // The checks run in order (word empty, word storable, targets present), and only the first
    // failure is shown.
    if (word.empty()) {
        Warn(kNoWord);
        return 0;
    }
    if (!CommandWordStorable(word)) {
        Warn(kWordNotStorable);
        return 0;
    }
    if (m_targets->rowCount() == 0) {
        Warn(kNoTargets);
        return 0;
    }
    CustomCommand command;
    command.word = word;
    for (int row = 0; row < m_targets->rowCount(); ++row) {
        CommandTarget target;
        target.kindName = m_targets->Text(row, 0);
        // The kind is recovered from the name in column 0. A name other than the first two counts
        // as 2.
        target.kind = target.kindName == kTargetKindNames[0]   ? 0
                      : target.kindName == kTargetKindNames[1] ? 1
                                                               : 2;
        target.content = m_targets->Text(row, 1);
        command.targets.push_back(target);
    }
    // Appended after the existing commands; the file is then rewritten whole from
    // g_customCommands.
    g_customCommands.push_back(command);
    SaveCustomCommands(CustomCommandsPath(), g_customCommands);
    // The page is emptied whether or not SaveCustomCommands succeeded.
    m_word->clear();
    m_address->clear();
    m_folder->clear();
    m_file->clear();
    m_targets->DeleteAllRows();
    return 0;
}
