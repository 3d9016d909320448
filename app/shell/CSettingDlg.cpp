/*
 * Builds the settings dialog from two button groups plus OK and Cancel, registering each button
 * under its control id so the CDialog helpers (CheckDlgButton, IsDlgButtonChecked, the radio
 * calls) can reach it. Each WM_SHOWWINDOW reloads g_settings from the settings file and copies it
 * into the controls. OK copies the controls back, applies the autorun choice, saves the seven
 * values and rebuilds the speech session parameters. It then posts a voice-key release and a mini
 * bar refresh to g_mainWnd. Cancel only posts the refresh.
 */
#include "CSettingDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <initializer_list>
#include <utility>

#include "AppSettings.h"
#include "ProgramState.h"
#include "QuorvexMessages.h"
#include "SpeechLayer.h"
#include "platform/messageboxes/MessageBoxes.h"

namespace {

// A titled group of buttons of one kind, one a line, each registered under its id.
template <class Button>
QGroupBox *AddButtonGroup(CDialog *dialog, const QString &title,
                          std::initializer_list<std::pair<int, const char *>> buttons) {
    // The buttons are children of this group box, so the three radio buttons are auto-exclusive
    // among themselves and not with any other group.
    auto *group = new QGroupBox(title, dialog);
    auto *layout = new QVBoxLayout(group);
    for (auto [id, caption] : buttons) {
        auto *button = new Button(QString::fromUtf8(caption), group);
        layout->addWidget(button);
        // Registration under the id is what makes the later control calls by id find this button.
        dialog->SetDlgItem(id, button);
    }
    return group;
}

}  // namespace

CSettingDlg::CSettingDlg(SpeechLayer *speech, MessageBoxes *messageBoxes, QWidget *parent)
    : CDialog(IDD_SETTING_DIALOG, parent), m_speech(speech), m_messageBoxes(messageBoxes) {
    setWindowTitle(QStringLiteral("软件设置"));
    auto *layout = new QVBoxLayout(this);

    layout->addWidget(
        AddButtonGroup<QRadioButton>(this, QStringLiteral("软件更新"),
                                     {{IDC_UPDATE_AUTO, "有更新时自动安装"},
                                      {IDC_UPDATE_REMIND, "有更新时不安装，但提醒我(推荐)"},
                                      {IDC_UPDATE_NEVER, "不自动更新"}}));
    layout->addWidget(AddButtonGroup<QCheckBox>(this, QStringLiteral("其他设置"),
                                                {{IDC_AUTORUN, "设置开机启动"},
                                                 {IDC_CLOSE_PROMPT, "关闭提示"},
                                                 {IDC_NO_PUNCTUATION, "去除标点"},
                                                 {IDC_LONG_PRESS, "语音键采用长按模式"},
                                                 {IDC_AUTO_MODIFY, "中文打字采用自动修正模式"}}));

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    QPushButton *cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    // Registered so the ids IDOK and IDCANCEL reach the CDialog base, which handles the OK and
    // Cancel commands.
    SetDlgItem(IDOK, ok);
    SetDlgItem(IDCANCEL, cancel);
    layout->addWidget(buttons);
}

LRESULT CSettingDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SHOWWINDOW) {
        OnShowWindow();
        return 0;
    }
    // The radio buttons' own clicks do nothing.
    if (message == WM_COMMAND && LOWORD(wParam) >= IDC_UPDATE_AUTO &&
        LOWORD(wParam) <= IDC_AUTO_MODIFY)
        return 0;
    return CDialog::WindowProc(message, wParam, lParam);
}

void CSettingDlg::ExchangeRadio(bool fromControls) {
    if (fromControls) {
        int checked = GetCheckedRadioButton(IDC_UPDATE_AUTO, IDC_UPDATE_NEVER);
        // Maps the checked id to 0, 1 or 2, for example IDC_UPDATE_REMIND (1009) gives 1; when no
        // radio is checked the call returns 0 and the choice becomes -1.
        m_updateChoice = checked ? checked - IDC_UPDATE_AUTO : -1;
    } else {
        CheckRadioButton(IDC_UPDATE_AUTO, IDC_UPDATE_NEVER, IDC_UPDATE_AUTO + m_updateChoice);
    }
}

void CSettingDlg::OnShowWindow() {
    // The message comes on hiding as well as showing, so either way the controls are reset from
    // the file and unsaved edits are dropped.
    LoadSettings(&g_settings);
    m_updateChoice = g_settings.AutoUpdateType;
    CheckDlgButton(IDC_AUTORUN, g_settings.AutoRun);
    CheckDlgButton(IDC_CLOSE_PROMPT, g_settings.ClosePromp);
    // The box means removing punctuation, so it is checked when ShowFlag is 0.
    CheckDlgButton(IDC_NO_PUNCTUATION, !g_settings.ShowFlag);
    CheckDlgButton(IDC_LONG_PRESS, g_settings.LongPressModel);
    CheckDlgButton(IDC_AUTO_MODIFY, g_settings.AutoModify);
    // Runs after m_updateChoice has been taken from the settings, so the radio matches the stored
    // AutoUpdateType.
    ExchangeRadio(false);
}

void CSettingDlg::OnOK() {
    ExchangeRadio(true);
    g_settings.AutoUpdateType = m_updateChoice;
    g_settings.AutoRun = IsDlgButtonChecked(IDC_AUTORUN);
    g_settings.ClosePromp = IsDlgButtonChecked(IDC_CLOSE_PROMPT);
    g_settings.ShowFlag = IsDlgButtonChecked(IDC_NO_PUNCTUATION) ? 0 : 1;
    g_settings.LongPressModel = IsDlgButtonChecked(IDC_LONG_PRESS);
    g_settings.AutoModify = IsDlgButtonChecked(IDC_AUTO_MODIFY);
    std::u16string error;
    // A failed autorun change only shows its error; the values are still saved below.
    if (!ApplyAutoRun(&error, g_settings.AutoRun != 0))
        m_messageBoxes->MessageBox(this, error, u"Error", MB_ICONERROR);
    SaveSettings(g_settings.AutoUpdateType, g_settings.AutoRun, g_settings.ClosePromp,
                 g_settings.ShowFlag, g_settings.Language, g_settings.LongPressModel,
                 g_settings.AutoModify);
    // Called after g_settings has been updated.
    m_speech->BuildSessionParams();
    // A running utterance ends as if the voice key had been released.
    ::PostMessage(g_mainWnd, WM_HOTKEY, HOTKEY_VOICE_UP, kVoiceUpLParam);
    ::PostMessage(g_mainWnd, UM_BARREFRESH, 0, 0);
    EndDialog(IDOK);
}

void CSettingDlg::OnCancel() {
    ::PostMessage(g_mainWnd, UM_BARREFRESH, 0, 0);
    EndDialog(IDCANCEL);
}
