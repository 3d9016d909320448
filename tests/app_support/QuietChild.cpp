/*
 * Starts helper programs with their standard streams on /dev/null and the test's other descriptors
 * closed, and stops them with SIGTERM and a blocking wait.
 */
#include "QuietChild.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qvtest {

pid_t SpawnQuiet(const char *const argv[], int keepFd) {
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        // Closes descriptors 3 to 255 except `keepFd`, so the helper holds none of the test's
        // pipes or files.
        for (int fd = 3; fd < 256; ++fd)
            if (fd != keepFd)
                close(fd);
        execvp(argv[0], const_cast<char *const *>(argv));
        _exit(127);
    }
    return pid;
}

void StopChild(pid_t pid) {
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

}  // namespace qvtest
