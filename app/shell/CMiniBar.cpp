#include "CMiniBar.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QUrl>
#include <algorithm>

#include "ProgramState.h"
#include "QuorvexMessages.h"
#include "res/ProgramResources.h"

namespace {

// Bitmap resources of the bar (app/res/make_bar.py draws them).
constexpr int kBarBitmap = 190;
constexpr int kMicNormal = 213, kMicPressed = 212;
constexpr int kLowerRowY = 33;

// A button of the lower row: its images, where they are drawn, and its press area. Every press
// area of the row begins at y 34; language and custom functions also end at y 61.
struct RowButton {
    int normal;
    int pressed;
    int x;
    int pressLeft;
    int pressRight;
    bool pressBottom;  // the press area ends at y 61
};
constexpr RowButton kRow[] = {
    {209, 208, 84, 71, 119, false},    // dictation
    {205, 204, 148, 131, 184, false},  // command
    {207, 206, 210, 196, 244, false},  // web site
    {194, 195, 272, 253, 314, true},   // language
    {191, 192, 336, 327, 366, true},   // custom functions
};
constexpr int kLanguageButton = 3;

bool InMicrophone(int x) {
    return x >= 1 && x <= 62;
}
bool InDragStrip(int x, int y) {
    return x >= 64 && x <= 366 && y <= 32;
}
bool InPressArea(const RowButton &b, int x, int y) {
    return x >= b.pressLeft && x <= b.pressRight && y >= 34 && (!b.pressBottom || y <= 61);
}

// Bitmap `id` at the screen's density: the drawing at twice the size where a pixel is small.
QPixmap Bitmap(int id, qreal ratio) {
    if (ratio > 1.5) {
        QPixmap large(QStringLiteral(":/res/bar%1@2x.png").arg(id));
        if (!large.isNull()) {
            large.setDevicePixelRatio(2);
            return large;
        }
    }
    return QPixmap(QStringLiteral(":/res/bar%1.png").arg(id));
}

}  // namespace

// The maker's site, opened by the web-site button.
const char CMiniBar::kMakerWebSite[] = "http://www.zelvo.example/";

const MessageEntry<CMiniBar> CMiniBar::kMessageMap[] = {
    {WM_LBUTTONDOWN, 0, 0, &CMiniBar::OnLButtonDown},
    {WM_LBUTTONUP, 0, 0, &CMiniBar::OnLButtonUp},
    {WM_MOUSEMOVE, 0, 0, &CMiniBar::OnMouseMove},
    {WM_PAINT, 0, 0, &CMiniBar::OnPaint},
    {WM_SETCURSOR, 0, 0, &CMiniBar::OnSetCursor},
    {WM_WINDOWPOSCHANGING, 0, 0, &CMiniBar::OnWindowPosChanging},
    {UM_BARREFRESH, 0, 0, &CMiniBar::OnBarRefresh},
};

CMiniBar::CMiniBar(QWidget *parent) : CDialog(IDD_MINIBAR, parent) {
    LoadProgramResources();
    // A tool window without a taskbar button, above the others, that a click never activates
    // (the window manager is told it takes no input focus, so a click is no reason to activate).
    MakeFloatingWindow();
    setWindowTitle(QStringLiteral("Zelvo mini bar"));
    setFocusPolicy(Qt::NoFocus);
    // Moves without a button keep the last point up to date.
    setMouseTracking(true);
    const QPixmap bar = Bitmap(kBarBitmap, 1);
    setFixedSize(bar.size());
    m_surface = Bitmap(kBarBitmap, devicePixelRatioF());
    QRect area(0, 0, 1024, 768);
    if (QScreen *screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    MoveWindow(area.width() - 400, area.height() - 120);
    OnSetCursor(0, 0);
}

LRESULT CMiniBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (DispatchTable(kMessageMap, message, wParam, lParam, &result))
        return result;
    return CDialog::WindowProc(message, wParam, lParam);
}

void CMiniBar::DrawBitmap(int id, int x, int y) {
    {
        QPainter painter(&m_surface);
        painter.drawPixmap(x, y, Bitmap(id, m_surface.devicePixelRatio()));
    }
    m_drawing = true;
    repaint();
    m_drawing = false;
}

void CMiniBar::paintEvent(QPaintEvent *) {
    if (!m_drawing)
        OnPaint(0, 0);
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_surface);
}

LRESULT CMiniBar::OnPaint(WPARAM, LPARAM) {
    // The whole bar in its normal look; pressed images drawn before are gone.
    m_surface = Bitmap(kBarBitmap, devicePixelRatioF());
    return 0;
}

WPARAM CMiniBar::KeyFlags(Qt::MouseButtons buttons) {
    return (buttons & Qt::LeftButton ? MK_LBUTTON : 0) |
           (buttons & Qt::RightButton ? MK_RBUTTON : 0);
}

void CMiniBar::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint p = event->position().toPoint();
    WindowProc(WM_LBUTTONDOWN, KeyFlags(event->buttons()), MAKELPARAM(p.x(), p.y()));
}

void CMiniBar::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint p = event->position().toPoint();
    WindowProc(WM_LBUTTONUP, KeyFlags(event->buttons()), MAKELPARAM(p.x(), p.y()));
}

