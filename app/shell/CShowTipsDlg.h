// CShowTipsDlg: the coloured strip at the bottom right of the work area that shows the state of
// the current utterance and every event the controller reports. It never takes the focus. (The
// plain form of the window; its final look comes later.)
#pragma once

#include <QColor>
#include <QString>

#include "platform/window/CDialog.h"

class QLabel;

class CShowTipsDlg : public CDialog {
    Q_OBJECT
  public:
    explicit CShowTipsDlg(QWidget *parent = nullptr);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The text shown for the current g_statusText, g_languageName and g_tipMode.
    static QString ComposeText(bool *centred);
    // The strip's colour for a g_tipMode: blue for dictation, grey-blue for command mode, dark
    // red after a failure. The text is white on each.
    static QColor Background(int tipMode);

    QLabel *m_text = nullptr;
};
