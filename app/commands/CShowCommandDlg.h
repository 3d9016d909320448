// CShowCommandDlg: the page of the custom-command window that lists the defined command words,
// shows the targets of the chosen one and deletes words. It reads the command file afresh each
// time it is shown.
#pragma once

#include "platform/window/CDialog.h"

class QComboBox;
class TargetList;

class CShowCommandDlg : public CDialog {
    Q_OBJECT
  public:
    explicit CShowCommandDlg(QWidget *parent = nullptr);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    QComboBox *m_words = nullptr;
    TargetList *m_targets = nullptr;
    // The command shown last.
    int m_shownIndex = 0;

  private:
    LRESULT OnShowWindow(WPARAM shown, LPARAM);
    LRESULT OnDeleteWord(WPARAM, LPARAM);
    void OnSelectionChanged(int index);
    void ShowTargets(int index);

    static const MessageEntry<CShowCommandDlg> kMessageMap[];
};