void CMiniBar::mouseMoveEvent(QMouseEvent *event) {
    const QPoint p = event->position().toPoint();
    WindowProc(WM_MOUSEMOVE, KeyFlags(event->buttons()), MAKELPARAM(p.x(), p.y()));
}

void CMiniBar::enterEvent(QEnterEvent *) {
    WindowProc(WM_SETCURSOR, 0, 0);
}

LRESULT CMiniBar::OnLButtonDown(WPARAM, LPARAM point) {
    const int x = GET_X_LPARAM(point), y = GET_Y_LPARAM(point);
    // The mouse stays captured until the release: Qt gives the bar every move and the release,
    // inside it or not.
    m_pressedOnLanguage = false;
    m_lastX = x;
    m_lastY = y;
    if (InMicrophone(x)) {
        ::PostMessage(g_mainWnd, WM_HOTKEY, HOTKEY_VOICE_DOWN, kVoiceDownLParam);
        DrawBitmap(kMicPressed, 0, 0);
    } else if (InDragStrip(x, y)) {
        setCursor(Qt::SizeAllCursor);
    } else {
        DrawLowerRow(x, y);
        if (InPressArea(kRow[kLanguageButton], x, y))
            m_pressedOnLanguage = true;
    }
    return 0;
}

void CMiniBar::DrawLowerRow(int x, int y) {
    // Drawn on one surface and shown once, as the row appears on the screen at once.
    QPainter painter(&m_surface);
    for (const RowButton &b : kRow)
        painter.drawPixmap(
            b.x, kLowerRowY,
            Bitmap(InPressArea(b, x, y) ? b.pressed : b.normal, m_surface.devicePixelRatio()));
    painter.end();
    m_drawing = true;
    repaint();
    m_drawing = false;
}

LRESULT CMiniBar::OnLButtonUp(WPARAM, LPARAM point) {
    const int x = GET_X_LPARAM(point), y = GET_Y_LPARAM(point);
    if (InMicrophone(x)) {
        setCursor(Qt::PointingHandCursor);
        ::PostMessage(g_mainWnd, WM_HOTKEY, HOTKEY_VOICE_UP, kVoiceUpLParam);
        DrawBitmap(kMicNormal, 0, 0);
    }
    // Every release area that holds the point acts, in this order.
    if (x >= 327 && x <= 366 && y >= 34)
        ::PostMessage(g_mainWnd, WM_COMMAND, ID_CUSTOM_FUNCTIONS, 0);
    if (x >= 253 && x <= 312 && y >= 34)
        ::PostMessage(g_mainWnd, WM_COMMAND, ID_LANGUAGE_MENU, 0);
    if (x >= 196 && x <= 244 && y >= 34)
        QDesktopServices::openUrl(QUrl(QString::fromLatin1(kMakerWebSite)));
    if (x >= 71 && x <= 119 && y >= 34)
        ::SendMessage(g_mainWnd, UM_SETMODE, 0, 0);
    if (x >= 131 && x <= 184 && y >= 34)
        ::SendMessage(g_mainWnd, UM_SETMODE, 1, 0);
    if (x >= 368 && y <= 14)
        ShowWindow(SW_HIDE);
    // The capture ends: the next look at the pointer gives the bar's cursor again.
    if (!InMicrophone(x))
        OnSetCursor(0, 0);
    return 0;
}

LRESULT CMiniBar::OnMouseMove(WPARAM keys, LPARAM point) {
    const int x = GET_X_LPARAM(point), y = GET_Y_LPARAM(point);
    if (keys == MK_LBUTTON && (x != m_lastX || y != m_lastY) && !m_pressedOnLanguage) {
        if (InMicrophone(x))
            setCursor(Qt::SizeAllCursor);
        // The point that was pressed stays under the pointer.
        MoveWindow(this->x() + x - m_lastX, this->y() + y - m_lastY);
    } else {
        m_lastX = x;
        m_lastY = y;
    }
    return 0;
}

LRESULT CMiniBar::OnSetCursor(WPARAM, LPARAM) {
    setCursor(Qt::PointingHandCursor);
    return 1;
}

void CMiniBar::MoveWindow(int x, int y) {
    WINDOWPOS pos{x, y, width(), height()};
    WindowProc(WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
    move(pos.x, pos.y);
}

LRESULT CMiniBar::OnWindowPosChanging(WPARAM, LPARAM lParam) {
    auto *pos = reinterpret_cast<WINDOWPOS *>(lParam);
    // The whole bar stays on the screen.
    QRect screen(0, 0, 1024, 768);
    if (QScreen *s = QGuiApplication::primaryScreen())
        screen = s->geometry();
    pos->x = std::max(0, std::min(pos->x, screen.width() - pos->cx));
    pos->y = std::max(0, std::min(pos->y, screen.height() - pos->cy));
    return 0;
}

LRESULT CMiniBar::OnBarRefresh(WPARAM state, LPARAM) {
    if (state == 0)
        DrawBitmap(191, 336, 33);
    else if (state == 1)
        DrawBitmap(194, 272, 33);
    return 0;
}
