/*
 * The hidden main window that drives voice input: it turns presses and releases of the voice key,
 * from the hot keys or posted by the mini bar, into recognition sessions, then types dictated text
 * or runs it as a command, reporting each step in tips, the log list and the tray icon. WindowProc
 * routes messages through kMessageMap. m_ready gates a new press until the previous brief tip has
 * come and gone, and g_listening marks a prepared session. Device arrival and removal switch
 * m_connected, which the press path, the mini bar and the tray icon follow. OnInitDialog must run
 * before the event loop.
 */
#include "CQuorvexDlg.h"

#include <unistd.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QGuiApplication>
#include <QListWidget>
#include <QMenu>
#include <QScreen>
#include <QVBoxLayout>
#include <cstdio>

#include "AppSettings.h"
#include "CAboutDlg.h"
#include "CMiniBar.h"
#include "CSettingDlg.h"
#include "CShowTipsDlg.h"
#include "CodePage.h"
#include "CommandLayer.h"
#include "ListeningRestart.h"
#include "Menus.h"
#include "ProgramState.h"
#include "QuorvexMessages.h"
#include "SpeechLayer.h"
#include "commands/CAddShowDlg.h"
#include "device/DeviceLink.h"
#include "msc.h"
#include "platform/devices/DeviceWatch.h"
#include "platform/files/ProgramDirectory.h"
#include "platform/files/WriteLog.h"
#include "platform/hotkeys/HotKeys.h"
#include "platform/messageboxes/MessageBoxes.h"
#include "res/ProgramResources.h"

namespace {

constexpr char kLoginParams[] = "appid = 7d3e21a9, work_dir = .";
constexpr char16_t kAppName[] = u"Quorvex";
constexpr char16_t kConnectedTip[] = u"Zelvo";
constexpr char16_t kDisconnectedTip[] = u"请连接Zelvo";
constexpr char16_t kConnectedStatus[] = u"已经连接到Zelvo";
constexpr char16_t kDisconnectedStatus[] = u"Zelvo已经断开";
constexpr char16_t kSayAgain[] = u"请重说";
// Language index 1, for which ContinuousDictation is false.
constexpr int kEnglish = 1;
// The designed size of dialog 102, used when the main window is shown.
constexpr int kDialogWidth = 420;
constexpr int kDialogHeight = 300;

std::u16string Format(const char *format, int code) {
    char text[96];
    std::snprintf(text, sizeof text, format, code);
    return Utf8ToWide(text);
}

// Command mode clears both continuous settings in memory, so this is false in mode 1 until the
// settings are loaded again.
bool ContinuousDictation() {
    return (g_settings.LongPressModel || g_settings.AutoModify) && g_settings.Language != kEnglish;
}

}  // namespace

const MessageEntry<CQuorvexDlg> CQuorvexDlg::kMessageMap[] = {
    {WM_HOTKEY, 0, 0, &CQuorvexDlg::OnHotKey},
    {UM_SETMODE, 0, 0, &CQuorvexDlg::OnSetMode},
    {UM_SHOWTIP, 0, 0, &CQuorvexDlg::OnShowTip},
    {UM_ADDLOG, 0, 0, &CQuorvexDlg::OnAddLog},
    {UM_BARREFRESH, 0, 0, &CQuorvexDlg::OnBarRefresh},
    {UM_TRAYICON, 0, 0, &CQuorvexDlg::OnTrayIcon},
    {WM_DEVICECHANGE, 0, 0, &CQuorvexDlg::OnDeviceChange},
    {WM_CLOSE, 0, 0, &CQuorvexDlg::OnClose},
    {WM_SYSCOMMAND, 0, 0, &CQuorvexDlg::OnSysCommand},
    {WM_COMMAND, ID_SHOW_MAIN_WINDOW, ID_SHOW_MAIN_WINDOW, &CQuorvexDlg::OnShowMainWindow},
    {WM_COMMAND, ID_SETTINGS, ID_SETTINGS, &CQuorvexDlg::OnSettings},
    {WM_COMMAND, ID_SHOW_MINI_BAR, ID_SHOW_MINI_BAR, &CQuorvexDlg::OnShowMiniBarCommand},
    {WM_COMMAND, ID_EXIT, ID_EXIT, &CQuorvexDlg::OnExit},
    {WM_COMMAND, ID_CUSTOM_FUNCTIONS, ID_CUSTOM_FUNCTIONS, &CQuorvexDlg::OnCustomFunctions},
    {WM_COMMAND, ID_LANGUAGE_MENU, ID_LANGUAGE_MENU, &CQuorvexDlg::OnLanguageMenu},
    {WM_COMMAND, ID_LANGUAGE_FIRST, ID_LANGUAGE_LAST, &CQuorvexDlg::OnLanguage},
    {WM_INITMENUPOPUP, 0, 0, &CQuorvexDlg::OnInitMenuPopup},
};

