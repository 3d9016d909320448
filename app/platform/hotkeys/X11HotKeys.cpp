#include "X11HotKeys.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <system_error>

#include "KernelKeycodes.h"
// Xlib last: its macros (None, Bool, KeyPress, ...) would spoil the Qt headers.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

constexpr const char *kConnectionLost = "the connection to the X display was lost";

// Errors of one request batch on our connection, caught while we wait for it to be answered.
// The handler is the process's: other threads' connections pass through it at any time.
std::atomic<Display *> g_checkedDisplay{nullptr};
std::atomic<int> g_grabError{0};
std::atomic<XErrorHandler> g_previousHandler{nullptr};

int CatchError(Display *display, XErrorEvent *event) {
    if (display == g_checkedDisplay.load()) {
        int none = 0;
        g_grabError.compare_exchange_strong(none, event->error_code);
        return 0;
    }
    XErrorHandler previous = g_previousHandler.load();
    return previous ? previous(display, event) : 0;
}

// Connections of the hot keys, whose loss is not the end of the process (Xlib's default handler
// would end it, from whichever thread met the loss; the program's windows notice the loss on their
// own connection and end it in order). Once our handler has returned, Xlib calls the connection's
// exit handler, which marks it lost: nothing uses it after that. (Xlib then unlocks the display
// once more than it locked it, harmless while only one thread at a time uses the connection; the
// reader stops at a hung-up socket before Xlib sees it, so this is only for a loss met in the
// middle of a request.)
std::mutex g_connectionsMutex;
std::set<Display *> g_connections;
XIOErrorHandler g_previousIOHandler = nullptr;  // set once, before any connection is ours

int OnIOError(Display *display) {
    {
        std::lock_guard lock(g_connectionsMutex);
        if (g_connections.count(display))
            return 0;
    }
    return g_previousIOHandler(display);
}

void AddConnection(Display *display) {
    static std::once_flag installed;
    std::call_once(installed, [] { g_previousIOHandler = XSetIOErrorHandler(OnIOError); });
    std::lock_guard lock(g_connectionsMutex);
    g_connections.insert(display);
}

void RemoveConnection(Display *display) {
    std::lock_guard lock(g_connectionsMutex);
    g_connections.erase(display);
}

// True when the other end of the connection has closed it (whatever it sent before is still
// to be read).
bool ServerHungUp(int connection) {
    pollfd fd = {connection, POLLRDHUP, 0};
    return poll(&fd, 1, 0) > 0 && (fd.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL));
}

unsigned int ModifierMask(UINT modifiers) {
    unsigned int mask = 0;
    if (modifiers & MOD_ALT)
        mask |= Mod1Mask;
    if (modifiers & MOD_CONTROL)
        mask |= ControlMask;
    if (modifiers & MOD_SHIFT)
        mask |= ShiftMask;
    if (modifiers & MOD_WIN)
        mask |= Mod4Mask;
    return mask;
}

std::string KeyName(UINT vk) {
    if (vk >= VK_F1 && vk <= VK_F24)
        return "F" + std::to_string(vk - VK_F1 + 1);
    return "virtual key " + std::to_string(vk);
}

}  // namespace

X11HotKeys::X11HotKeys() = default;

