/*
 * Reads a whole file into a string in 64 KiB chunks, retrying reads that a signal interrupts. On
 * failure it leaves *out untouched and puts a message naming the path and the errno text into
 * *error.
 */
#include "hwrbase/FileContents.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace hwrbase {

bool ReadFileContents(const std::string &path, std::string *out, std::string *error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    std::string bytes;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            *error = "cannot read " + path + ": " + std::strerror(errno);
            ::close(fd);
            return false;
        }
        bytes.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    *out = std::move(bytes);
    return true;
}

}  // namespace hwrbase
