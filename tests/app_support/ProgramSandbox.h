// ProgramSandbox: the quorvex program as a user runs it, from a program directory of its own
// under the temporary folder (its libraries one level up, as installed), with private runtime and
// configuration folders, on the test's X server. Programs it started and that still run when it
// goes are ended as logging out would (SIGTERM: they restore the keyboard map they changed for
// typing), and killed if they do not.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace qvtest {

class ProgramSandbox {
  public:
    explicit ProgramSandbox(const std::string &name)
        : dir_(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(getpid()))) {
        namespace fs = std::filesystem;
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "bin" / "config");
        fs::create_directories(dir_ / "runtime");
        fs::permissions(dir_ / "runtime", fs::perms::owner_all);
        fs::create_directories(dir_ / "home");
        fs::copy_file(QUORVEX_PATH, dir_ / "bin" / "quorvex");
        fs::create_directory_symlink(QUORVEX_LIB_DIR, dir_ / "lib");
    }
    ~ProgramSandbox() {
        for (pid_t pid : children_)
            kill(pid, SIGTERM);
        for (pid_t pid : std::vector<pid_t>(children_)) {
            if (WaitExit(pid, 5) < 0) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        }
        std::filesystem::remove_all(dir_);
    }
    ProgramSandbox(const ProgramSandbox &) = delete;
    ProgramSandbox &operator=(const ProgramSandbox &) = delete;

    static std::string ReadFile(const std::filesystem::path &path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Starts the program on the test's X server, or with `display` as its DISPLAY ("": unset,
    // with Qt's platform left to its default).
    pid_t Launch(const std::string &mscParams, std::vector<std::string> args = {},
                 const char *display = nullptr) {
        pid_t pid = fork();
        if (pid == 0) {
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
            std::vector<char *> argv{program.data()};
            for (std::string &a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            // The program must find its directory by itself, wherever it is started from.
            if (chdir("/") != 0)
                _exit(126);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
        children_.push_back(pid);
        return pid;
    }

    // The scripted speech engine playing script.txt and writing journal.txt.
    std::string Scripted() const {
        return "engine = scripted, script = " + (dir_ / "script.txt").string() +
               ", journal = " + (dir_ / "journal.txt").string();
    }
    void WriteScript(const std::string &script) const {
        std::ofstream(dir_ / "script.txt", std::ios::binary) << script;
    }
    // config/config.ini with the settings given, e.g. "Language=0\r\nLongPressModel=1\r\n".
    void WriteSettings(const std::string &lines) const {
        std::ofstream(dir_ / "bin" / "config" / "config.ini", std::ios::binary) << "[Setting]\r\n"
                                                                                << lines;
    }

    std::string Journal() const { return ReadFile(dir_ / "journal.txt"); }
    std::string Log() const { return ReadFile(dir_ / "bin" / "word.log"); }

    // Waits until the journal holds `text`.
    bool WaitForJournal(const std::string &text, double seconds = 10) const {
        auto end = std::chrono::steady_clock::now() +
                   std::chrono::milliseconds(static_cast<int>(seconds * 1000));
        while (std::chrono::steady_clock::now() < end) {
            if (Journal().find(text) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // The exit status of a child, waiting up to `seconds`; -1 if it is still running.
    int WaitExit(pid_t pid, double seconds = 10) {
        auto end = std::chrono::steady_clock::now() +
                   std::chrono::milliseconds(static_cast<int>(seconds * 1000));
        do {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                children_.erase(std::remove(children_.begin(), children_.end(), pid),
                                children_.end());
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } while (std::chrono::steady_clock::now() < end);
        return -1;
    }

  protected:
    std::filesystem::path dir_;
    std::vector<pid_t> children_;
};

}  // namespace qvtest
