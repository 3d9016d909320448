#include "CShowTipsDlg.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

#include "FailureHint.h"
#include "ProgramState.h"
#include "QuorvexMessages.h"

namespace {

// The strip is 179 x 26 dialog units. A dialog unit is a quarter of the dialog font's average
// character width across and an eighth of its height down; the 8-point dialog font at 96 dots
// per inch gives 6 x 13 pixels, so the strip is MulDiv(179, 6, 4) x MulDiv(26, 13, 8) pixels,
// rounded as MulDiv rounds. Qt scales these logical pixels on a dense screen.
constexpr int DialogUnitsToPixels(int units, int base, int divisor) {
    return (units * base + divisor / 2) / divisor;
}
constexpr int kWidth = DialogUnitsToPixels(179, 6, 4);  // 269
constexpr int kHeight =
    DialogUnitsToPixels(26, 13, 8);  // 42; grows for a text that needs more lines
constexpr int kMarginX = 6;
constexpr int kMarginY = 2;
// The tip's face; where it is missing, a Kai face of the system stands in (AR PL UKai, from
// fonts-arphic-ukai, which the project's scripts install).
constexpr char16_t kTipFace[] = u"华文楷体";
constexpr int kTipFontHeight = 20;  // the character cell's height in pixels

QFont TipFont() {
    QFont font;
    font.setFamilies({QString::fromStdU16String(kTipFace), QStringLiteral("AR PL UKai CN"),
                      QStringLiteral("AR PL KaitiM GB"), QStringLiteral("KaiTi")});
    font.setStyleHint(QFont::Serif);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    // A cell height of 20: Qt sizes a font by its em, so the em is scaled by what the face's
    // ascent and descent add up to.
    font.setPixelSize(kTipFontHeight);
    const int cell = QFontMetrics(font).height();
    if (cell > 0 && cell != kTipFontHeight)
        font.setPixelSize(std::max(1, kTipFontHeight * kTipFontHeight / cell));
    return font;
}

}  // namespace

CShowTipsDlg::CShowTipsDlg(QWidget *parent) : CDialog(IDD_TIPS_DIALOG, parent) {
    MakeFloatingWindow();
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(kWidth, kHeight);
    m_text = new QLabel(this);
    m_text->setWordWrap(true);
    m_text->setFont(TipFont());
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
