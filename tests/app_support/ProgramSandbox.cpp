/*
 * Lays out a private program directory for each test and starts, watches and ends copies of the
 * program from it. The constructor builds bin/config, a runtime folder, a configuration home, a
 * copy of the binary and a lib link one level above it. Launch forks a child whose environment
 * points at those folders and records its pid in children_. WaitExit and End reap children and
 * remove them from that list, and the destructor terminates whatever is left. Scripted,
 * WriteScript and Journal share script.txt and journal.txt in the same folder.
 */
#include "ProgramSandbox.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "WaitUntil.h"

namespace qvtest {

ProgramSandbox::ProgramSandbox(const std::string &name) : temp_(name), dir_(temp_.Path()) {
    namespace fs = std::filesystem;
    fs::create_directories(dir_ / "bin" / "config");
    fs::create_directories(dir_ / "runtime");
    // Mode 0700, as the XDG base directory specification requires of a runtime directory.
    fs::permissions(dir_ / "runtime", fs::perms::owner_all);
    fs::create_directories(dir_ / "home");
    fs::copy_file(QUORVEX_PATH, dir_ / "bin" / "quorvex");
    fs::create_directory_symlink(QUORVEX_LIB_DIR, dir_ / "lib");
}

ProgramSandbox::~ProgramSandbox() {
    for (pid_t pid : children_)
        kill(pid, SIGTERM);
    // Loops over a copy because WaitExit erases reaped pids from children_ while the loop runs.
    for (pid_t pid : std::vector<pid_t>(children_)) {
        // Children that ignore SIGTERM for five seconds are killed and then reaped with a blocking
        // wait.
        if (WaitExit(pid, 5) < 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
}

pid_t ProgramSandbox::Launch(const std::string &mscParams, std::vector<std::string> args,
                             const char *display) {
    pid_t pid = fork();
    if (pid == 0) {
        // Set before the display check so that an empty `display` can unset it again, leaving Qt's
        // default platform.
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        if (display && !*display) {
            unsetenv("DISPLAY");
            unsetenv("QT_QPA_PLATFORM");
        } else if (display) {
            setenv("DISPLAY", display, 1);
        }
        setenv("XDG_RUNTIME_DIR", (dir_ / "runtime").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir_ / "home").c_str(), 1);
        setenv("MSC_PARAMS", mscParams.c_str(), 1);
        std::string program = (dir_ / "bin" / "quorvex").string();
        // The pointers refer to `program` and the `args` copy, which both live until execv
        // replaces the process.
        std::vector<char *> argv{program.data()};
        for (std::string &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        // The program must find its directory by itself, wherever it is started from.
        if (chdir("/") != 0)
            _exit(126);
        execv(program.c_str(), argv.data());
        // Reached only when execv fails.
        _exit(127);
    }
    children_.push_back(pid);
    return pid;
}

std::string ProgramSandbox::Scripted() const {
    return "engine = scripted, script = " + (dir_ / "script.txt").string() +
           ", journal = " + (dir_ / "journal.txt").string();
}

void ProgramSandbox::WriteScript(const std::string &script) const {
    WriteFile((dir_ / "script.txt").string(), script);
}

void ProgramSandbox::WriteSettings(const std::string &lines) const {
    WriteFile((dir_ / "bin" / "config" / "config.ini").string(), "[Setting]\r\n" + lines);
}

bool ProgramSandbox::WaitForJournal(const std::string &text, double seconds) const {
    return WaitUntil([&] { return Journal().find(text) != std::string::npos; }, seconds);
}

int ProgramSandbox::WaitExit(pid_t pid, double seconds) {
    int result = -1;
    WaitUntil(
        [&] {
            int status = 0;
            // With WNOHANG, a running child makes waitpid return 0, so `result` stays -1.
            if (waitpid(pid, &status, WNOHANG) != pid)
                return false;
            children_.erase(std::remove(children_.begin(), children_.end(), pid), children_.end());
            // A signal death is reported as 128 plus the signal, e.g. SIGTERM (15) gives 143.
            result = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return true;
        },
        seconds);
    return result;
}

int ProgramSandbox::End(pid_t pid, double seconds, const std::function<void()> &meanwhile) {
    kill(pid, SIGTERM);
    int status = -1;
    WaitUntil(
        [&] {
            // A zero timeout gives one non-blocking look per round, taken every millisecond.
            status = WaitExit(pid, 0);
            if (status < 0 && meanwhile)
                meanwhile();
            return status >= 0;
        },
        seconds, std::chrono::milliseconds(1));
    return status;
}

}  // namespace qvtest
