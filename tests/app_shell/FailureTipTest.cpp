// Failures the user must see: the tips window's strip for each tip mode (sampled from the real
// widget), the hints a failure tip carries, and a press whose recorder cannot open a microphone,
// through the program's own speech layer.
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <cmath>

#include "AlsaFileSource.h"
#include "ControllerFixture.h"
#include "RecordingKeyboard.h"
#include "shell/CShowTipsDlg.h"
#include "shell/FailureHint.h"

namespace {

// WCAG's contrast ratio of two colours.
double Contrast(QColor a, QColor b) {
    auto luminance = [](QColor c) {
        auto channel = [](double v) {
            v /= 255;
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
    };
    double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// What the strip shows, as pixels.
QImage Shot(CShowTipsDlg &tips) {
    return tips.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

int CountNearWhite(const QImage &image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            QColor c = image.pixelColor(x, y);
            n += c.red() > 200 && c.green() > 200 && c.blue() > 200;
        }
    return n;
}

TEST_F(ControllerTest, EveryTipModeGivesAStripOnWhichTheWhiteTextCanBeRead) {
    struct Row {
        int tipMode;
        const char16_t *status;
        QColor background;
        double contrast;  // at least, against white
    } rows[] = {
        // The two colours of the modes are given; grey-blue stays under 4.5:1.
        {0, u"今天", QColor(0, 50, 200), 4.5},
        {1, u"北京", QColor(108, 123, 139), 3},
        {-1, u"start listen failed 10108", QColor(150, 24, 24), 4.5},
        {-1, u"speech recognizer init failed:-1", QColor(150, 24, 24), 4.5},
    };
    g_languageName = u"普通话";
    for (const Row &row : rows) {
        SCOPED_TRACE(row.tipMode);
        g_tipMode = row.tipMode;
        g_statusText = row.status;
        CShowTipsDlg tips;
        tips.ShowWindow(SW_SHOW);
        const QImage shot = Shot(tips);
        EXPECT_EQ(shot.pixelColor(1, 1), row.background);
        EXPECT_EQ(shot.pixelColor(shot.width() - 2, shot.height() - 2), row.background);
        EXPECT_GE(Contrast(shot.pixelColor(1, 1), Qt::white), row.contrast)
            << "white text reads on it";
        EXPECT_GT(CountNearWhite(shot), 20) << "the text is drawn";
        // The whole text fits: the strip grows upwards for a long failure and keeps its bottom.
        EXPECT_GE(tips.m_text->height(), tips.m_text->heightForWidth(tips.m_text->width()));
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        EXPECT_EQ(tips.geometry().bottom(), area.bottom() - area.top());
    }
}

TEST_F(ControllerTest, FailureTipsTellWhatToDoAfterTheFailureText) {
    struct Row {
        const char16_t *status;
        const char *tip;
    } rows[] = {
        {u"start listen failed 10108",
         "普通话start listen failed 10108 (no offline model for this language; see README: "
         "Languages and models)"},
        {u"speech recognizer init failed:-1",
         "普通话speech recognizer init failed:-1 (no microphone could be opened)"},
        {u"start listen failed -4",
         "普通话start listen failed -4 (the microphone would not record)"},
        {u"start listen failed 10115", "普通话start listen failed 10115"},
        {u"start listen failed 101080", "普通话start listen failed 101080"},
    };
    g_languageName = u"普通话";
    g_tipMode = -1;
    for (const Row &row : rows) {
        g_statusText = row.status;
        bool centred = true;
        EXPECT_EQ(CShowTipsDlg::ComposeText(&centred).toStdString(), row.tip);
        EXPECT_FALSE(centred);
    }
    // Only a failure carries a hint; the same words as recognised text are shown as they are.
    g_tipMode = 0;
    g_statusText = u"start listen failed 10108";
    bool centred = false;
    EXPECT_EQ(CShowTipsDlg::ComposeText(&centred).toStdString(),
              "打字[普通话]:start listen failed 10108");
}

// The controller on the program's own speech layer, with a capture device that is ALSA's file
// plug-in (or, when the test says so, one that does not exist).
class RealSpeechTest : public ControllerTest {
  protected:
    void SetUp() override {
        ControllerTest::SetUp();
        audio_ = std::make_unique<qvtest::AlsaFileSource>((dir_ / "alsa").string());
        audio_->UseFile(std::vector<int16_t>(16000, 1000));
        std::ofstream(dir_ / "talk.script") << "loop\nsession\n  final result 你好\n";
        mscParams_.Set(("engine = scripted, script = " + (dir_ / "talk.script").string() +
                        ", journal = " + (dir_ / "journal.txt").string())
                           .c_str());
    }
    void TearDown() override {
        ControllerTest::TearDown();
        audio_.reset();
    }
    void StartReal(int tipWaitMs) {
        ControllerServices services = Services();
        services.speech = layer_.get();
        dlg_ = std::make_unique<TestDlg>(services);
        dlg_->m_tipWaitMs = tipWaitMs;
        ASSERT_TRUE(dlg_->OnInitDialog());
        Settle();
        dlg_->handled.clear();
    }

    std::unique_ptr<SpeechLayer> layer_ = CreateSpeechLayer();
    std::unique_ptr<qvtest::AlsaFileSource> audio_;
    qvtest::RecordingKeyboard typed_;
    qvtest::ScopedEnv captureDevice_{"QV_CAPTURE_DEVICE", nullptr};
};

// No microphone can be opened: the press must not leave the listening tip up with nothing
// listening. The failure is shown briefly instead, logged, and the key works again.
TEST_F(RealSpeechTest, NoMicrophoneShowsTheFailureTipAndReturnsToIdle) {
    StartReal(300);
    captureDevice_.Set("no_such_capture_device");
    bool sampled = false;
    QTimer::singleShot(150, [&] {
        // Inside the brief tip's wait.
        ASSERT_NE(dlg_->m_pTipsDlg, nullptr);
        EXPECT_TRUE(dlg_->m_pTipsDlg->isVisible());
        EXPECT_EQ(dlg_->m_pTipsDlg->m_text->text().toStdString(),
                  "普通话speech recognizer init failed:-1 (no microphone could be opened)");
        EXPECT_EQ(Shot(*dlg_->m_pTipsDlg).pixelColor(1, 1), QColor(150, 24, 24));
        sampled = true;
    });
    Press();
    EXPECT_TRUE(sampled) << "the failure tip was up during its second";
    EXPECT_EQ(TipRequests(), (std::vector<WPARAM>{1, 0}))
        << "the listening tip is replaced by the brief failure tip";
    EXPECT_FALSE(dlg_->m_pTipsDlg->isVisible()) << "and nothing stays on screen";
    EXPECT_EQ(g_tipMode, -1);
    EXPECT_FALSE(g_listening);
    EXPECT_TRUE(dlg_->m_ready);
    EXPECT_EQ(LogLines().back(), "speech recognizer init failed:-1");
    EXPECT_NE(WordLog().find("\tspeech recognizer init failed:-1\r\r\n"), std::string::npos);
    EXPECT_EQ(Journal().find("begin"), std::string::npos) << "no session was opened";

    // With a microphone the next press listens and the release types what was said.
    captureDevice_.Set(nullptr);
    Press();
    EXPECT_TRUE(g_listening);
    EXPECT_EQ(g_tipMode, 0);
    Release();
    EXPECT_EQ(typed_->Screen(), u"你好");
    EXPECT_FALSE(g_listening);
    EXPECT_TRUE(dlg_->m_ready);
    EXPECT_NE(Journal().find("\nbegin language = zh_cn, accent = mandarin"), std::string::npos);
}

}  // namespace
