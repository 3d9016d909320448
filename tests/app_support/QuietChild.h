// Helper programs of the tests (an X server, a window manager, a tray panel) started quietly:
// their standard streams on /dev/null, none of the test's other files open in them.
#pragma once

#include <sys/types.h>

namespace qvtest {

// Starts argv[0] (looked up on PATH) with `argv`; `keepFd` stays open in it. The child's pid, or
// -1 when it cannot be started.
pid_t SpawnQuiet(const char *const argv[], int keepFd = -1);

// Ends a child started so (SIGTERM) and waits for it; nothing for a pid <= 0.
void StopChild(pid_t pid);

}  // namespace qvtest
