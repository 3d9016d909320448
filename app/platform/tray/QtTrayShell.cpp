/*
 * Keeps one QSystemTrayIcon per (window, id) pair, drives them through Shell_NotifyIcon's add,
 * modify and delete, and posts clicks back to the owner as its callback message. A HostWatch, made
 * with the shell, watches the X root windows for a tray manager's MANAGER message and the session
 * bus for a StatusNotifierWatcher. When either appears, each window that owns an icon gets one
 * "TaskbarCreated" post, and a NIM_ADD for an existing pair then rebuilds that icon.
 */
#include "QtTrayShell.h"

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QGuiApplication>
#include <QIcon>
#include <QSystemTrayIcon>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "res/ProgramResources.h"

namespace {

QIcon IconResource(int id) {
    // Icons are looked up by number in Qt resources, e.g. id 3 loads ":/res/icon3.png".
    return QIcon(QString(":/res/icon%1.png").arg(id));
}

QString Tip(const std::u16string &tip) {
    // Keeps at most kTrayTipLength - 1 UTF-16 units; a shorter tip passes whole.
    return QString::fromStdU16String(tip.substr(0, kTrayTipLength - 1));
}

xcb_atom_t Atom(xcb_connection_t *connection, const char *name) {
    // only_if_exists is 0, so the atom is created when needed; a failed request gives
    // XCB_ATOM_NONE. The call waits for the server's reply.
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(strlen(name)), name),
        nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_ATOM_NONE;
    free(reply);
    return atom;
}

}  // namespace

