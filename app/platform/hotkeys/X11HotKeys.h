// X11HotKeys: hot keys as passive key grabs on the X root window, on a display connection of
// their own. Each key is grabbed with and without Caps Lock and Num Lock so that lock keys do not
// defeat it. F1-F24 are found by keysym; standard keymaps give the keys that the kernel calls
// F15 and F16 other keysyms (keycodes 193 and 194), so those two fall back to their keycodes.
//
// A passive grab turns into an active grab of the whole keyboard while its key is down, and the
// voice key is held for as long as the user speaks, while the program types into the focused
// window. So the keys are grabbed with the keyboard frozen on activation (GrabModeSync), and a
// reader thread of this object ends each active grab as soon as its press arrives; the events
// that waited meanwhile, the program's own typing included, then go to the focused window in
// order. The freeze lasts one round trip and depends on no other thread; the reader then posts
// WM_HOTKEY. Auto-repeat presses activate the grab again and are handled the same way.
#pragma once

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "HotKeys.h"

struct _XDisplay;

class X11HotKeys : public HotKeys {
  public:
    X11HotKeys();
    ~X11HotKeys() override;  // ends the reader, ungrabs, closes the connection

    bool RegisterHotKey(HWND window, int id, UINT modifiers, UINT vk) override;
    bool UnregisterHotKey(HWND window, int id) override;
    std::string LastError() const override { return m_error; }

    // The keycode that RegisterHotKey grabs for a virtual key (0 when none); for tests.
    int KeycodeFor(UINT vk);

  private:
    struct Grab {
        HWND window;
        int id;
        UINT modifiers;
        UINT vk;
        int keycode;
        unsigned int mask;
    };

    // These run with m_mutex held.
    bool OpenDisplay();
    int KeycodeForLocked(UINT vk);
    void Ungrab(const Grab &grab);
    void HandleEvents();

    void ReadLoop();
    // Makes the reader look at the connection: Xlib may have queued events while another thread
    // used it, which the socket will not announce again.
    void WakeReader();
    static void OnConnectionLost(_XDisplay *display, void *self);

    // The connection is used by the calling thread and by the reader, one at a time (Xlib is
    // not told about threads). Held only around Xlib calls that need no other thread to finish.
    std::mutex m_mutex;
    _XDisplay *m_display = nullptr;
    unsigned int m_numLockMask = 0;
    std::vector<Grab> m_grabs;
    bool m_quit = false;
    std::atomic<bool> m_lost{false};  // the X connection broke; Xlib has given up on it
    int m_wake = -1;                  // eventfd that wakes the reader
    std::thread m_reader;

    std::string m_error;  // the calling thread's
};
