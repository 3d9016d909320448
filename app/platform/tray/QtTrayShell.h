// QtTrayShell: tray icons as QSystemTrayIcon; icon resource N is ":/res/icon<N>.png". Works with
// an XEmbed notification area (a tray manager owning _NET_SYSTEM_TRAY_S<n>) and with a
// StatusNotifierItem host. When either host (re)starts, every window with an icon is posted the
// registered message "TaskbarCreated", and adding an icon that exists shows it afresh.
#pragma once

#include <map>
#include <memory>
#include <utility>

#include "TrayShell.h"

class QSystemTrayIcon;
class QObject;

class QtTrayShell : public TrayShell {
  public:
    QtTrayShell();
    ~QtTrayShell() override;
    bool Shell_NotifyIcon(int action, const NotifyIconData &data) override;

    // Posts "TaskbarCreated" to the windows that have icons.
    void BroadcastTaskbarCreated();

  private:
    std::unique_ptr<QSystemTrayIcon> MakeIcon(const NotifyIconData &data);

    std::map<std::pair<HWND, UINT>, std::unique_ptr<QSystemTrayIcon>> m_icons;
    class HostWatch;
    std::unique_ptr<HostWatch> m_hostWatch;
};
