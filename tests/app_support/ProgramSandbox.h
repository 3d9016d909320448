// ProgramSandbox: the quorvex program as a user runs it, from a program directory of its own
// under the temporary folder (its libraries one level up, as installed), with private runtime and
// configuration folders, on the test's X server. Programs it started and that still run when it
// goes are ended as logging out would (SIGTERM: they restore the keyboard map they changed for
// typing), and killed if they do not.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "TempDir.h"

namespace qvtest {

class ProgramSandbox {
  public:
    explicit ProgramSandbox(const std::string &name);
    ~ProgramSandbox();
    ProgramSandbox(const ProgramSandbox &) = delete;
    ProgramSandbox &operator=(const ProgramSandbox &) = delete;

    static std::string ReadFile(const std::filesystem::path &path) {
        return qvtest::ReadFile(path.string());
    }

    // Starts the program on the test's X server, or with `display` as its DISPLAY ("": unset,
    // with Qt's platform left to its default).
    pid_t Launch(const std::string &mscParams, std::vector<std::string> args = {},
                 const char *display = nullptr);

    // The scripted speech engine playing script.txt and writing journal.txt.
    std::string Scripted() const;
    void WriteScript(const std::string &script) const;
    // config/config.ini with the settings given, e.g. "Language=0\r\nLongPressModel=1\r\n".
    void WriteSettings(const std::string &lines) const;

    std::string Journal() const { return ReadFile(dir_ / "journal.txt"); }
    std::string Log() const { return ReadFile(dir_ / "bin" / "word.log"); }

    // Waits until the journal holds `text`.
    bool WaitForJournal(const std::string &text, double seconds = 10) const;

    // The exit status of a child, waiting up to `seconds`; -1 if it is still running.
    int WaitExit(pid_t pid, double seconds = 10);
    // Ends a child as logging out does (SIGTERM) and waits up to `seconds` for it, running
    // `meanwhile` between looks (a test whose windows the program types into handles their
    // events there: the program gives the keymap back once they have taken its keys). The exit
    // status, or -1 if it still runs.
    int End(pid_t pid, double seconds = 10, const std::function<void()> &meanwhile = nullptr);

  protected:
    TempDir temp_;
    std::filesystem::path dir_;
    std::vector<pid_t> children_;
};

}  // namespace qvtest
