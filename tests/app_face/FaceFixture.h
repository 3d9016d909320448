// The controller of the program in this test process, on a private Xvfb with a window manager and
// a notification area (trayer): its real windows, its real tray icon and menus, driven with XTest
// as a user's pointer would. The speech and command layers record what they are asked (the
// speech layer names the languages as the real one does); the hot keys are the recording ones.
#pragma once

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <string>

#include "ControllerFixture.h"
#include "TextField.h"
#include "TrayHost.h"
#include "platform/tray/QtTrayShell.h"
#include "shell/CMiniBar.h"
#include "shell/CShowTipsDlg.h"
#include "speech/SpeechRec.h"
// Last: Xlib's macros (Bool, Status, None) clash with the headers above.
#include "XClient.h"

// The notification area of the run (FaceTestMain.cpp).
extern qvtest::TrayHost *g_trayHost;

// Names the language as the program's speech layer does, from the language table.
class NamingSpeechLayer : public RecordingSpeechLayer {
  public:
    void BuildSessionParams() override {
        calls.push_back("build");
        g_languageName = kLanguageTable[ValidLanguage(g_settings.Language)].displayName;
    }
};

// Where the tests leave their screenshots.
inline std::string ScreenshotPath(const std::string &name) {
    fs::create_directories(QUORVEX_SCREENSHOT_DIR);
    return std::string(QUORVEX_SCREENSHOT_DIR) + "/" + name + ".png";
}

// What is on the screen in `rect` (global coordinates), as the X server holds it.
inline QImage ScreenPixels(const QRect &rect) {
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, rect.x(), rect.y(), rect.width(), rect.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

class FaceTest : public ControllerTest {
  protected:
    void SetUp() override {
        ControllerTest::SetUp();
        ASSERT_TRUE(g_trayHost->Running() || g_trayHost->Start()) << "trayer is not running";
    }
    void TearDown() override {
        x_.Button(1, false);
        ControllerTest::TearDown();
    }

    // Starts the controller with the real tray icon; the mini bar is up (the mouse is there).
    void StartOnScreen(int tipWaitMs = 0) {
        ControllerServices services = Services();
        services.tray = &realTray_;
        services.speech = &named_;
        dlg_ = std::make_unique<TestDlg>(services);
        dlg_->m_tipWaitMs = tipWaitMs;
        ASSERT_TRUE(dlg_->OnInitDialog());
        Settle();
        ASSERT_NE(dlg_->m_pMiniBar, nullptr);
        ASSERT_TRUE(WaitMapped(dlg_->m_pMiniBar));
        named_.Take();
        dlg_->handled.clear();
    }

    // Pumps until the widget is on the screen where Qt placed it.
    bool WaitMapped(QWidget *w) {
        return qvtest::PumpUntil(
            [&]() -> bool {
                return w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed();
            },
            10);
    }

    // XTest pointer actions at a point of the bar (client coordinates), with the events handled.
    QPoint BarPoint(int x, int y) { return dlg_->m_pMiniBar->mapToGlobal(QPoint(x, y)); }
    void PressAt(const QPoint &global) {
        x_.MoveTo(global.x(), global.y());
        Pump();
        x_.Button(1, true);
        Pump();
    }
    void ReleaseAt(const QPoint &global) {
        x_.MoveTo(global.x(), global.y());
        Pump();
        x_.Button(1, false);
        Pump();
    }
    void ClickAt(const QPoint &global) {
        PressAt(global);
        ReleaseAt(global);
    }
    // Lets the X server and this process's windows catch up with what was done.
    void Pump() {
        XSync(x_.display(), False);
        qvtest::Pump(std::chrono::milliseconds(60));
        Settle();
    }

    // The messages the controller handled since the last call, as "message wParam".
    std::vector<std::string> Handled(bool keepProbes = false) {
        std::vector<std::string> out;
        for (const auto &h : dlg_->handled)
            if (keepProbes || h.message != kProbe)
                out.push_back(std::to_string(h.message) + " " + std::to_string(h.wParam));
        dlg_->handled.clear();
        return out;
    }

    // Runs `action` (which opens a menu) and, once a menu is up, `inMenu` with it, inside the
    // menu's own loop; the menu must be closed by `inMenu`.
    bool WithMenu(const std::function<void()> &action, const std::function<void(QMenu *)> &inMenu) {
        bool seen = false;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu || seen || !menu->windowHandle() || !menu->windowHandle()->isExposed())
                return;
            seen = true;
            poll.stop();
            inMenu(menu);
        });
        poll.start();
        // A click made while the previous menu is still going away can be taken by it, as a
        // user's can: the click is made again, at most twice more, when no menu came.
        for (int attempt = 0; attempt < 3 && !seen; ++attempt) {
            action();
            qvtest::PumpUntil([&] { return seen; }, 3);
        }
        qvtest::PumpUntil([&] { return seen && !QApplication::activePopupWidget(); }, 10);
        Settle();
        return seen;
    }

    // Clicks an item of an open menu through XTest.
    void ClickItem(QMenu *menu, QAction *item) {
        const QPoint at = menu->mapToGlobal(menu->actionGeometry(item).center());
        x_.MoveTo(at.x(), at.y());
        qvtest::Pump(std::chrono::milliseconds(80));
        x_.Button(1, true);
        x_.Button(1, false);
        qvtest::Pump(std::chrono::milliseconds(30));
    }

    qvtest::TrayHost &tray_host_ = *g_trayHost;
    QtTrayShell realTray_;
    NamingSpeechLayer named_;
    XClient x_;
};