X11HotKeys::~X11HotKeys() {
    if (m_reader.joinable()) {
        {
            std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        WakeReader();
        m_reader.join();
    }
    if (m_wake >= 0)
        close(m_wake);
    if (!m_display)
        return;
    if (m_lost) {
        // Left as it is: Xlib keeps a lost connection locked for the exit it expects, and closing
        // it would only meet the loss again. The process is about to end with its display.
        return;
    }
    for (const Grab &grab : m_grabs)
        Ungrab(grab);
    // Closing also ends an active grab that a press made after the reader stopped.
    XCloseDisplay(m_display);
    RemoveConnection(m_display);
}

bool X11HotKeys::OpenDisplay() {
    if (m_display) {
        if (m_lost)
            m_error = kConnectionLost;
        return !m_lost;
    }
    const char *name = std::getenv("DISPLAY");
    if (!name || !*name) {
        m_error = "no X display (DISPLAY is not set); system-wide hot keys need X11";
        return false;
    }
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        m_error = std::string("cannot open the X display ") + name;
        return false;
    }
    m_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wake < 0) {
        m_error = std::string("cannot watch the hot keys: ") + std::strerror(errno);
        XCloseDisplay(display);
        return false;
    }
    // A broken connection ends the hot keys, not the process: the program's windows notice it on
    // their own connection.
    AddConnection(display);
    XSetIOErrorExitHandler(display, &X11HotKeys::OnConnectionLost, this);
    // Auto-repeat then gives repeated presses without releases in between.
    XkbSetDetectableAutoRepeat(display, True, nullptr);
    // Num Lock sits on whichever modifier the keymap gives it.
    KeyCode numLock = XKeysymToKeycode(display, XK_Num_Lock);
    if (XModifierKeymap *map = XGetModifierMapping(display)) {
        for (int mod = 0; mod < 8 && numLock; ++mod)
            for (int k = 0; k < map->max_keypermod; ++k)
                if (map->modifiermap[mod * map->max_keypermod + k] == numLock)
                    m_numLockMask = 1u << mod;
        XFreeModifiermap(map);
    }
    if (m_lost) {
        m_error = kConnectionLost;
        close(m_wake);
        m_wake = -1;
        return false;  // the connection is left as it is (see the destructor)
    }
    try {
        m_reader = std::thread([this] { ReadLoop(); });
    } catch (const std::system_error &e) {
        m_error = std::string("cannot watch the hot keys: ") + e.what();
        close(m_wake);
        m_wake = -1;
        XCloseDisplay(display);
        RemoveConnection(display);
        return false;
    }
    m_display = display;  // the reader waits for m_mutex before it looks at it
    return true;
}

int X11HotKeys::KeycodeFor(UINT vk) {
    int keycode;
    {
        std::lock_guard lock(m_mutex);
        keycode = OpenDisplay() ? KeycodeForLocked(vk) : 0;
    }
    WakeReader();
    return keycode;
}

int X11HotKeys::KeycodeForLocked(UINT vk) {
    if (vk < VK_F1 || vk > VK_F24)
        return 0;
    KeyCode code = XKeysymToKeycode(m_display, XK_F1 + (vk - VK_F1));
    if (code)
        return code;
    if (vk == VK_F15)
        return kKernelF15Keycode;
    if (vk == VK_F16)
        return kKernelF16Keycode;
    return 0;
}

bool X11HotKeys::RegisterHotKey(HWND window, int id, UINT modifiers, UINT vk) {
    m_error.clear();
    auto grabLocked = [&]() -> bool {
        if (!OpenDisplay())
            return false;
        for (const Grab &grab : m_grabs) {
            if (grab.window == window && grab.id == id) {
                m_error = "hot key " + std::to_string(id) + " is already registered";
                return false;
            }
        }
        int keycode = KeycodeForLocked(vk);
        if (!keycode) {
            m_error = "no key of the keyboard map carries " + KeyName(vk);
            return false;
        }
        Grab grab{window, id, modifiers, vk, keycode, ModifierMask(modifiers)};
        Window root = DefaultRootWindow(m_display);

        XSync(m_display, False);
        if (m_lost) {
            m_error = kConnectionLost;
            return false;
        }
        g_checkedDisplay = m_display;
        g_grabError = 0;
        g_previousHandler = XSetErrorHandler(CatchError);
        // The keyboard freezes when a grab activates, until the reader ends it (see the header).
        for (unsigned int locks :
             {0u, static_cast<unsigned int>(LockMask), m_numLockMask, LockMask | m_numLockMask})
            XGrabKey(m_display, keycode, grab.mask | locks, root, True, GrabModeAsync,
                     GrabModeSync);
        XSync(m_display, False);
        XSetErrorHandler(g_previousHandler.load());
        g_checkedDisplay = nullptr;
        int error = g_grabError;

        if (m_lost) {
            m_error = kConnectionLost;
            return false;
        }
        if (error) {
            Ungrab(grab);
            m_error =
                KeyName(vk) + " (keycode " + std::to_string(keycode) + ") " +
                (error == BadAccess ? "is already grabbed by another program"
                                    : "cannot be grabbed (X error " + std::to_string(error) + ")");
            return false;
        }
        m_grabs.push_back(grab);
        return true;
    };
    bool grabbed;
    {
        std::lock_guard lock(m_mutex);
        grabbed = grabLocked();
    }
    WakeReader();
    return grabbed;
}