// Starting from the current count means restarts posted before the dialog existed are never taken
// for a restart pair.
CQuorvexDlg::CQuorvexDlg(const ControllerServices &services, QWidget *parent)
    : CDialog(IDD_QUORVEX_DIALOG, parent),
      m_services(services),
      m_restartsSeen(ListeningRestartsPosted()) {
    LoadProgramResources();
    setWindowTitle(QStringLiteral("Zelvo"));
    setWindowIcon(QIcon(QStringLiteral(":/res/icon150.png")));
    resize(kDialogWidth, kDialogHeight);
    m_logList = new QListWidget(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_logList);
    SetDlgItem(IDC_LOG_LIST, m_logList);
}

// g_mainWnd is cleared only while it still names this dialog. After DestroyWindow the child
// pointers are null and these deletes do nothing.
CQuorvexDlg::~CQuorvexDlg() {
    if (g_mainWnd == this)
        g_mainWnd = nullptr;
    delete m_pMiniBar;
    delete m_pCustomDlg;
    delete m_pSettingDlg;
    delete m_pTipsDlg;
}

LRESULT CQuorvexDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // A zero message never matches, so nothing is re-added while the registered id is still
    // unknown; the message is still dispatched afterwards.
    if (message != 0 && message == m_taskbarCreatedMsg) {
        // The notification area came back (its host restarted): the icon is added again.
        m_trayIcon.icon = m_connected ? IDR_ICON_CONNECTED : IDR_ICON_DISCONNECTED;
        m_services.tray->Shell_NotifyIcon(NIM_ADD, m_trayIcon);
    }
    LRESULT result = 0;
    if (DispatchTable(kMessageMap, message, wParam, lParam, &result))
        return result;
    return CDialog::WindowProc(message, wParam, lParam);
}

bool CQuorvexDlg::PreTranslateMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // Neither Escape nor Enter closes the main window.
    return message == WM_KEYDOWN && (wParam == VK_ESCAPE || wParam == VK_RETURN);
}

bool CQuorvexDlg::OnInitDialog() {
    // The about box stands where the system menu would have it: on the window's context menu.
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QMenu menu(this);
        menu.addAction(QStringLiteral("关于 Quorvex(&A)..."),
                       [this] { SendMessage(WM_SYSCOMMAND, IDM_ABOUTBOX, 0); });
        menu.exec(mapToGlobal(at));
    });

    // Every relative file name of the program resolves in its own directory.
    const std::string programDirectory = GetProgramDirectory();
    // An empty directory is skipped, and a failed chdir is only logged.
    if (!programDirectory.empty() && chdir(programDirectory.c_str()) != 0)
        WriteLog("cannot enter the program directory " + programDirectory);

    g_mainWnd = this;
    // The designed size is kept before the window shrinks to nothing; OnShowMainWindow centres the
    // window with it.
    m_windowRect = QRect(0, 0, width(), height());
    // Hidden and without a taskbar button until the user asks for it.
    SetToolWindow(true);
    setGeometry(0, 0, 0, 0);
    hide();

    // Settings are loaded before ApplyAutoRun, which writes the entry from AutoRun on every start.
    m_services.commands->LoadCustomCommands(programDirectory + "default_self.grm");
    LoadSettings(&g_settings);
    std::u16string error;
    if (!ApplyAutoRun(&error, g_settings.AutoRun != 0))
        m_services.messageBoxes->MessageBox(this, error, u"Error", MB_ICONERROR);

    // Set before AddTrayIcon, which chooses the icon and tip from it.
    m_connected = IsMousePresent(*m_services.devices);
    m_services.devices->RegisterDeviceNotification(this);
    AddTrayIcon();
    RegisterHotKeys();

    int rc = MSPLogin(nullptr, nullptr, kLoginParams);
    if (rc != 0) {
        std::u16string text = Format("MSPLogin failed:%d", rc);
        WriteLog(text);
        m_services.messageBoxes->MessageBox(this, text, kAppName, MB_OK);
        // Ends the process at once; the return below is reached only if exitProcess returns.
        m_services.exitProcess(0);
        return false;
    }
    // The tray back-end posts it when the notification area's host (re)starts.
    m_taskbarCreatedMsg = RegisterWindowMessage("TaskbarCreated");

    m_services.speech->BuildSessionParams();
    // Every start is in mode 0, dictation.
    m_mode = 0;
    if (m_connected) {
        g_statusText = kConnectedStatus;
        // A keep-0 tip shows for m_tipWaitMs, then hides and sets m_ready, which lets the first
        // press start.
        PostMessage(UM_SHOWTIP, 0);
        ShowMiniBar();
    } else {
        g_statusText = kDisconnectedTip;
        PostMessage(UM_SHOWTIP, 0);
    }
    return true;
}

