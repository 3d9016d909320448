#include "CShowTipsDlg.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

#include "FailureHint.h"
#include "ProgramState.h"
#include "QuorvexMessages.h"

namespace {

constexpr int kWidth = 268;
constexpr int kHeight = 42;  // grows for a text that needs more lines
constexpr int kMarginX = 6;
constexpr int kMarginY = 2;

}  // namespace

CShowTipsDlg::CShowTipsDlg(QWidget *parent) : CDialog(IDD_TIPS_DIALOG, parent) {
    MakeFloatingWindow();
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(kWidth, kHeight);
    m_text = new QLabel(this);
    m_text->setWordWrap(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(kMarginX, kMarginY, kMarginX, kMarginY);
    layout->addWidget(m_text);
}

QString CShowTipsDlg::ComposeText(bool *centred) {
    const QString status = QString::fromStdU16String(g_statusText);
    const QString language = QString::fromStdU16String(g_languageName);
    *centred = status == QStringLiteral("请重说") || status == QStringLiteral("已经连接到Zelvo") ||
               status == QStringLiteral("请连接Zelvo") ||
               status == QStringLiteral("Zelvo已经断开") ||
               status.contains(QStringLiteral("识别语言切换为:"));
    if (*centred)
        return status;
    if (g_tipMode == 1)
        return QStringLiteral("搜索[") + language + QStringLiteral("]:") + status;
    if (g_tipMode == 0)
        return QStringLiteral("打字[") + language + QStringLiteral("]:") + status;
    return language + status + QString::fromStdU16String(FailureHint(g_statusText));
}

QColor CShowTipsDlg::Background(int tipMode) {
    if (tipMode == 1)
        return QColor(108, 123, 139);
    if (tipMode == 0)
        return QColor(0, 50, 200);
    // White on the dialog's light base colour could not be read; failures get a dark red strip
    // of their own.
    return QColor(150, 24, 24);
}

LRESULT CShowTipsDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SHOWWINDOW) {
        bool centred = false;
        m_text->setText(ComposeText(&centred));
        m_text->setAlignment((centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
        setStyleSheet(QStringLiteral("CShowTipsDlg { background: %1; } QLabel { color: white; }")
                          .arg(Background(g_tipMode).name()));
        // A failure with its hint may need more lines than the strip has; it grows upwards.
        const int textHeight = m_text->heightForWidth(kWidth - 2 * kMarginX);
        setFixedSize(kWidth, std::max(kHeight, textHeight + 2 * kMarginY));
        if (QScreen *screen = QGuiApplication::primaryScreen()) {
            QRect area = screen->availableGeometry();
            move(screen->geometry().width() - width() - 20,
                 area.bottom() + 1 - height() - area.top());
        }
        if (wParam)
            repaint();
        return 0;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}
