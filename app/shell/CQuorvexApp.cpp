/*
 * Parses the command line and builds the program's platform services, then runs the main dialog
 * for the whole life of the application. InitInstance refuses a second instance, wires the
 * hot-key, device, message-box, tray, speech and command back-ends into a ControllerServices
 * record of borrowed pointers, and runs the dialog inside a scope. The dialog is destroyed before
 * InitInstance returns, while the owning pointers stay alive in the app object.
 */
#include "CQuorvexApp.h"

#include <cstdlib>
#include <cstring>

#include "CommandLayer.h"
#include "QuorvexMessages.h"
#include "SpeechLayer.h"
#include "device/AssumeConnectedWatch.h"
#include "platform/devices/UdevDeviceWatch.h"
#include "platform/hotkeys/X11HotKeys.h"
#include "platform/messageboxes/QtMessageBoxes.h"
#include "platform/session/SingleInstance.h"
#include "platform/session/TerminationSignals.h"
#include "platform/tray/QtTrayShell.h"

namespace {

constexpr char kInstanceName[] = "tikoSmart";

// _Exit ends the process without atexit handlers or static destructors; the dialog gets it as
// exitProcess.
[[noreturn]] void ExitAtOnce(int code) {
    std::_Exit(code);
}

}  // namespace

const char kAppUsage[] =
    "usage: quorvex [--assume-connected]\n"
    "  --assume-connected  act as if the mouse were plugged in: F15 (voice key down)\n"
    "                      and F16 (voice key up) then work from any keyboard\n";

// Any argument but the three known ones stops parsing; false means `message` holds the text to
// print and the program should not start.
bool ParseAppOptions(int argc, char **argv, AppOptions *options, std::string *message) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--assume-connected") == 0) {
            options->assumeConnected = true;
        } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            *message = kAppUsage;
            return false;
        } else {
            *message = std::string("quorvex: unknown option ") + argv[i] + " (try --help)\n";
            return false;
        }
    }
    return true;
}

CQuorvexApp::CQuorvexApp(const AppOptions &options) : m_options(options) {}

CQuorvexApp::~CQuorvexApp() = default;

bool CQuorvexApp::InitInstance() {
    m_messageBoxes = std::make_unique<QtMessageBoxes>();
    // Held until the process ends.
    static SingleInstance instance;
    bool alreadyRunning = false;
    // Only a failure that reports a running instance stops the start; any other failure falls
    // through and the program runs on.
    if (!instance.Create(kInstanceName, &alreadyRunning) && alreadyRunning) {
        m_messageBoxes->MessageBox(nullptr, u"程序正在运行，请不要重复启动", u"Warning",
                                   MB_ICONWARNING);
        return false;
    }

    m_hotKeys = std::make_unique<X11HotKeys>();
    std::unique_ptr<DeviceWatch> devices = std::make_unique<UdevDeviceWatch>();
    // The wrapper takes ownership of the real watch.
    if (m_options.assumeConnected)
        devices = std::make_unique<AssumeConnectedWatch>(std::move(devices));
    m_devices = std::move(devices);
    m_tray = std::make_unique<QtTrayShell>();
    m_speech = CreateSpeechLayer();
    m_commands = CreateCommandLayer();

    ControllerServices services;
    services.hotKeys = m_hotKeys.get();
    services.devices = m_devices.get();
    services.messageBoxes = m_messageBoxes.get();
    services.tray = m_tray.get();
    services.speech = m_speech.get();
    services.commands = m_commands.get();
    services.exitProcess = &ExitAtOnce;
    {
        CQuorvexDlg dialog(services);
        // A termination signal ends the program through OnExit, the same path as the exit command.
        PostOnTermination(&dialog, WM_COMMAND, ID_EXIT);
        dialog.DoModal();
    }
    // The loop has already run to its end here, so there is nothing more to start.
    return false;
}
