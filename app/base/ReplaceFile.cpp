/*
 * Writes new contents to the path with ".new" appended, flushes it, renames it over the target and
 * flushes the folder, so readers see the old file or the new one. WriteAll and SyncFolderOf are
 * its helpers. Each failing step removes the temporary and returns its errno.
 */
#include "ReplaceFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace appbase {
namespace {

// write may write less than asked, so this loops; EINTR retries. The result is 0 or the failing
// errno.
int WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return 0;
}

void SyncFolderOf(const std::string &path) {
    const size_t slash = path.rfind('/');
    // "a/b" gives "a", "/a" gives "/" (a slash at 0 keeps the root), and "b" gives ".".
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash ? slash : 1);
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        // Errors are ignored here because the rename has already taken effect.
        fsync(fd);
        close(fd);
    }
}

}  // namespace

int ReplaceFile(const std::string &path, std::string_view bytes, mode_t mode) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0)
        mode = st.st_mode & 07777;
    const std::string temp = path + ".new";
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0)
        return errno;
    fchmod(fd, mode);  // a ".new" left by a crash may have other bits
    int rc = WriteAll(fd, bytes);
    if (rc == 0 && fsync(fd) != 0)
        rc = errno;
    if (close(fd) != 0 && rc == 0)
        rc = errno;
    if (rc == 0 && rename(temp.c_str(), path.c_str()) != 0)
        rc = errno;
    if (rc != 0) {
        unlink(temp.c_str());
        return rc;
    }
    SyncFolderOf(path);
    return 0;
}

}  // namespace appbase
