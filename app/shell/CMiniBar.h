// CMiniBar: the bitmap tool bar near the bottom right of the screen: the microphone, which works
// like the voice key, the two mode buttons, the web site, the language pop-up and the custom
// functions. It never takes the keyboard focus and talks to the main dialog only through
// messages.
#pragma once

#include <QPixmap>

#include "platform/window/CDialog.h"

class CMiniBar : public CDialog {
    Q_OBJECT
  public:
    explicit CMiniBar(QWidget *parent = nullptr);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool PreTranslateMessage(UINT message, WPARAM wParam, LPARAM) override {
        return message == WM_KEYDOWN && (wParam == VK_ESCAPE || wParam == VK_RETURN);
    }

    // Draws bitmap `id` with its top-left corner at (x, y) at once; it stays until something draws
    // over it or the bar is painted afresh.
    void DrawBitmap(int id, int x, int y);
    // The bar as it looks now (bitmap 190 and the images drawn over it since).
    QPixmap Surface() const { return m_surface; }

    // The web site that the web-site button opens.
    static const char kMakerWebSite[];

    bool m_pressedOnLanguage = false;
    int m_lastX = 0;
    int m_lastY = 0;

  protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;

  private:
    LRESULT OnLButtonDown(WPARAM keys, LPARAM point);
    LRESULT OnLButtonUp(WPARAM keys, LPARAM point);
    LRESULT OnMouseMove(WPARAM keys, LPARAM point);
    LRESULT OnPaint(WPARAM, LPARAM);
    LRESULT OnSetCursor(WPARAM, LPARAM);
    LRESULT OnWindowPosChanging(WPARAM, LPARAM pos);
    LRESULT OnBarRefresh(WPARAM state, LPARAM);

    // Moves the window, through WM_WINDOWPOSCHANGING as a move by the system would go.
    void MoveWindow(int x, int y);
    // Redraws the five buttons of the lower row, pressed where (x, y) lies in a press area.
    void DrawLowerRow(int x, int y);
    static WPARAM KeyFlags(Qt::MouseButtons buttons);

    static const MessageEntry<CMiniBar> kMessageMap[];
    QPixmap m_surface;
    // The next paint shows m_surface as it is; any other paint starts again from bitmap 190.
    bool m_drawing = false;
};
