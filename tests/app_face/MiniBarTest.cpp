// The mini bar on a real X server, clicked and dragged through XTest at the coordinates of its
// hit areas: what each press and release sends to the controller, the pressed images on the
// screen, dragging and the clamp at the screen's edges, and the keyboard focus that stays in the
// user's text field throughout.
#include <fcntl.h>
#include <sys/stat.h>

#include <QLabel>
#include <QTextEdit>
#include <set>

#include "FaceFixture.h"

namespace {

using Strings = std::vector<std::string>;

// The controller with some commands kept from running (they would open a menu or a dialog).
class FaceDlg : public TestDlg {
  public:
    using TestDlg::TestDlg;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_COMMAND && swallow.count(LOWORD(wParam))) {
            handled.push_back({message, wParam});
            return 0;
        }
        return TestDlg::WindowProc(message, wParam, lParam);
    }
    std::set<UINT> swallow;
};

std::string Msg(UINT message, WPARAM wParam) {
    return std::to_string(message) + " " + std::to_string(wParam);
}

class MiniBarTest : public FaceTest {
  protected:
    void SetUp() override {
        FaceTest::SetUp();
        // A stand-in for the desktop's opener of web addresses: it notes what it was given.
        const fs::path bin = dir_ / "fakebin";
        fs::create_directories(bin);
        const fs::path opener = bin / "xdg-open";
        std::ofstream(opener) << "#!/bin/sh\necho \"$1\" >> '" << (dir_ / "opened.txt").string()
                              << "'\n";
        fs::permissions(opener, fs::perms::owner_all);
        const char *path = getenv("PATH");
        path_ = std::make_unique<qvtest::ScopedEnv>(
            "PATH", (bin.string() + ":" + (path ? path : "/usr/bin:/bin")).c_str());
    }

    void StartBar() {
        ControllerServices services = Services();
        services.tray = &realTray_;
        services.speech = &named_;
        auto dlg = std::make_unique<FaceDlg>(services);
        face_ = dlg.get();
        face_->swallow = {ID_LANGUAGE_MENU, ID_CUSTOM_FUNCTIONS};
        dlg_ = std::move(dlg);
        dlg_->m_tipWaitMs = 0;
        ASSERT_TRUE(dlg_->OnInitDialog());
        Settle();
        ASSERT_NE(dlg_->m_pMiniBar, nullptr);
        ASSERT_TRUE(WaitMapped(dlg_->m_pMiniBar));
        dlg_->handled.clear();
    }

    // The messages of the table that the controller got (tips and logs left out).
    Strings BarMessages() {
        Strings out;
        for (const auto &h : dlg_->handled)
            if (h.message == WM_HOTKEY || h.message == UM_SETMODE || h.message == WM_COMMAND)
                out.push_back(Msg(h.message, h.wParam));
        dlg_->handled.clear();
        return out;
    }

    // The colour of bitmap `id` at (x, y), and that of the bar on the screen at client (x, y).
    static QColor BitmapPixel(int id, int x, int y) {
        return QImage(QStringLiteral(":/res/bar%1.png").arg(id)).pixelColor(x, y);
    }
    QColor ScreenPixel(int x, int y) {
        const QPoint at = BarPoint(x, y);
        return ScreenPixels(QRect(at, QSize(1, 1))).pixelColor(0, 0);
    }

    FaceDlg *face_ = nullptr;
    std::unique_ptr<qvtest::ScopedEnv> path_;
};

