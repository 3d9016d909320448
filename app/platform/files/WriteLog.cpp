#include "WriteLog.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>

#include "CodePage.h"
#include "ProgramDirectory.h"

namespace {

// The threads of this process take turns; other processes are kept out by the file lock.
std::mutex g_logMutex;

bool SameFile(int fd, const std::string &path) {
    struct stat opened, named;
    return fstat(fd, &opened) == 0 && stat(path.c_str(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// Opens `path` for appending and locks it. Another process may rotate the file while we wait
// for the lock: then the name leads to a new file, and that one is opened instead.
int OpenLocked(const std::string &path) {
    for (int attempt = 0;; ++attempt) {
        int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            return -1;
        // Without file locks (some network file systems) the file is written unlocked.
        if (flock(fd, LOCK_EX) != 0 || attempt == 8 || SameFile(fd, path))
            return fd;
        close(fd);
    }
}

}  // namespace

int WriteLog(std::string_view text) {
    const std::string path = GetProgramDirectory() + "word.log";
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[64];
    int n =
        std::snprintf(stamp, sizeof stamp, "%d-%02d-%02d %02d:%02d:%02d\t", local.tm_year + 1900,
                      local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    std::string line(stamp, static_cast<size_t>(n));
    line += text.substr(0, text.find('\0'));  // printed with "%s"
    // "\r\n" written through a text-mode stream: the stream adds a CR of its own before the LF.
    line += "\r\r\n";

    std::lock_guard lock(g_logMutex);
    int fd = OpenLocked(path);
    if (fd < 0)
        return -1;
    struct stat st;
    if (fstat(fd, &st) == 0 && st.st_size > 0 &&
        st.st_size + static_cast<int64_t>(line.size()) > kWordLogLimit) {
        // The whole file moves, so it keeps whole lines. We hold the old file's lock until the
        // new one is ours: another copy waiting for it then finds the new file by its name. When
        // the rename fails (a directory we may not write), the line goes to the old file.
        if (rename(path.c_str(), (path + ".1").c_str()) == 0) {
            int fresh = OpenLocked(path);
            close(fd);
            fd = fresh;
            if (fd < 0)
                return -1;
        }
    }
    ssize_t written = write(fd, line.data(), line.size());
    close(fd);
    return written < 0 ? -1 : 0;
}

int WriteLog(std::u16string_view text) {
    return WriteLog(WideToOem(text));
}