int CQuorvexDlg::DoModal() {
    if (!OnInitDialog())
        return IDCANCEL;
    QApplication::exec();
    return result();
}

// Unregistering first lets this run again without registering twice; a failure is only logged,
// naming the key (VK_F15 - VK_F1 + 1 gives 15).
void CQuorvexDlg::RegisterHotKeys() {
    HotKeys &keys = *m_services.hotKeys;
    keys.UnregisterHotKey(this, HOTKEY_VOICE_DOWN);
    keys.UnregisterHotKey(this, HOTKEY_VOICE_UP);
    for (auto [id, vk] :
         {std::pair{HOTKEY_VOICE_DOWN, VK_F15}, std::pair{HOTKEY_VOICE_UP, VK_F16}}) {
        if (!keys.RegisterHotKey(this, static_cast<int>(id), 0, vk))
            WriteLog("RegisterHotKey F" + std::to_string(vk - VK_F1 + 1) +
                     " failed: " + keys.LastError());
    }
}

void CQuorvexDlg::AddTrayIcon() {
    m_trayIcon.hWnd = this;
    m_trayIcon.uID = kTrayIconId;
    m_trayIcon.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    m_trayIcon.uCallbackMessage = UM_TRAYICON;
    m_trayIcon.icon = m_connected ? IDR_ICON_CONNECTED : IDR_ICON_DISCONNECTED;
    m_trayIcon.szTip = m_connected ? kConnectedTip : kDisconnectedTip;
    m_services.tray->Shell_NotifyIcon(NIM_ADD, m_trayIcon);
}

void CQuorvexDlg::ModifyTrayIcon(int icon, const std::u16string &tip) {
    m_trayIcon.icon = icon;
    m_trayIcon.szTip = tip;
    m_services.tray->Shell_NotifyIcon(NIM_MODIFY, m_trayIcon);
}

// g_listening becomes true only after Prepare returns 0.
bool CQuorvexDlg::PrepareRecognizer(std::u16string *error) {
    int rc = m_services.speech->Prepare();
    if (rc != 0) {
        *error = Format("speech recognizer init failed:%d", rc);
        WriteLog(*error);
        return false;
    }
    g_listening = true;
    return true;
}

bool CQuorvexDlg::BeginListening(std::u16string *error) {
    int rc = m_services.speech->BeginListening();
    if (rc != 0) {
        *error = Format("start listen failed %d", rc);
        WriteLog(*error);
        return false;
    }
    return true;
}

LRESULT CQuorvexDlg::OnHotKey(WPARAM id, LPARAM lParam) {
    if (id == HOTKEY_VOICE_DOWN)
        OnVoiceDown();
    else if (id == HOTKEY_VOICE_UP)
        OnVoiceUp();
    else
        return DefWindowProc(WM_HOTKEY, id, lParam);
    return 0;
}