// Follows the notification area's hosts. An XEmbed tray manager announces itself with a MANAGER
// client message on the root window when it takes the selection _NET_SYSTEM_TRAY_S<n>; a
// StatusNotifierItem host registers org.kde.StatusNotifierWatcher on the session bus.
class QtTrayShell::HostWatch : public QAbstractNativeEventFilter {
  public:
    explicit HostWatch(QtTrayShell *shell) : m_shell(shell) {
        auto *x11 =
            qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        // Only on Qt's X11 platform; elsewhere m_connection stays null and no native filter is
        // installed.
        if (x11 && (m_connection = x11->connection())) {
            const xcb_setup_t *setup = xcb_get_setup(m_connection);
            for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup); it.rem;
                 xcb_screen_next(&it)) {
                m_roots.insert(it.data->root);
                // The MANAGER message goes to the root's structure-notify clients; Qt's own
                // choice of events is kept.
                xcb_get_window_attributes_reply_t *attributes = xcb_get_window_attributes_reply(
                    m_connection, xcb_get_window_attributes(m_connection, it.data->root), nullptr);
                // XCB_CW_EVENT_MASK replaces this client's whole mask, hence the OR with the mask
                // read back.
                uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY |
                                (attributes ? attributes->your_event_mask : 0);
                free(attributes);
                xcb_change_window_attributes(m_connection, it.data->root, XCB_CW_EVENT_MASK, &mask);
            }
            xcb_flush(m_connection);
            m_manager = Atom(m_connection, "MANAGER");
            QCoreApplication::instance()->installNativeEventFilter(this);
        }
        // Only in a session that has a bus: asking for one elsewhere could start a bus daemon.
        if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") &&
            QDBusConnection::sessionBus().isConnected()) {
            QDBusConnection bus = QDBusConnection::sessionBus();
            m_watcher = std::make_unique<QDBusServiceWatcher>(
                QStringLiteral("org.kde.StatusNotifierWatcher"), bus,
                QDBusServiceWatcher::WatchForRegistration);
            // Every registration of the watcher name, including one by a restarted host, triggers
            // a broadcast.
            QObject::connect(m_watcher.get(), &QDBusServiceWatcher::serviceRegistered,
                             [this] { m_shell->BroadcastTaskbarCreated(); });
        }
    }
    ~HostWatch() override {
        if (m_connection && QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override {
        if (type != "xcb_generic_event_t")
            return false;
        auto *event = static_cast<xcb_generic_event_t *>(message);
        // The high bit marks an event sent with SendEvent, as a MANAGER message is, so it is
        // masked off before comparing.
        if ((event->response_type & 0x7F) != XCB_CLIENT_MESSAGE)
            return false;
        auto *client = reinterpret_cast<xcb_client_message_event_t *>(event);
        // In a MANAGER message data32[1] is the selection that was taken; only tray selections
        // announced on one of this connection's roots count.
        if (client->type == m_manager && m_roots.count(client->window) &&
            IsTraySelection(client->data.data32[1]))
            m_shell->BroadcastTaskbarCreated();
        return false;  // Qt follows the tray manager too
    }

  private:
    bool IsTraySelection(xcb_atom_t selection) {
        // Each atom's name is fetched once and cached; a failed lookup caches nothing, returns
        // false and is tried again next time.
        if (!m_traySelections.count(selection)) {
            xcb_get_atom_name_reply_t *name = xcb_get_atom_name_reply(
                m_connection, xcb_get_atom_name(m_connection, selection), nullptr);
            if (name) {
                const std::string text(xcb_get_atom_name_name(name),
                                       xcb_get_atom_name_name_length(name));
                // A prefix match covers every screen number, e.g. _NET_SYSTEM_TRAY_S0 and
                // _NET_SYSTEM_TRAY_S1.
                m_traySelections[selection] = text.rfind("_NET_SYSTEM_TRAY_S", 0) == 0;
                free(name);
            }
        }
        auto it = m_traySelections.find(selection);
        return it != m_traySelections.end() && it->second;
    }

    QtTrayShell *m_shell;
    xcb_connection_t *m_connection = nullptr;
    xcb_atom_t m_manager = XCB_ATOM_NONE;
    // Roots of every screen; MANAGER messages sent to other windows are ignored.
    std::set<xcb_window_t> m_roots;
    std::map<xcb_atom_t, bool> m_traySelections;
    std::unique_ptr<QDBusServiceWatcher> m_watcher;
};

QtTrayShell::QtTrayShell() : m_hostWatch(std::make_unique<HostWatch>(this)) {
    LoadProgramResources();
}
QtTrayShell::~QtTrayShell() = default;

void QtTrayShell::BroadcastTaskbarCreated() {
    // Collecting windows into a set gives each owner one post; icons (w,1) and (w,2) post once to
    // w.
    const UINT message = RegisterWindowMessage("TaskbarCreated");
    std::set<HWND> windows;
    for (const auto &icon : m_icons)
        windows.insert(icon.first.first);
    for (HWND window : windows)
        ::PostMessage(window, message, 0, 0);
}

std::unique_ptr<QSystemTrayIcon> QtTrayShell::MakeIcon(const NotifyIconData &data) {
    auto icon = std::make_unique<QSystemTrayIcon>();
    if (data.uFlags & NIF_ICON)
        icon->setIcon(IconResource(data.icon));
    if (data.uFlags & NIF_TIP)
        icon->setToolTip(Tip(data.szTip));
    if (data.uFlags & NIF_MESSAGE) {
        HWND window = data.hWnd;
        // The lambda captures copies, so `data` need not outlive this call.
        UINT id = data.uID, message = data.uCallbackMessage;
        QObject::connect(icon.get(), &QSystemTrayIcon::activated,
                         [window, id, message](QSystemTrayIcon::ActivationReason why) {
                             // Trigger becomes WM_LBUTTONUP and Context becomes WM_RBUTTONUP, with
                             // the id as wParam; double and middle clicks post nothing.
                             if (why == QSystemTrayIcon::Trigger)
                                 ::PostMessage(window, message, id, WM_LBUTTONUP);
                             else if (why == QSystemTrayIcon::Context)
                                 ::PostMessage(window, message, id, WM_RBUTTONUP);
                         });
    }
    icon->show();
    return icon;
}

bool QtTrayShell::Shell_NotifyIcon(int action, const NotifyIconData &data) {
    auto key = std::make_pair(data.hWnd, data.uID);
    auto it = m_icons.find(key);
    switch (action) {
        case NIM_ADD:
            // An icon that exists is made anew: after a host restart this is what brings it back
            // where the toolkit would not (a new StatusNotifierItem host knows no old items).
            if (it != m_icons.end())
                m_icons.erase(it);
            // The old icon is destroyed before the new one is made, so the host sees a removal and
            // then a new item.
            m_icons.emplace(key, MakeIcon(data));
            return true;
        case NIM_MODIFY:
            // Modify or delete of an unknown pair returns false; NIF_MESSAGE is ignored here, so
            // the callback set at add stays.
            if (it == m_icons.end())
                return false;
            if (data.uFlags & NIF_ICON)
                it->second->setIcon(IconResource(data.icon));
            if (data.uFlags & NIF_TIP)
                it->second->setToolTip(Tip(data.szTip));
            return true;
        case NIM_DELETE:
            if (it == m_icons.end())
                return false;
            m_icons.erase(it);
            return true;
        // Any other action is refused.
        default:
            return false;
    }
}