TEST_F(MiniBarTest, EachHitAreaSendsWhatTheTableSays) {
    StartBar();
    CMiniBar *bar = dlg_->m_pMiniBar;
    EXPECT_EQ(bar->size(), QSize(384, 64)) << "the size of bitmap 190";
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(bar->pos(), QPoint(area.width() - 400, area.height() - 120));

    struct Row {
        const char *what;
        QPoint press, release;
        Strings messages;
    } rows[] = {
        {"microphone",
         {30, 30},
         {30, 30},
         {Msg(WM_HOTKEY, HOTKEY_VOICE_DOWN), Msg(WM_HOTKEY, HOTKEY_VOICE_UP)}},
        {"dictation", {95, 45}, {95, 45}, {Msg(UM_SETMODE, 0)}},
        {"command", {157, 45}, {157, 45}, {Msg(UM_SETMODE, 1)}},
        {"language", {280, 45}, {280, 45}, {Msg(WM_COMMAND, ID_LANGUAGE_MENU)}},
        // 313 and 314 are in the language button's press area, not in its release area.
        {"language edge", {313, 45}, {313, 45}, {}},
        {"custom functions", {346, 45}, {346, 45}, {Msg(WM_COMMAND, ID_CUSTOM_FUNCTIONS)}},
        {"drag strip", {200, 10}, {200, 10}, {}},
        {"between buttons", {125, 45}, {125, 45}, {}},
        {"web site", {220, 45}, {220, 45}, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        PressAt(BarPoint(row.press.x(), row.press.y()));
        ReleaseAt(BarPoint(row.release.x(), row.release.y()));
        EXPECT_EQ(BarMessages(), row.messages);
        EXPECT_TRUE(bar->isVisible());
    }
    // The web site was opened by the desktop's opener.
    EXPECT_TRUE(qvtest::WaitUntil(
        [&] {
            return ReadFile(dir_ / "opened.txt") == std::string(CMiniBar::kMakerWebSite) + "\n";
        },
        10))
        << ReadFile(dir_ / "opened.txt");
    EXPECT_EQ(dlg_->m_mode, 1) << "the command-mode button was the last mode pressed";

    // The close area hides the bar; the tray's "显示工具条" shows it again.
    ClickAt(BarPoint(376, 6));
    EXPECT_TRUE(qvtest::PumpUntil([&] { return !bar->isVisible(); }, 5));
    dlg_->SendMessage(WM_COMMAND, ID_SHOW_MINI_BAR, 0);
    EXPECT_TRUE(WaitMapped(bar));
}

TEST_F(MiniBarTest, MicrophoneReleasedOutsideItKeepsListening) {
    StartBar();
    CMiniBar *bar = dlg_->m_pMiniBar;
    // Pressed on the microphone, the pointer goes to the screen's right edge: the bar follows
    // until it meets the edge, so the button comes up far right of the microphone.
    PressAt(BarPoint(30, 30));
    EXPECT_TRUE(g_listening);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    for (int step = 1; step <= 4; ++step) {
        const QPoint at = BarPoint(30, 30);
        x_.MoveTo(std::min(screen.right(), at.x() + 120), at.y());
        Pump();
    }
    x_.MoveTo(screen.right(), BarPoint(30, 30).y());
    Pump();
    EXPECT_EQ(bar->x(), screen.width() - bar->width()) << "the bar stops at the right edge";
    x_.Button(1, false);
    Pump();
    EXPECT_EQ(BarMessages(), (Strings{Msg(WM_HOTKEY, HOTKEY_VOICE_DOWN)}))
        << "no voice-key release from outside the microphone";
    EXPECT_TRUE(g_listening) << "listening goes on";
    // The voice key's own release ends it.
    ASSERT_TRUE(hotKeys_.Press(HOTKEY_VOICE_UP));
    Settle();
    EXPECT_FALSE(g_listening);
}

TEST_F(MiniBarTest, PressedImagesStayUntilTheRowIsRedrawn) {
    StartBar();
    // Inside a button's image, away from its label.
    const QPoint inside(3, 14);
    auto shows = [&](int id, int x) {
        return ScreenPixel(x + inside.x(), 33 + inside.y()) ==
               BitmapPixel(id, inside.x(), inside.y());
    };
    ASSERT_NE(BitmapPixel(204, 3, 14), BitmapPixel(205, 3, 14)) << "pressed and normal differ";
    EXPECT_TRUE(shows(209, 84) && shows(205, 148)) << "both modes drawn normal at first";

    ClickAt(BarPoint(157, 45));
    EXPECT_TRUE(shows(204, 148)) << "command mode drawn pressed";
    EXPECT_TRUE(shows(209, 84));
    // A click on the microphone leaves the row as it is.
    ClickAt(BarPoint(30, 30));
    EXPECT_TRUE(shows(204, 148));
    EXPECT_TRUE(ScreenPixel(10, 10) == BitmapPixel(213, 10, 10)) << "the microphone is up again";
    ClickAt(BarPoint(95, 45));
    EXPECT_TRUE(shows(208, 84)) << "dictation drawn pressed";
    EXPECT_TRUE(shows(205, 148)) << "command drawn normal again";
    dlg_->m_pMiniBar->Surface().save(QString::fromStdString(ScreenshotPath("minibar")));

    // The settings dialog's refresh, passed on by the controller, draws a button's normal image.
    ClickAt(BarPoint(280, 45));
    EXPECT_TRUE(shows(195, 272)) << "language drawn pressed";
    dlg_->SendMessage(UM_BARREFRESH, 1, 0);
    Pump();
    EXPECT_TRUE(shows(194, 272));
    // A fresh paint of the bar shows bitmap 190 alone.
    dlg_->m_pMiniBar->ShowWindow(SW_HIDE);
    dlg_->m_pMiniBar->ShowWindow(SW_SHOWNOACTIVATE);
    ASSERT_TRUE(WaitMapped(dlg_->m_pMiniBar));
    Pump();
    EXPECT_TRUE(shows(209, 84));
}

TEST_F(MiniBarTest, DraggingMovesTheBarInsideTheScreen) {
    StartBar();
    CMiniBar *bar = dlg_->m_pMiniBar;
    auto drag = [&](QPoint from, QPoint by) {
        const QPoint start = BarPoint(from.x(), from.y());
        PressAt(start);
        for (int step = 1; step <= 4; ++step) {
            x_.MoveTo(start.x() + by.x() * step / 4, start.y() + by.y() * step / 4);
            Pump();
        }
        x_.Button(1, false);
        Pump();
    };
    const QPoint before = bar->pos();
    drag({200, 10}, {-150, -100});
    EXPECT_EQ(bar->pos(), before + QPoint(-150, -100)) << "the strip drags the bar";

    // Dragging from the language button does nothing, and its release outside opens no menu.
    const QPoint here = bar->pos();
    drag({280, 45}, {-60, -60});
    EXPECT_EQ(bar->pos(), here);
    EXPECT_EQ(BarMessages(), Strings{});

    // Past the edges: the bar stays whole on the screen.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    drag({200, 10}, {-2000, -2000});
    EXPECT_EQ(bar->pos(), QPoint(0, 0));
    drag({200, 10}, {3000, 3000});
    EXPECT_EQ(bar->pos(), QPoint(screen.width() - 384, screen.height() - 64));

    // The microphone drags too, while the voice key is simulated.
    const QPoint corner = bar->pos();
    drag({30, 30}, {-100, -50});
    EXPECT_EQ(bar->pos(), corner + QPoint(-100, -50));
    EXPECT_EQ(BarMessages(),
              (Strings{Msg(WM_HOTKEY, HOTKEY_VOICE_DOWN), Msg(WM_HOTKEY, HOTKEY_VOICE_UP)}));
}

TEST_F(MiniBarTest, ModeButtonsChooseTheColourAndPrefixOfTheListeningTip) {
    StartBar();
    struct Row {
        QPoint button;
        QColor strip;
        const char *text;
    } rows[] = {
        {{157, 45}, QColor(108, 123, 139), "搜索[普通话]:"},
        {{95, 45}, QColor(0, 50, 200), "打字[普通话]:"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text);
        ClickAt(BarPoint(row.button.x(), row.button.y()));
        // Held down with the microphone: the tip stays while listening.
        PressAt(BarPoint(30, 30));
        CShowTipsDlg *tips = dlg_->m_pTipsDlg;
        ASSERT_NE(tips, nullptr);
        ASSERT_TRUE(WaitMapped(tips));
        Pump();
        EXPECT_EQ(tips->m_text->text().toStdString(), row.text);
        EXPECT_EQ(ScreenPixels(tips->geometry()).pixelColor(1, 1), row.strip);
        ReleaseAt(BarPoint(30, 30));
    }
}

TEST_F(MiniBarTest, ClicksOnTheBarLeaveTheFocusInTheUsersField) {
    qvtest::TextField field;
    ASSERT_TRUE(field.Focus());
    StartBar();
    QWidget *focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    const WId fieldWindow = focused->window()->winId();
    auto xFocus = [&] {
        Window w = 0;
        int revert = 0;
        XGetInputFocus(x_.display(), &w, &revert);
        return w;
    };
    ASSERT_EQ(xFocus(), fieldWindow);
    for (QPoint p : {QPoint(30, 30), QPoint(95, 45), QPoint(157, 45), QPoint(200, 10)}) {
        ClickAt(BarPoint(p.x(), p.y()));
        EXPECT_EQ(xFocus(), fieldWindow) << "after a click at " << p.x() << "," << p.y();
        EXPECT_EQ(QApplication::focusWidget(), focused);
        EXPECT_NE(QGuiApplication::focusWindow(), dlg_->m_pMiniBar->windowHandle());
    }
    // What the user types still arrives in the field.
    x_.Tap(XKeysymToKeycode(x_.display(), XK_a));
    EXPECT_EQ(field.WaitFor("a", 5), "a");
    // Escape and Enter on the bar do nothing to it.
    EXPECT_TRUE(dlg_->m_pMiniBar->PreTranslateMessage(WM_KEYDOWN, VK_ESCAPE, 0));
    EXPECT_TRUE(dlg_->m_pMiniBar->PreTranslateMessage(WM_KEYDOWN, VK_RETURN, 0));
}

}  // namespace
