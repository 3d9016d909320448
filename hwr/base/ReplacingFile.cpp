#include "hwrbase/ReplacingFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <random>

namespace hwrbase {
namespace {

constexpr const char kNewMark[] = ".new-";
constexpr size_t kSuffixLength = 6;

std::string Folder(const std::string &path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseName(const std::string &path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A link is replaced at its target, so that the link (a dotfile kept elsewhere) survives.
std::string Resolve(const std::string &path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return path;
    char buf[PATH_MAX];
    if (!realpath(path.c_str(), buf))
        return path;  // a dangling link: written over as the caller named it
    return buf;
}

std::string RandomSuffix() {
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // One generator per thread, seeded from random_device XOR the process id shifted into the high
    // 32 bits.
    thread_local std::mt19937_64 engine{std::random_device{}() ^
                                        static_cast<uint64_t>(getpid()) << 32};
    std::string s;
    for (size_t i = 0; i < kSuffixLength; ++i)
        s.push_back(kChars[engine() % (sizeof kChars - 1)]);
    return s;
}

// Matches by prefix and length only; the suffix characters themselves are not checked.
bool IsNewFileOf(const std::string &entry, const std::string &base) {
    const std::string prefix = base + kNewMark;
    return entry.size() == prefix.size() + kSuffixLength && entry.compare(0, prefix.size(), prefix) == 0;
}

// lstat rather than stat, so a link put at the name never counts as the opened file.
bool SameFile(int fd, const std::string &path) {
    struct stat opened, named;
    return fstat(fd, &opened) == 0 && lstat(path.c_str(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

void SyncFolder(const std::string &folder) {
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    fsync(fd);  // some file systems refuse a folder fsync; the rename itself has happened
    close(fd);
}

}  // namespace

std::string ReplaceFailure::Describe(const std::string &path) const {
    if (stage == kNone)
        return "";
    return std::string(stage == kCreate ? "cannot create " : "cannot write ") + path + ": " +
           std::strerror(error);
}

ReplacingFile::ReplacingFile(std::string path) : m_path(Resolve(path)) {}

ReplacingFile::~ReplacingFile() {
    Abandon();
}

// Only the first failure is kept, so a Commit after a failed Write still reports the write's
// errno.
bool ReplacingFile::Fail(ReplaceFailure::Stage stage, int error) {
    if (m_failure.stage == ReplaceFailure::kNone) {
        m_failure.stage = stage;
        m_failure.error = error;
    }
    return false;
}

// Drops any earlier unfinished new file and clears the failure first, so one ReplacingFile can be
// opened again.
bool ReplacingFile::Open() {
    Abandon();
    m_failure = {};
    RemoveStaleReplacements(m_path);
    struct stat old;
    // The old file's permission bits are copied to the new file so the rename keeps them; without
    // an old file the mode comes from 0666 and the umask.
    const bool hadOld = stat(m_path.c_str(), &old) == 0;
    // Up to 100 names are tried; a name clash or a lost race with a cleaner moves on to the next
    // name, and any other open error ends the call as kCreate.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = m_path + kNewMark + RandomSuffix();
        int fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return Fail(ReplaceFailure::kCreate, errno);
        }
        // Locked, it is ours: another writer's cleaning leaves it alone. Between the open and
        // the lock a cleaner may have taken it for a left-over and removed it; then try again.
        if (flock(fd, LOCK_EX | LOCK_NB) != 0 || !SameFile(fd, candidate)) {
            close(fd);
            continue;
        }
        if (hadOld)
            fchmod(fd, old.st_mode & 07777);
        m_fd = fd;
        m_newPath = std::move(candidate);
        return true;
    }
    // Running out of attempts is reported as EEXIST.
    return Fail(ReplaceFailure::kCreate, EEXIST);
}

// Without an open file this records kWrite with EBADF; a short write carries on from where it
// stopped.
bool ReplacingFile::Write(const void *data, size_t size) {
    if (m_fd < 0)
        return Fail(ReplaceFailure::kWrite, EBADF);
    const char *p = static_cast<const char *>(data);
    while (size > 0) {
        ssize_t n = write(m_fd, p, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return Fail(ReplaceFailure::kWrite, errno);
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool ReplacingFile::Commit() {
    if (m_fd < 0)
        return Fail(ReplaceFailure::kWrite, EBADF);
    // A Write that failed earlier makes Commit drop the new file instead of renaming partial data
    // over the target.
    if (m_failure.stage != ReplaceFailure::kNone) {
        Abandon();
        return false;
    }
    // The fsync comes before the rename, so the name never points at bytes that are not yet on
    // disk; a failure of either records its errno and removes the new file.
    if (fsync(m_fd) != 0 || rename(m_newPath.c_str(), m_path.c_str()) != 0) {
        Fail(ReplaceFailure::kWrite, errno);
        Abandon();
        return false;
    }
    close(m_fd);
    m_fd = -1;
    m_newPath.clear();
    SyncFolder(Folder(m_path));
    return true;
}

void ReplacingFile::Abandon() {
    if (m_fd >= 0) {
        // The file is unlinked by name before the close releases the lock, so no cleaner can find
        // it unheld under that name.
        unlink(m_newPath.c_str());
        close(m_fd);
        m_fd = -1;
    }
    m_newPath.clear();
}

bool ReplaceFileContents(const std::string &path, std::string_view bytes,
                         ReplaceFailure *failure) {
    ReplacingFile file(path);
    // Stops at the first failing step; the failure is copied out even on success, when its stage
    // is kNone.
    const bool ok = file.Open() && file.Write(bytes) && file.Commit();
    if (failure)
        *failure = file.failure();
    return ok;
}

// Works on the resolved target's folder and base name, the same ones Open names its new files
// after.
int RemoveStaleReplacements(const std::string &path) {
    const std::string target = Resolve(path);
    const std::string folder = Folder(target);
    const std::string base = BaseName(target);
    DIR *dir = opendir(folder.c_str());
    if (!dir)
        return 0;
    int removed = 0;
    while (dirent *entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (!IsNewFileOf(name, base))
            continue;
        const std::string full = folder + "/" + name;
        // O_NOFOLLOW makes a link of that name fail to open, so it is skipped.
        int fd = open(full.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st;
        // Unlocked, no live writer holds it; still under its name, it is the file we locked.
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            SameFile(fd, full) && unlink(full.c_str()) == 0)
            ++removed;
        close(fd);
    }
    closedir(dir);
    return removed;
}

}  // namespace hwrbase
