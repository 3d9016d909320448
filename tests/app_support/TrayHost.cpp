#include "TrayHost.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "WaitUntil.h"

namespace qvtest {

namespace {

bool TrayOwned(bool owned, double seconds) {
    Display *d = XOpenDisplay(nullptr);
    if (!d)
        return false;
    const Atom selection = XInternAtom(d, "_NET_SYSTEM_TRAY_S0", False);
    const bool ok =
        WaitUntil([&] { return (XGetSelectionOwner(d, selection) != None) == owned; }, seconds,
                  std::chrono::milliseconds(10));
    XCloseDisplay(d);
    return ok;
}

}  // namespace

bool TrayHost::Start() {
    if (m_pid > 0)
        return true;
    m_pid = fork();
    if (m_pid == 0) {
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        for (int fd = 3; fd < 256; ++fd)
            close(fd);
        execlp("trayer", "trayer", "--edge", "top", "--align", "right", "--widthtype", "request",
               "--height", "32", "--SetDockType", "true", "--transparent", "false", nullptr);
        _exit(127);
    }
    return m_pid > 0 && TrayOwned(true, 10);
}

void TrayHost::Stop() {
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGTERM);
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
    TrayOwned(false, 10);
}

}  // namespace qvtest
