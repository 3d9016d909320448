// A controller on recording back-ends, in a program directory of its own, logged in to the real
// speech library with its scripted engine; messages travel over the real event loop.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "RecordingLayers.h"
#include "ScopedEnv.h"
#include "TempProgramDirectory.h"
#include "msc.h"
#include "platform/devices/RecordingDeviceWatch.h"
#include "platform/files/ProgramDirectory.h"
#include "platform/hotkeys/RecordingHotKeys.h"
#include "platform/messageboxes/RecordingMessageBoxes.h"
#include "platform/tray/RecordingTrayShell.h"
#include "shell/AppSettings.h"
#include "shell/CQuorvexDlg.h"
#include "shell/ProgramState.h"
#include "shell/QuorvexMessages.h"

namespace fs = std::filesystem;

// A message id that only this fixture posts. `TestDlg` counts it and answers it without passing it
// on, so `Settle` can tell when everything queued before it has been handled.
constexpr UINT kProbe = WM_USER + 999;

// The controller with a note of every message it handled.
class TestDlg : public CQuorvexDlg {
  public:
    using CQuorvexDlg::CQuorvexDlg;
    // Every message is recorded before dispatch, the probe included. Only `kProbe` is kept from
    // the controller's own handling.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        handled.push_back({message, wParam});
        if (message == kProbe) {
            ++probes;
            return 0;
        }
        return CQuorvexDlg::WindowProc(message, wParam, lParam);
    }
    struct Handled {
        UINT message;
        WPARAM wParam;
    };
    // Holds the messages handled since `Start` or the last `TipRequests`, because both of them
    // clear it.
    std::vector<Handled> handled;
    int probes = 0;
};

// -1 means the controller has not asked to exit. `SetUp` resets it because it outlives each test.
inline int g_exitCode = -1;
// Passed to the controller as its exit hook, so an exit request only stores the code and the test
// process keeps running.
inline void RecordExit(int code) {
    g_exitCode = code;
}

using qvtest::ReadFile;

class ControllerTest : public testing::Test {
  protected:
    // The settings, status text, language name, tip mode and listening flag are globals that the
    // controller writes. Each test resets them so that it starts from the same idle state.
    void SetUp() override {
        fs::create_directories(dir_ / "config");
        fs::create_directories(dir_ / "home");
        g_settings = AppSettings();
        g_statusText.clear();
        g_languageName.clear();
        g_tipMode = 0;
        g_listening = false;
        g_exitCode = -1;
        // A device path that the controller treats as the mouse being present.
        // `StartsUpWithoutTheMouse` replaces it with another path, and the controller then reports
        // no connection.
        devices_.present = {
            "\\\\?\\hid#vid_0617&pid_1004&mi_01#0003&0617&1004&0001#"
            "{4d1e55b2-f16f-11cf-88cb-001111000030}"};
    }

    // The controller is destroyed before the logout. The old working directory is restored because
    // start-up makes the program directory the current one.
    void TearDown() override {
        dlg_.reset();
        MSPLogout();
        fs::current_path(oldCwd_);
    }

    ControllerServices Services() {
        ControllerServices s;
        s.hotKeys = &hotKeys_;
        s.devices = &devices_;
        s.messageBoxes = &boxes_;
        s.tray = &tray_;
        s.speech = &speech_;
        s.commands = &commands_;
        s.exitProcess = &RecordExit;
        return s;
    }

    // Starts the controller; tips take no time unless a test wants the real second.
    void Start(int tipWaitMs = 0) {
        // After `OnInitDialog`, `Settle` delivers the start-up messages. The speech calls and the
        // handled list are then cleared, so a test sees only what its own actions cause.
        dlg_ = std::make_unique<TestDlg>(Services());
        dlg_->m_tipWaitMs = tipWaitMs;
        ASSERT_TRUE(dlg_->OnInitDialog());
        Settle();
        speech_.Take();
        dlg_->handled.clear();
    }

    // Handles every message that is queued, and every message those handlers queue.
    void Settle() {
        // Each round posts a probe and pumps the loop until the probe is handled. If the probe was
        // the only new entry, nothing was queued ahead of it and the queue is empty. Otherwise
        // those handlers may have posted more, so another round follows. For example, two queued
        // messages give growth of 3, then the next round gives 1 and returns. After 100 rounds the
        // test fails on an endless message chain.
        for (int round = 0; round < 100; ++round) {
            size_t before = dlg_->handled.size();
            int probes = dlg_->probes;
            dlg_->PostMessage(kProbe);
            while (dlg_->probes == probes)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            if (dlg_->handled.size() == before + 1)
                return;
        }
        FAIL() << "messages keep coming";
    }

    void Press() {
        // In this void helper, `ASSERT` leaves only the helper, not the calling test.
        ASSERT_TRUE(hotKeys_.Press(HOTKEY_VOICE_DOWN));
        Settle();
    }
    void Release() {
        ASSERT_TRUE(hotKeys_.Press(HOTKEY_VOICE_UP));
        Settle();
    }

    // The wParams of the tip requests handled since the last call.
    std::vector<WPARAM> TipRequests() {
        std::vector<WPARAM> out;
        for (const auto &h : dlg_->handled)
            if (h.message == UM_SHOWTIP)
                out.push_back(h.wParam);
        dlg_->handled.clear();
        return out;
    }

    // The texts of the log list, without their time stamps.
    std::vector<std::string> LogLines() {
        std::vector<std::string> out;
        for (int i = 0; i < dlg_->m_logList->count(); ++i)
            out.push_back(dlg_->m_logList->item(i)->text().mid(22).toStdString());
        return out;
    }

    std::string Journal() { return ReadFile(dir_ / "journal.txt"); }
    std::string WordLog() { return ReadFile(dir_ / "word.log"); }

    void WriteSettings(const std::string &lines) {
        // Binary mode keeps the `\r\n` endings exactly as written, so callers pass key=value lines
        // that already end in `\r\n`.
        std::ofstream(dir_ / "config" / "config.ini", std::ios::binary) << "[Setting]\r\n" << lines;
    }

    // Members are built in declaration order. The directory must exist before `dir_` reads its
    // path. `oldCwd_` is taken before `Start` changes the working directory.
    qvtest::TempProgramDirectory program_{"controller"};
    const fs::path dir_ = program_.Path();
    const fs::path oldCwd_ = fs::current_path();
    // Points the per-user config home into the test directory, so the autostart entry lands under
    // `dir_/home`.
    qvtest::ScopedEnv configHome_{"XDG_CONFIG_HOME", (dir_ / "home").string()};
    qvtest::ScopedEnv mscParams_{"MSC_PARAMS",
                                 "engine = scripted, journal = " + (dir_ / "journal.txt").string()};
    RecordingHotKeys hotKeys_;
    RecordingDeviceWatch devices_;
    RecordingMessageBoxes boxes_;
    RecordingTrayShell tray_;
    RecordingSpeechLayer speech_;
    RecordingCommandLayer commands_;
    std::unique_ptr<TestDlg> dlg_;
};