bool X11HotKeys::UnregisterHotKey(HWND window, int id) {
    bool found = false;
    {
        std::lock_guard lock(m_mutex);
        for (auto it = m_grabs.begin(); it != m_grabs.end(); ++it) {
            if (it->window == window && it->id == id) {
                if (!m_lost) {  // else the server has dropped the grab with the connection
                    Ungrab(*it);
                    XFlush(m_display);
                }
                m_grabs.erase(it);
                found = true;
                break;
            }
        }
    }
    if (found)
        WakeReader();
    return found;
}

void X11HotKeys::Ungrab(const Grab &grab) {
    Window root = DefaultRootWindow(m_display);
    for (unsigned int locks :
         {0u, static_cast<unsigned int>(LockMask), m_numLockMask, LockMask | m_numLockMask})
        XUngrabKey(m_display, grab.keycode, grab.mask | locks, root);
}

void X11HotKeys::WakeReader() {
    if (m_wake < 0)
        return;
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(m_wake, &one, sizeof one);
}

void X11HotKeys::OnConnectionLost(_XDisplay *, void *self) {
    static_cast<X11HotKeys *>(self)->m_lost = true;
}

void X11HotKeys::ReadLoop() {
    // Signals are for the other threads to handle.
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    int connection;
    {
        std::lock_guard lock(m_mutex);
        connection = ConnectionNumber(m_display);
    }
    for (;;) {
        pollfd fds[2] = {{connection, POLLIN | POLLRDHUP, 0}, {m_wake, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno != EINTR)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        if (fds[1].revents & POLLIN) {
            uint64_t count;
            [[maybe_unused]] ssize_t n = read(m_wake, &count, sizeof count);
        }
        std::lock_guard lock(m_mutex);
        if (m_quit || m_lost)
            return;
        // The server is gone (and our grabs with it). We stop before Xlib meets the loss, which
        // it handles only for a process that exits then (see OnIOError).
        if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL | POLLRDHUP))
            m_lost = true;
        else
            HandleEvents();
        if (m_lost) {
            // The server has dropped our grabs with the connection: nothing can freeze any more.
            std::fprintf(stderr, "hot keys: %s\n", kConnectionLost);
            return;
        }
    }
}

void X11HotKeys::HandleEvents() {
    const unsigned int relevant = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;
    while (!m_lost) {
        // The server may go while we read what it sent last: look before each read, so that
        // Xlib does not meet the closed connection itself.
        if (ServerHungUp(ConnectionNumber(m_display))) {
            m_lost = true;
            break;
        }
        if (XPending(m_display) <= 0)
            break;
        XEvent event;
        XNextEvent(m_display, &event);
        if (event.type != KeyPress)
            continue;
        // We select no key events: every press here activated one of our grabs (perhaps one
        // unregistered since), and the keyboard waits frozen until we end it. Ending it with
        // the press's time leaves a later grab, whose own press is still to come, alone.
        XUngrabKeyboard(m_display, event.xkey.time);
        XFlush(m_display);
        for (const Grab &grab : m_grabs) {
            if (static_cast<int>(event.xkey.keycode) == grab.keycode &&
                (event.xkey.state & relevant) == grab.mask) {
                ::PostMessage(grab.window, WM_HOTKEY, static_cast<WPARAM>(grab.id),
                              MakeHotKeyLParam(grab.modifiers, grab.vk));
            }
        }
    }
}