void CQuorvexDlg::OnVoiceDown() {
    // True when the previous voice-key event was a release; read before it is reset.
    const bool afterRelease = m_lastVoiceKeyWasUp;
    m_lastVoiceKeyWasUp = false;
    // ShowMiniBar does nothing while disconnected.
    ShowMiniBar();
    if (IsRestartAfterRelease(afterRelease))
        return;
    if (!m_connected || !m_ready)
        return;
    // Readiness is consumed before the g_listening check, so a press during a session also waits.
    // It comes back through a brief tip, a continuous finish, OnSetMode or DeliverDictation.
    m_ready = false;
    if (g_listening)
        return;

    g_statusText.clear();
    g_tipMode = m_mode;
    // Command mode switches continuous dictation off in memory only, and its listening tip (keep
    // 1) stays up until another tip replaces it. Continuous dictation shows no listening tip.
    if (m_mode == 1) {
        g_settings.LongPressModel = 0;
        g_settings.AutoModify = 0;
        PostMessage(UM_SHOWTIP, 1);
    } else if (!ContinuousDictation()) {
        PostMessage(UM_SHOWTIP, 1);
    }
    // Rebuilt on every press so the session uses the settings just changed.
    m_services.speech->BuildSessionParams();

    std::u16string error;
    if (!PrepareRecognizer(&error)) {
        // Nothing was prepared, so nothing listens: the listening tip already on its way would
        // stay until the next tip. The failure takes its place as for a failed start, and the
        // brief tip makes the key usable again (the user may plug a microphone in and retry).
        ShowFailure(error);
        return;
    }
    if (!BeginListening(&error)) {
        // The prepared recognizer is stopped before the failure is shown.
        m_services.speech->StopRecognition();
        ShowFailure(error);
    }
}

// g_tipMode -1 marks a failure tip, and the brief tip gives m_ready back.
void CQuorvexDlg::ShowFailure(const std::u16string &error) {
    g_statusText = error;
    g_tipMode = -1;
    PostMessage(UM_SHOWTIP, 0);
    // Sent with a pointer to `error`, which must stay alive until OnAddLog has read it.
    SendMessage(UM_ADDLOG, reinterpret_cast<WPARAM>(&error));
}

void CQuorvexDlg::OnVoiceUp() {
    // Runs on every release, connected or not.
    m_services.speech->ResetReplaceCount();
    if (m_connected && g_listening)
        FinishUtterance();
    // Counted once the session has stopped: a phrase that was ending meanwhile has posted its
    // restart by now.
    if (ListeningRestartsPosted() != m_restartsSeen)
        ++m_releasesSinceRestart;
    m_lastVoiceKeyWasUp = true;
}

// Example: the count goes from 3 to 4 when a pair is posted; the pair's release makes
// m_releasesSinceRestart 1, and its press (afterRelease, 4 != 3) sets m_restartsSeen to 4 and
// proceeds, since 1 is not above 1. Had the user released too, the count would be 2 and the press
// would be dropped.
bool CQuorvexDlg::IsRestartAfterRelease(bool afterRelease) {
    // The press of a restart pair comes right after its release. One release since the pair was
    // posted is the pair's own; a second one is the user's, who let go of the key while the
    // phrase ended: that press must not start listening again.
    const unsigned posted = ListeningRestartsPosted();
    // A press with no new restart, or not after a release, is an ordinary press.
    if (posted == m_restartsSeen || !afterRelease)
        return false;
    m_restartsSeen = posted;
    const bool released = m_releasesSinceRestart > 1;
    m_releasesSinceRestart = 0;
    return released;
}

void CQuorvexDlg::FinishUtterance() {
    SpeechLayer &speech = *m_services.speech;
    speech.StopRecognition();
    // Continuous text has no result to read: readiness and g_listening are reset directly, with no
    // tip and no log line.
    if (ContinuousDictation()) {
        // The text has been typed as it came.
        m_ready = true;
        g_listening = false;
        return;
    }
    const std::string text = speech.ResultText();
    // The brief say-again tip gives m_ready back; nothing is logged, and ClearResultText is
    // skipped.
    if (text.empty()) {
        g_statusText = kSayAgain;
        PostMessage(UM_SHOWTIP, 0);
        return;
    }
    g_statusText = AnsiToWide(text);
    if (m_mode == 0) {
        DeliverDictation(g_statusText);
    } else if (!m_services.commands->MatchLocalCommand(text)) {
        std::string answer;
        if (m_services.commands->SendSemanticRequest(text, &answer))
            m_services.commands->StartSemanticWorker(std::move(answer));
    }
    PostMessage(UM_SHOWTIP, 0);
    // The log gets its own copy, alive until the sent message returns.
    std::u16string copy = g_statusText;
    SendMessage(UM_ADDLOG, reinterpret_cast<WPARAM>(&copy));
    speech.ClearResultText();
}

