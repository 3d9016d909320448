// XClient: what a test does on the X display as another program would: press keys through XTest,
// read and change the keyboard map, grab keys, find windows by title or by process, click on them
// and close them.
// KeyRepeat: the server's auto-repeat for chosen keys only.
#pragma once

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <sys/types.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "WaitUntil.h"

class XClient {
  public:
    XClient() : m_display(XOpenDisplay(nullptr)) {}
    ~XClient() {
        if (m_display)
            XCloseDisplay(m_display);
    }
    XClient(const XClient &) = delete;
    XClient &operator=(const XClient &) = delete;

    Display *display() const { return m_display; }

    // A key goes down (and stays down: the server auto-repeats it as the keyboard would) or up.
    void Press(int keycode) {
        XTestFakeKeyEvent(m_display, keycode, True, CurrentTime);
        XSync(m_display, False);
    }
    void Release(int keycode) {
        XTestFakeKeyEvent(m_display, keycode, False, CurrentTime);
        XSync(m_display, False);
    }

    void Tap(int keycode) {
        XTestFakeKeyEvent(m_display, keycode, True, CurrentTime);
        XTestFakeKeyEvent(m_display, keycode, False, CurrentTime);
        XSync(m_display, False);
    }

    // The pointer goes to (x, y) of the screen; a button goes down or up where it is.
    void MoveTo(int x, int y) {
        XTestFakeMotionEvent(m_display, -1, x, y, CurrentTime);
        XSync(m_display, False);
    }
    void Button(unsigned button, bool down) {
        XTestFakeButtonEvent(m_display, button, down ? True : False, CurrentTime);
        XSync(m_display, False);
    }

    // Binds `keysym` to `keycode`, as xmodmap -e 'keycode N = NAME' does.
    void MapKey(int keycode, KeySym keysym) {
        XChangeKeyboardMapping(m_display, keycode, 1, &keysym, 1);
        XSync(m_display, False);
    }

    // The whole keyboard map: for every keycode from MinKeycode() on, the keysyms of its first two
    // groups (the first four of its list), without the NoSymbol ones at the end. When a keycode
    // gets more groups the server widens every keycode's list and repeats groups in the new
    // places; the first four stay as they were.
    std::vector<std::vector<KeySym>> Keymap() const {
        int min = 0, max = 0, per = 0;
        XDisplayKeycodes(m_display, &min, &max);
        KeySym *map = XGetKeyboardMapping(m_display, min, max - min + 1, &per);
        std::vector<std::vector<KeySym>> keycodes;
        for (int k = 0; k <= max - min; ++k) {
            std::vector<KeySym> levels(map + k * per, map + k * per + std::min(per, 4));
            while (!levels.empty() && levels.back() == NoSymbol)
                levels.pop_back();
            keycodes.push_back(std::move(levels));
        }
        XFree(map);
        return keycodes;
    }
    int MinKeycode() const {
        int min = 0, max = 0;
        XDisplayKeycodes(m_display, &min, &max);
        return min;
    }

    // Grabs a key on the root window for this client, as another program holding it would.
    void GrabKey(int keycode) {
        XGrabKey(m_display, keycode, AnyModifier, DefaultRootWindow(m_display), True, GrabModeAsync,
                 GrabModeAsync);
        XSync(m_display, False);
    }

    // Toggles Caps Lock on the keyboard.
    void ToggleCapsLock() { Tap(XKeysymToKeycode(m_display, XK_Caps_Lock)); }

    // The first top-level window whose title starts with `title`, waiting up to `seconds`.
    Window WaitForWindow(const std::string &title, double seconds) {
        Window found = 0;
        qvtest::WaitUntil([&] { return (found = Find(DefaultRootWindow(m_display), title)) != 0; },
                          seconds);
        return found;
    }

    // Whether a top-level window carries _NET_WM_PID `pid`: the process has shown a window.
    bool HasWindowOf(pid_t pid) { return !TopLevelWindowsOf(pid, false).empty(); }

    // The top-level windows of process `pid` (by _NET_WM_PID) that are shown.
    std::vector<Window> ShownWindowsOf(pid_t pid) { return TopLevelWindowsOf(pid, true); }

