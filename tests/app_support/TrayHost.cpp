#include "TrayHost.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <string>

#include "QuietChild.h"
#include "WaitUntil.h"

namespace qvtest {

namespace {

bool TrayOwned(bool owned, double seconds) {
    Display *d = XOpenDisplay(nullptr);
    if (!d)
        return false;
    const Atom selection = XInternAtom(d, "_NET_SYSTEM_TRAY_S0", False);
    const bool ok = WaitUntil([&] { return (XGetSelectionOwner(d, selection) != None) == owned; },
                              seconds, std::chrono::milliseconds(10));
    XCloseDisplay(d);
    return ok;
}

// Whether a viewable window of class "trayer" lies under `w`.
bool PanelShown(Display *d, Window w) {
    Window root, parent, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &n))
        return false;
    bool found = false;
    for (unsigned int i = 0; i < n && !found; ++i) {
        XClassHint hint{};
        XWindowAttributes a;
        if (XGetClassHint(d, children[i], &hint)) {
            found = hint.res_class && std::string(hint.res_class) == "trayer" && hint.res_name &&
                    std::string(hint.res_name) == "panel" &&
                    XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable;
            XFree(hint.res_name);
            XFree(hint.res_class);
        }
        found = found || PanelShown(d, children[i]);
    }
    if (children)
        XFree(children);
    return found;
}

}  // namespace

bool TrayHost::Start() {
    if (m_pid > 0)
        return true;
    // A fixed strip at the bottom left, away from where the bar and the tips go; its size does
    // not follow the icons, so the work area stays as it was.
    const char *trayer[] = {"trayer",        "--edge",   "bottom",  "--align",       "left",
                            "--widthtype",   "pixel",    "--width", "160",           "--heighttype",
                            "pixel",         "--height", "28",      "--SetDockType", "true",
                            "--transparent", "false",    nullptr};
    m_pid = SpawnQuiet(trayer);
    if (m_pid <= 0 || !TrayOwned(true, 10))
        return false;
    // It takes the selection before its panel is up; icons dock once the panel is there.
    Display *d = XOpenDisplay(nullptr);
    if (!d)
        return false;
    const bool up = WaitUntil([&] { return PanelShown(d, DefaultRootWindow(d)); }, 10,
                              std::chrono::milliseconds(10));
    XCloseDisplay(d);
    return up;
}

void TrayHost::Stop() {
    if (m_pid <= 0)
        return;
    StopChild(m_pid);
    m_pid = -1;
    TrayOwned(false, 10);
}

}  // namespace qvtest