void CQuorvexDlg::DeliverDictation(const std::u16string &text) {
    m_services.speech->TypeText(text);
    m_ready = true;
}

// Created on first use; SW_SHOWNOACTIVATE leaves the active window as it was.
void CQuorvexDlg::ShowMiniBar() {
    if (!m_connected)
        return;
    if (!m_pMiniBar)
        m_pMiniBar = new CMiniBar();
    m_pMiniBar->ShowWindow(SW_SHOWNOACTIVATE);
}

LRESULT CQuorvexDlg::OnSetMode(WPARAM mode, LPARAM) {
    m_mode = static_cast<int>(mode);
    g_tipMode = static_cast<int>(mode);
    // Leaving dictation clears the continuous settings in memory; returning to mode 0 reloads them
    // from the file and rebuilds the parameters.
    if (mode != 0) {
        g_settings.LongPressModel = 0;
        g_settings.AutoModify = 0;
    } else {
        LoadSettings(&g_settings);
        m_services.speech->BuildSessionParams();
    }
    // The text of a running utterance is not processed.
    m_services.speech->StopRecognition();
    // Any press may start after a mode change, whatever tip was pending.
    m_ready = true;
    return 0;
}

LRESULT CQuorvexDlg::OnShowTip(WPARAM keep, LPARAM) {
    // Without tips, a brief tip still gives m_ready back, so the voice key keeps working.
    if (g_settings.ClosePromp) {
        if (keep == 0)
            m_ready = true;
        return 0;
    }
    // A brief tip with no text shows nothing and leaves m_ready as it is.
    if (keep == 0 && g_statusText.empty())
        return 0;
    if (!m_pTipsDlg)
        m_pTipsDlg = new CShowTipsDlg();
    // Hidden first so a tip already on screen is shown afresh with the new text.
    m_pTipsDlg->ShowWindow(SW_HIDE);
    m_pTipsDlg->ShowWindow(SW_SHOW);
    if (keep == 0) {
        // The user-interface thread does nothing else meanwhile: a press of the voice key waits.
        SleepOnUiThread(m_tipWaitMs);
        m_pTipsDlg->ShowWindow(SW_HIDE);
        m_ready = true;
    }
    return 1;
}

// A null pointer logs an empty text. Each line is year-month-day, two spaces, the time, two
// spaces, the text.
LRESULT CQuorvexDlg::OnAddLog(WPARAM text, LPARAM) {
    const auto *line = reinterpret_cast<const std::u16string *>(text);
    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    m_logList->addItem(QString::asprintf("%d-%02d-%02d  %02d:%02d:%02d  ", d.year(), d.month(),
                                         d.day(), t.hour(), t.minute(), t.second()) +
                       QString::fromStdU16String(line ? *line : std::u16string()));
    // Selecting the last item and clearing the selection leaves the list showing its end.
    m_logList->setCurrentRow(m_logList->count() - 1);
    m_logList->clearSelection();
    return 1;
}

LRESULT CQuorvexDlg::OnBarRefresh(WPARAM state, LPARAM lParam) {
    // Posted on to the bar: state 0 redraws the custom-functions image, state 1 the language
    // image, each in its normal look.
    if (m_pMiniBar)
        m_pMiniBar->PostMessage(UM_BARREFRESH, state, lParam);
    return 0;
}

LRESULT CQuorvexDlg::OnTrayIcon(WPARAM id, LPARAM mouse) {
    // Another icon's message is ignored; both handled clicks act on release.
    if (id != kTrayIconId)
        return 1;
    if (mouse == WM_LBUTTONUP)
        ShowMiniBar();
    else if (mouse == WM_RBUTTONUP)
        TrackMenu(IDR_TRAY_MENU, true);
    return 1;
}