    // The top-level windows of process `pid` (by _NET_WM_PID), all or the shown ones only.
    std::vector<Window> TopLevelWindowsOf(pid_t pid, bool shownOnly) {
        const Atom pidAtom = XInternAtom(m_display, "_NET_WM_PID", False);
        Window root, parent, *children = nullptr;
        unsigned int count = 0;
        std::vector<Window> windows;
        if (!XQueryTree(m_display, DefaultRootWindow(m_display), &root, &parent, &children, &count))
            return windows;
        for (unsigned int i = 0; i < count; ++i) {
            Atom type;
            int format;
            unsigned long n, after;
            unsigned char *data = nullptr;
            XWindowAttributes attributes;
            if (XGetWindowProperty(m_display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type,
                                   &format, &n, &after, &data) == Success &&
                data && n == 1 &&
                static_cast<pid_t>(*reinterpret_cast<unsigned long *>(data)) == pid &&
                (!shownOnly || (XGetWindowAttributes(m_display, children[i], &attributes) &&
                                attributes.map_state == IsViewable)))
                windows.push_back(children[i]);
            if (data)
                XFree(data);
        }
        if (children)
            XFree(children);
        return windows;
    }

    // The window's rectangle on the screen (x, y, width, height).
    std::vector<int> ScreenRect(Window window) {
        XWindowAttributes attributes;
        Window child;
        int x = 0, y = 0;
        if (!XGetWindowAttributes(m_display, window, &attributes) ||
            !XTranslateCoordinates(m_display, window, DefaultRootWindow(m_display), 0, 0, &x, &y,
                                   &child))
            return {};
        return {x, y, attributes.width, attributes.height};
    }

    // Moves the pointer to (x, y) of the screen and clicks the left button there.
    void Click(int x, int y) {
        XTestFakeMotionEvent(m_display, DefaultScreen(m_display), x, y, CurrentTime);
        XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
        XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
        XSync(m_display, False);
    }

    // Asks the window to close, as a window manager's close button does.
    void CloseWindow(Window window) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] =
            static_cast<long>(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(m_display, window, False, NoEventMask, &event);
        XSync(m_display, False);
    }

  private:
    Window Find(Window parent, const std::string &title) {
        Window root, up, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(m_display, parent, &root, &up, &children, &count))
            return 0;
        Window found = 0;
        for (unsigned int i = 0; i < count && !found; ++i) {
            XTextProperty name;
            if (XGetWMName(m_display, children[i], &name) && name.value) {
                std::string text(reinterpret_cast<char *>(name.value), name.nitems);
                XFree(name.value);
                XWindowAttributes attributes;
                if (text.rfind(title, 0) == 0 &&
                    XGetWindowAttributes(m_display, children[i], &attributes) &&
                    attributes.map_state == IsViewable)
                    found = children[i];
            }
            if (!found)
                found = Find(children[i], title);
        }
        if (children)
            XFree(children);
        return found;
    }

    Display *m_display;
};

// While it lives, the server auto-repeats only `keys` (none: no key), after `delayMs` every
// `intervalMs`; then the server's settings are back. A keyboard device repeats the last key
// pressed on it: the mouse, a keyboard of its own, goes on repeating its held key whatever else is
// typed, but under Xvfb the program's typing goes through the same XTest keyboard as the test's
// keys and ends the held key's repeat.
class KeyRepeat {
  public:
    KeyRepeat(Display *display, std::initializer_list<int> keys, int delayMs, int intervalMs)
        : m_display(display) {
        XKeyboardState state;
        XGetKeyboardControl(m_display, &state);
        std::memcpy(m_saved, state.auto_repeats, sizeof m_saved);
        XkbGetAutoRepeatRate(m_display, XkbUseCoreKbd, &m_delay, &m_interval);
        for (int code = 8; code < 256; ++code) {
            bool on = false;
            for (int key : keys)
                on = on || key == code;
            SetRepeat(code, on);
        }
        XkbSetAutoRepeatRate(m_display, XkbUseCoreKbd, delayMs, intervalMs);
        XSync(m_display, False);
    }
    ~KeyRepeat() {
        for (int code = 8; code < 256; ++code)
            SetRepeat(code, (m_saved[code / 8] >> (code % 8)) & 1);
        XkbSetAutoRepeatRate(m_display, XkbUseCoreKbd, m_delay, m_interval);
        XSync(m_display, False);
    }
    KeyRepeat(const KeyRepeat &) = delete;
    KeyRepeat &operator=(const KeyRepeat &) = delete;

  private:
    void SetRepeat(int code, bool on) {
        XKeyboardControl control;
        control.key = code;
        control.auto_repeat_mode = on ? AutoRepeatModeOn : AutoRepeatModeOff;
        XChangeKeyboardControl(m_display, KBKey | KBAutoRepeatMode, &control);
    }

    Display *m_display;
    char m_saved[32];
    unsigned int m_delay = 660, m_interval = 40;
};
