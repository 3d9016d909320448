// CAddCommandDlg: the page of the custom-command window on which the user defines a new command
// word with its targets (web addresses, folders, files) and saves it to the command file.
#pragma once

#include "platform/window/CDialog.h"

class MessageBoxes;
class QLineEdit;
class TargetList;

class CAddCommandDlg : public CDialog {
    Q_OBJECT
  public:
    CAddCommandDlg(MessageBoxes *boxes, QWidget *parent = nullptr);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    QLineEdit *m_word = nullptr;
    QLineEdit *m_address = nullptr;
    QLineEdit *m_folder = nullptr;
    QLineEdit *m_file = nullptr;
    TargetList *m_targets = nullptr;

  private:
    LRESULT OnAddTarget(WPARAM command, LPARAM);
    LRESULT OnDeleteTarget(WPARAM, LPARAM);
    LRESULT OnClearTargets(WPARAM, LPARAM);
    LRESULT OnSaveCommand(WPARAM, LPARAM);
    void Warn(const char16_t *text);

    static const MessageEntry<CAddCommandDlg> kMessageMap[];
    MessageBoxes *m_boxes;
};
