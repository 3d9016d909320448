// CAddShowDlg: the custom-command window "自定义功能": two tab pages, one to define a command
// word (CAddCommandDlg), one to look at the defined words and delete them (CShowCommandDlg).
// Closing it only hides it.
#pragma once

#include "platform/window/CDialog.h"

class CAddCommandDlg;
class CShowCommandDlg;
class MessageBoxes;
class QTabWidget;

class CAddShowDlg : public CDialog {
    Q_OBJECT
  public:
    CAddShowDlg(MessageBoxes *boxes, QWidget *parent = nullptr);

    QTabWidget *m_tab = nullptr;
    CAddCommandDlg *m_addPage = nullptr;
    CShowCommandDlg *m_showPage = nullptr;
};
