/*
 * Starts a private Xvfb, reads the display number it chooses through a pipe, and points this
 * process's DISPLAY and Qt platform at it. It can also start a window manager and wait for it to
 * be ready. The destructor stops both child processes. On failure m_name stays empty, so Ok()
 * reports false.
 */
#include "XvfbDisplay.h"

#include <X11/Xlib.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "QuietChild.h"

namespace qvtest {

XvfbDisplay::XvfbDisplay(bool windowManager) {
    int fds[2];
    if (pipe(fds) != 0)
        return;
    // Xvfb picks a free display number and writes it to the pipe once it accepts clients.
    const std::string fd = std::to_string(fds[1]);
    const char *server[] = {"Xvfb",        "-displayfd", fd.c_str(), "-screen",  "0",
                            "1280x800x24", "-nolisten",  "tcp",      "-noreset", nullptr};
    m_server = SpawnQuiet(server, fds[1]);
    // Closing this end lets the read below see end of file if Xvfb exits, instead of waiting out
    // the timeout.
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c;
    // Each byte may take up to 10 s. Xvfb writing "7\n" yields number "7" and name ":7".
    while (poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    if (number.empty()) {
        StopChild(m_server);
        m_server = -1;
        return;
    }
    m_name = ":" + number;
    setenv("DISPLAY", m_name.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    if (windowManager) {
        const char *wm[] = {"matchbox-window-manager", "-use_titlebar", "no", nullptr};
        m_windowManager = SpawnQuiet(wm);
        // It is ready once it owns the window-manager selection of the screen.
        if (Display *d = XOpenDisplay(m_name.c_str())) {
            Atom wmSelection = XInternAtom(d, "WM_S0", False);
            // This polls at most 200 times, 10 ms apart, which is about two seconds. After that it
            // goes on even if no owner appeared.
            for (int i = 0; i < 200 && XGetSelectionOwner(d, wmSelection) == None; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            XCloseDisplay(d);
        }
    }
}

XvfbDisplay::~XvfbDisplay() {
    StopChild(m_windowManager);
    StopChild(m_server);
}

}  // namespace qvtest