void CQuorvexDlg::TrackMenu(int resource, bool trayMenu) {
    std::unique_ptr<QMenu> menu = LoadMenuPopup(resource, this);
    const QPoint cursor = QCursor::pos();
    if (trayMenu) {
        QAction *first = menu->actions().value(0);
        // The first item toggles the main window, so its text follows m_mainVisible.
        first->setText(m_mainVisible ? QStringLiteral("隐藏主窗口") : QStringLiteral("打开主窗口"));
        // The default item, drawn bold.
        QFont bold = first->font();
        bold.setBold(true);
        first->setFont(bold);
        menu->setDefaultAction(first);
    } else {
        menu->setDefaultAction(menu->actions().value(0));
    }
    // The menu grabs the pointer while it is open, so a click elsewhere closes it: the main
    // window need not come to the front for that, and stays hidden.
    m_trackedMenu = menu.get();
    TrackPopupMenu(*menu, cursor);
    m_trackedMenu = nullptr;
}

LRESULT CQuorvexDlg::OnLanguageMenu(WPARAM, LPARAM) {
    TrackMenu(IDR_LANGUAGE_MENU, false);
    return 0;
}

// wParam carries the QMenu pointer of the popup being opened.
LRESULT CQuorvexDlg::OnInitMenuPopup(WPARAM menu, LPARAM) {
    // Every item goes through the command-update routing; the language items have a handler.
    for (const MenuItem &item : MenuItems(*reinterpret_cast<QMenu *>(menu)))
        if (item.id >= ID_LANGUAGE_FIRST && item.id <= ID_LANGUAGE_LAST)
            OnUpdateLanguage(item);
    return 0;
}

// Called once per language item, so the finish, the load and the rebuild repeat for every item.
// The reload from the file also undoes command mode's in-memory clearing of the continuous
// settings.
void CQuorvexDlg::OnUpdateLanguage(const MenuItem &item) {
    item.SetCheck(item.position == g_settings.Language);
    m_services.speech->ResetReplaceCount();
    // Opening a language menu ends the utterance as a release of the voice key would.
    if (m_connected && g_listening)
        FinishUtterance();
    LoadSettings(&g_settings);
    m_services.speech->BuildSessionParams();
}

LRESULT CQuorvexDlg::OnLanguage(WPARAM command, LPARAM) {
    // The first language command gives index 0.
    const int index = static_cast<int>(LOWORD(command) - ID_LANGUAGE_FIRST);
    g_settings.Language = index;
    m_services.speech->BuildSessionParams();
    // g_languageName is read after BuildSessionParams has run for the new index.
    std::u16string message = u"识别语言切换为:" + g_languageName;
    SendMessage(UM_ADDLOG, reinterpret_cast<WPARAM>(&message));
    g_statusText = message;
    PostMessage(UM_SHOWTIP, 0);
    const AppSettings &s = g_settings;
    // The whole record is saved from g_settings, so the other six values go to the file as they
    // stand in memory.
    SaveSettings(s.AutoUpdateType, s.AutoRun, s.ClosePromp, s.ShowFlag, s.Language,
                 s.LongPressModel, s.AutoModify);
    return 0;
}

LRESULT CQuorvexDlg::OnCustomFunctions(WPARAM, LPARAM) {
    // Created once and reused; later commands only show it again.
    if (!m_pCustomDlg)
        m_pCustomDlg = new CAddShowDlg(m_services.messageBoxes);
    m_pCustomDlg->ShowWindow(SW_SHOWNORMAL);
    return 0;
}

