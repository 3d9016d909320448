#include "XdgOpener.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <thread>
#include <vector>

extern char **environ;

namespace {

// Starts `argv` (searched on PATH) and reaps it on a thread of its own, so that a handler that
// stays open never holds the caller.
void SpawnDetached(std::vector<std::string> argv) {
    std::vector<char *> args;
    for (std::string &a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return;  // no handler: nothing opens, as with any failed open
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

bool IsDirectory(const std::string &path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string Home() {
    const char *home = std::getenv("HOME");
    return home && *home ? home : "/";
}

// The full path of `name` on PATH, or empty.
std::string FindOnPath(const std::string &name) {
    const char *path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    for (;;) {
        size_t end = dirs.find(':', start);
        std::string dir = dirs.substr(start, end == std::string::npos ? end : end - start);
        if (!dir.empty()) {
            std::string candidate = dir + "/" + name;
            if (access(candidate.c_str(), X_OK) == 0 && !IsDirectory(candidate))
                return candidate;
        }
        if (end == std::string::npos)
            return {};
        start = end + 1;
    }
}

bool HasScheme(const std::string &address) {
    // RFC 3986: a letter, then letters, digits, '+', '-', '.', up to ':'. One letter before ':'
    // would be a drive letter of a path written for another system; such a path opens as it is.
    size_t colon = address.find(':');
    if (colon == std::string::npos || colon < 2)
        return false;
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!letter(address[0]))
        return false;
    for (size_t i = 1; i < colon; ++i) {
        char c = address[i];
        if (!letter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.')
            return false;
    }
    // "host:port/..." would pass for a scheme; a URL scheme is followed by "//" or is one that
    // takes none.
    std::string rest = address.substr(colon + 1);
    std::string scheme = address.substr(0, colon);
    return rest.rfind("//", 0) == 0 || scheme == "mailto" || scheme == "tel" || scheme == "about" ||
           scheme == "data" || scheme == "magnet";
}

}  // namespace

std::string AddressForHandler(const std::string &address) {
    if (address.empty() || HasScheme(address) || address[0] == '/')
        return address;
    if (address == "~" || address.rfind("~/", 0) == 0)
        return Home() + address.substr(1);
    if (access(address.c_str(), F_OK) == 0)
        return address;  // a file or folder of the working directory
    return "http://" + address;
}

std::string DocumentsFolder() {
    const char *documents = std::getenv("XDG_DOCUMENTS_DIR");
    if (documents && *documents && IsDirectory(documents))
        return documents;
    std::string home = Home();
    if (IsDirectory(home + "/Documents"))
        return home + "/Documents";
    return home;
}

void XdgOpener::Open(const std::string &address) {
    if (address.empty())
        return;  // an answer without its address: there is nothing to hand over
    SpawnDetached({"xdg-open", AddressForHandler(address)});
}

void XdgOpener::StartWordProcessor() {
    if (!FindOnPath("lowriter").empty()) {
        SpawnDetached({"lowriter"});
        return;
    }
    if (!FindOnPath("libreoffice").empty()) {
        SpawnDetached({"libreoffice", "--writer"});
        return;
    }
    const std::string folder = DocumentsFolder();
    for (int n = 1; n < 1000; ++n) {
        std::string path =
            folder + "/新建文档" + (n == 1 ? "" : " (" + std::to_string(n) + ")") + ".txt";
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            close(fd);
            SpawnDetached({"xdg-open", path});
            return;
        }
        if (errno != EEXIST)
            return;
    }
}
