// The tips window on a real X server: its colour for each tip mode, its text in the Kai face,
// centred or left-aligned as composed, and its place at the bottom right of the work area.
#include <QFontInfo>
#include <QLabel>

#include "FaceFixture.h"

namespace {

// The box around the near-white (text) pixels of `image`.
QRect TextBox(const QImage &image) {
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 200 && c.green() > 200 && c.blue() > 200)
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

TEST_F(FaceTest, TipsShowTheirColourTextAndAlignmentOnTheScreen) {
    struct Row {
        const char *shot;
        int tipMode;
        const char16_t *status;
        const char16_t *language;
        QColor background;
        bool centred;
        const char *text;
    } rows[] = {
        {"tip_dictation", 0, u"今天天气很好", u"普通话", QColor(0, 50, 200), false,
         "打字[普通话]:今天天气很好"},
        {"tip_command", 1, u"北京的天气", u"四川话", QColor(108, 123, 139), false,
         "搜索[四川话]:北京的天气"},
        {"tip_switch", 0, u"识别语言切换为:英语", u"英语", QColor(0, 50, 200), true,
         "识别语言切换为:英语"},
        {"tip_failure", -1, u"start listen failed 10108", u"粤语", QColor(150, 24, 24), false,
         "粤语start listen failed 10108 (no offline model for this language; see README: "
         "Languages and models)"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.shot);
        g_tipMode = row.tipMode;
        g_statusText = row.status;
        g_languageName = row.language;
        CShowTipsDlg tips;
        tips.ShowWindow(SW_SHOW);
        ASSERT_TRUE(WaitMapped(&tips));
        qvtest::Pump(std::chrono::milliseconds(100));
        EXPECT_EQ(tips.m_text->text().toStdString(), row.text);
        EXPECT_TRUE(
            QFontInfo(tips.m_text->font()).family().startsWith(QStringLiteral("AR PL UKai")))
            << QFontInfo(tips.m_text->font()).family().toStdString();

        // Where it is: 20 pixels from the screen's right edge, its bottom on the work area's.
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
        EXPECT_EQ(tips.width(), 269) << "179 dialog units";
        EXPECT_GE(tips.height(), 42) << "26 dialog units";
        EXPECT_EQ(tips.x(), screen.width() - tips.width() - 20);
        EXPECT_EQ(tips.geometry().bottom() + 1, work.bottom() + 1 - work.top());

        // What the screen shows: the strip's colour, white text, and exactly what Qt draws.
        const QImage shot = ScreenPixels(tips.geometry());
        shot.save(QString::fromStdString(ScreenshotPath(row.shot)));
        EXPECT_EQ(shot.pixelColor(1, 1), row.background);
        EXPECT_EQ(shot.pixelColor(shot.width() - 2, shot.height() - 2), row.background);
        EXPECT_EQ(shot, tips.grab().toImage().convertToFormat(QImage::Format_RGB32));
        const QRect text = TextBox(shot);
        ASSERT_FALSE(text.isEmpty());
        const int left = text.left(), right = shot.width() - 1 - text.right();
        if (row.centred)
            EXPECT_LE(std::abs(left - right), 3) << left << " " << right;
        else
            EXPECT_LE(left, 10) << "left-aligned";
        // Centred vertically.
        EXPECT_LE(std::abs(text.top() - (shot.height() - 1 - text.bottom())), 6);
    }
}

}  // namespace