LRESULT CQuorvexDlg::OnDeviceChange(WPARAM event, LPARAM data) {
    // Other device events are ignored and return 0.
    if (event != DBT_DEVICEARRIVAL && event != DBT_DEVICEREMOVECOMPLETE)
        return 0;
    const auto *record = reinterpret_cast<const DeviceBroadcast *>(data);
    const bool matches = record && DeviceMatches(*record);
    // Each branch acts only on a change of state, so a repeated arrival or removal does nothing.
    // m_connected is set before ShowMiniBar, which returns while disconnected.
    if (event == DBT_DEVICEARRIVAL && !m_connected && matches) {
        ModifyTrayIcon(IDR_ICON_CONNECTED, kConnectedTip);
        g_statusText = kConnectedStatus;
        // The log reads g_statusText itself through the pointer.
        SendMessage(UM_ADDLOG, reinterpret_cast<WPARAM>(&g_statusText));
        m_connected = true;
        ShowMiniBar();
        PostMessage(UM_SHOWTIP, 0);
    } else if (event == DBT_DEVICEREMOVECOMPLETE && m_connected && matches) {
        ModifyTrayIcon(IDR_ICON_DISCONNECTED, kDisconnectedTip);
        g_statusText = kDisconnectedStatus;
        SendMessage(UM_ADDLOG, reinterpret_cast<WPARAM>(&g_statusText));
        if (m_pMiniBar)
            m_pMiniBar->ShowWindow(SW_HIDE);
        PostMessage(UM_SHOWTIP, 0);
        m_connected = false;
    }
    return 1;
}

LRESULT CQuorvexDlg::OnClose(WPARAM, LPARAM) {
    // Closing only hides the window; the program goes on.
    hide();
    m_mainVisible = false;
    return 0;
}

LRESULT CQuorvexDlg::OnSysCommand(WPARAM command, LPARAM lParam) {
    // The low four bits of a system command are masked off before the comparison.
    if ((command & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg about;
        about.exec();
        return 0;
    }
    return DefWindowProc(WM_SYSCOMMAND, command, lParam);
}

LRESULT CQuorvexDlg::OnShowMainWindow(WPARAM, LPARAM) {
    if (m_mainVisible) {
        hide();
        m_mainVisible = false;
        return 0;
    }
    // Example: with the designed 420 by 300 size and an area of 1920 by 1040 at the origin, the
    // window goes to (750, 370).
    QRect area = QGuiApplication::primaryScreen()
                     ? QGuiApplication::primaryScreen()->availableGeometry()
                     : QRect(0, 0, 1024, 768);
    const int w = m_windowRect.width(), h = m_windowRect.height();
    hide();
    // No longer a tool window, so the shown window gets a taskbar button.
    SetToolWindow(false);
    setWindowFlag(Qt::WindowStaysOnTopHint, false);
    setGeometry(area.x() + area.width() / 2 - w / 2, area.y() + area.height() / 2 - h / 2, w, h);
    ShowWindow(SW_SHOW);
    m_mainVisible = true;
    return 0;
}

LRESULT CQuorvexDlg::OnSettings(WPARAM, LPARAM) {
    if (!m_pSettingDlg)
        m_pSettingDlg = new CSettingDlg(m_services.speech, m_services.messageBoxes);
    m_pSettingDlg->ShowWindow(SW_SHOWNORMAL);
    return 0;
}

LRESULT CQuorvexDlg::OnShowMiniBarCommand(WPARAM, LPARAM) {
    ShowMiniBar();
    return 0;
}

LRESULT CQuorvexDlg::OnExit(WPARAM, LPARAM) {
    // The event loop ends once this handler has returned.
    QCoreApplication::exit(0);
    // Recognition stops before the logout; the tray icon and both hot keys go before the child
    // windows.
    m_services.speech->StopRecognition();
    int rc = MSPLogout();
    if (rc != 0)
        WriteLog(Format("MSPLogout failed:%d", rc));
    m_services.tray->Shell_NotifyIcon(NIM_DELETE, m_trayIcon);
    m_services.hotKeys->UnregisterHotKey(this, HOTKEY_VOICE_DOWN);
    m_services.hotKeys->UnregisterHotKey(this, HOTKEY_VOICE_UP);
    DestroyWindow();
    return 0;
}

// The pointers are nulled so the destructor's deletes do nothing afterwards.
void CQuorvexDlg::DestroyWindow() {
    m_services.devices->UnregisterDeviceNotification();
    delete m_pMiniBar;
    m_pMiniBar = nullptr;
    delete m_pCustomDlg;
    m_pCustomDlg = nullptr;
    delete m_pSettingDlg;
    m_pSettingDlg = nullptr;
    delete m_pTipsDlg;
    m_pTipsDlg = nullptr;
    hide();
    m_mainVisible = false;
}
