/*
 * Lists the defined command words in a combo box and the chosen word's targets in a TargetList,
 * both drawn from g_customCommands by index. Showing the page reloads the list from the command
 * file and reselects the last shown index. The user's choice in the combo shows that command's
 * targets. Deleting removes the word from the combo, the list and the file.
 */
#include "CShowCommandDlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "CommandDialogIds.h"
#include "CustomCommands.h"
#include "TargetList.h"

const MessageEntry<CShowCommandDlg> CShowCommandDlg::kMessageMap[] = {
    {WM_SHOWWINDOW, 0, 0, &CShowCommandDlg::OnShowWindow},
    {WM_COMMAND, IDC_DELETE_WORD, IDC_DELETE_WORD, &CShowCommandDlg::OnDeleteWord},
};

CShowCommandDlg::CShowCommandDlg(QWidget *parent) : CDialog(IDD_SHOW_COMMAND_PAGE, parent) {
    setWindowFlags(Qt::Widget);  // a page inside the tab control
    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("已定义命令词（只可彻底删除）:"), this), 0, 0, 1, 2);
    m_words = new QComboBox(this);  // a drop-down list, in list order
    m_words->setEditable(false);
    grid->addWidget(m_words, 1, 0);
    auto *deleteButton = new QPushButton(QStringLiteral("删除命令词"), this);
    deleteButton->setAutoDefault(false);
    grid->addWidget(deleteButton, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("已添加命令词的功能："), this), 2, 0, 1, 2);
    m_targets = new TargetList(360, this);
    grid->addWidget(m_targets, 3, 0, 1, 2);
    SetDlgItem(IDC_WORD_LIST, m_words);
    SetDlgItem(IDC_DELETE_WORD, deleteButton);
    SetDlgItem(IDC_TARGETS, m_targets);
    // Only the user's choice: filling and emptying the list select entries too.
    connect(m_words, QOverload<int>::of(&QComboBox::activated), this,
            &CShowCommandDlg::OnSelectionChanged);
}

LRESULT CShowCommandDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (DispatchTable(kMessageMap, message, wParam, lParam, &result))
        return result;
    return CDialog::WindowProc(message, wParam, lParam);
}

void CShowCommandDlg::ShowTargets(int index) {
    // The combo's entries are added in list order, so its index is the list index; anything out of
    // range shows nothing.
    if (index >= 0 && index < static_cast<int>(g_customCommands.size()))
        m_targets->Show(g_customCommands[index]);
}

LRESULT CShowCommandDlg::OnShowWindow(WPARAM shown, LPARAM) {
    // Hiding empties both controls; the next show fills them again.
    if (!shown) {
        m_words->clear();
        m_targets->DeleteAllRows();
        return 0;
    }
    // Reloaded on every show, so words saved on the add page appear here.
    LoadCustomCommands(CustomCommandsPath(), g_customCommands);
    m_words->clear();
    m_targets->DeleteAllRows();
    if (g_customCommands.empty())
        return 0;
    for (const CustomCommand &command : g_customCommands)
        m_words->addItem(QString::fromStdString(command.word));
    // Reset to the first word when unset or past the end, as after the file lost lines.
    if (m_shownIndex == -1 || m_shownIndex >= static_cast<int>(g_customCommands.size()))
        m_shownIndex = 0;
    m_words->setCurrentIndex(m_shownIndex);
    ShowTargets(m_shownIndex);
    return 0;
}

void CShowCommandDlg::OnSelectionChanged(int index) {
    m_targets->DeleteAllRows();
    // Remembered so the next show reselects this word.
    m_shownIndex = index;
    ShowTargets(index);
}

LRESULT CShowCommandDlg::OnDeleteWord(WPARAM, LPARAM) {
    // currentIndex is -1 when the combo is empty.
    const int index = m_words->currentIndex();
    if (index < 0)
        return 0;
    m_words->removeItem(index);
    m_targets->DeleteAllRows();
    // Erased only when the index exists in the list.
    if (index < static_cast<int>(g_customCommands.size()))
        g_customCommands.erase(g_customCommands.begin() + index);
    SaveCustomCommands(CustomCommandsPath(), g_customCommands);
    // The first remaining word is shown next. When none remain, both controls stay empty and
    // m_shownIndex keeps its value until the next show resets it.
    if (!g_customCommands.empty()) {
        m_words->setCurrentIndex(0);
        m_shownIndex = 0;
        ShowTargets(0);
    }
    return 0;
}
