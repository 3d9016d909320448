#include "CAddShowDlg.h"

#include <QIcon>
#include <QTabWidget>
#include <QVBoxLayout>

#include "CAddCommandDlg.h"
#include "CShowCommandDlg.h"
#include "CommandDialogIds.h"
#include "res/ProgramResources.h"

CAddShowDlg::CAddShowDlg(MessageBoxes *boxes, QWidget *parent)
    : CDialog(IDD_ADD_SHOW_DIALOG, parent) {
    LoadProgramResources();
    setWindowTitle(QStringLiteral("自定义功能"));
    setWindowIcon(QIcon(QStringLiteral(":/res/icon150.png")));
    m_tab = new QTabWidget(this);
    // The tab control shows the chosen page and hides the other; page 134 refills itself from
    // the command file whenever it is shown.
    m_addPage = new CAddCommandDlg(boxes, m_tab);
    m_showPage = new CShowCommandDlg(m_tab);
    m_tab->addTab(m_addPage, QStringLiteral("添加命令词"));
    m_tab->addTab(m_showPage, QStringLiteral("已定义命令词"));
    m_tab->setCurrentIndex(0);
    SetDlgItem(IDC_COMMAND_TAB, m_tab);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(m_tab);
    resize(520, 400);
}
