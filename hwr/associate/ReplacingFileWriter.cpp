#include "ReplacingFileWriter.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace wa {
namespace {

// mkstemp's part of a temporary's name: six letters and digits after the file's own name.
constexpr char kTemplate[] = ".XXXXXX";
constexpr size_t kRandomChars = 6;
constexpr mode_t kTemporaryMode = 0600;
// A sweeper holds a fresh temporary's lock for an instant before it finds it alive; after that
// many unlucky rounds something else is wrong.
constexpr int kCreateAttempts = 8;

std::string DirectoryOf(const std::string &path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseNameOf(const std::string &path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsAsciiAlnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsTemporaryName(const std::string &entry, const std::string &base) {
    if (entry.size() != base.size() + 1 + kRandomChars ||
        entry.compare(0, base.size(), base) != 0 || entry[base.size()] != '.')
        return false;
    for (size_t i = base.size() + 1; i < entry.size(); ++i) {
        if (!IsAsciiAlnum(entry[i]))
            return false;
    }
    return true;
}

bool SameFile(const struct stat &a, const struct stat &b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void LockExclusive(int fd) {
    // Where the file system has no locks the write goes ahead unlocked, as before.
    while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
}

// Creates and locks a new temporary for `path`; its name goes to *name. -1 with errno on failure.
int CreateTemporary(const std::string &path, std::string *name) {
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        std::vector<char> buffer(path.begin(), path.end());
        buffer.insert(buffer.end(), kTemplate, kTemplate + sizeof kTemplate);
        const int fd = mkostemp(buffer.data(), O_CLOEXEC);
        if (fd < 0)
            return -1;
        LockExclusive(fd);
        // Between mkostemp and the lock the file looked like a dead writer's: a sweeper that
        // locked it first has removed it. Ours only while the name still leads to it.
        struct stat opened, named;
        if (fstat(fd, &opened) == 0 && lstat(buffer.data(), &named) == 0 &&
            SameFile(opened, named)) {
            name->assign(buffer.data());
            return fd;
        }
        close(fd);
    }
    errno = EAGAIN;
    return -1;
}

}  // namespace

int RemoveStaleTemporaries(const std::string &path) {
    const std::string dir = DirectoryOf(path);
    const std::string base = BaseNameOf(path);
    DIR *d = opendir(dir.c_str());
    if (!d)
        return 0;
    int removed = 0;
    while (const dirent *e = readdir(d)) {
        const std::string entry = e->d_name;
        if (!IsTemporaryName(entry, base))
            continue;
        const std::string full = (dir == "/" ? "" : dir) + "/" + entry;
        // Non-blocking and not through a link: a FIFO or a link of that name is not ours anyway.
        const int fd = open(full.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat opened, named;
        if (fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == geteuid() &&
            (opened.st_mode & 07777) == kTemporaryMode && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            lstat(full.c_str(), &named) == 0 && SameFile(opened, named) &&
            unlink(full.c_str()) == 0)
            ++removed;
        close(fd);  // drops the lock; a writer waiting for it finds its name gone and starts anew
    }
    closedir(d);
    return removed;
}

bool WriteReplacing(const std::string &path, const void *data, size_t size, WriteFailure *failure) {
    RemoveStaleTemporaries(path);
    // A unique name: two sessions of one dictionary set may save at the same moment.
    std::string name;
    const int fd = CreateTemporary(path, &name);
    if (fd < 0) {
        *failure = {WriteFailure::kCreate, errno};
        return false;
    }
    auto fail = [&](int error) {
        unlink(name.c_str());
        close(fd);
        *failure = {WriteFailure::kWrite, error};
        return false;
    };
    const auto *p = static_cast<const char *>(data);
    for (size_t done = 0; done < size;) {
        const ssize_t n = write(fd, p + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return fail(n < 0 ? errno : ENOSPC);
        done += static_cast<size_t>(n);
    }
    if (fsync(fd) != 0)
        return fail(errno);
    // Renamed while still locked, so no sweeper takes it for a dead writer's on the way.
    if (rename(name.c_str(), path.c_str()) != 0)
        return fail(errno);
    // The bytes were flushed before the rename: whatever close says, the file is whole.
    close(fd);
    // Make the rename itself durable.
    const int dirFd = open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        fsync(dirFd);
        close(dirFd);
    }
    return true;
}

}  // namespace wa
