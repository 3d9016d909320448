// hwr-cloudd as the tests meet it: the real program started on 127.0.0.1 (port 0, read back from
// its first line), and signed requests sent to it over HTTP.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "KitTestSupport.h"

namespace cloudd_test {

inline constexpr char kAppKey[] = "app-1";
inline constexpr char kDevKey[] = "dev-key-1";
inline constexpr char kOtherAppKey[] = "app-2";
inline constexpr char kOtherDevKey[] = "dev-key-2";

// Starts a program (argv[0] a path) in `workDir` with `env` added to the environment, its stderr
// to `errPath`, its stdout to `stdoutFd` (-1: to errPath too). The child's pid, or -1.
pid_t Spawn(std::vector<std::string> args, const std::vector<std::string> &env,
            const std::string &workDir, const std::string &errPath, int stdoutFd = -1);
// A TCP port on 127.0.0.1 that was free a moment ago.
int FreePort();
// The port hwr-cloudd names in its first line on stdout ("listening on 127.0.0.1:PORT"), read
// from `fd` for at most `wait`; 0 when no such line came.
int ReadListeningPort(int fd, std::chrono::milliseconds wait);

// A keys file naming both test applications; returns its path.
std::string WriteKeys(const kit_test::TempDir &dir);

class ServiceProcess {
  public:
    // Starts hwr-cloudd --listen 127.0.0.1:0 --datapath <shipped> --keys KEYS with `extra`
    // arguments; Port() is 0 when it did not come up (Output() says why).
    ServiceProcess(const std::string &keysFile, const std::vector<std::string> &extra,
                   const std::string &workDir);
    ~ServiceProcess();  // SIGTERM, then SIGKILL if it lingers
    ServiceProcess(const ServiceProcess &) = delete;
    ServiceProcess &operator=(const ServiceProcess &) = delete;

    int Port() const { return port_; }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    pid_t Pid() const { return pid_; }
    // SIGKILL and wait.
    void Kill();
    // SIGTERM and wait; the exit status.
    int Stop();
    std::string Output() const;  // what it wrote on stderr

  private:
    pid_t pid_ = -1;
    int port_ = 0;
    std::string errPath_;
};

struct Answer {
    int status = 0;
    std::string body;
    std::map<std::string, std::string> headers;  // names in lower case
    // The text of the first element of that name, "" when absent.
    std::string Element(const std::string &name) const;
    std::string ResCode() const { return Element("ResCode"); }
};

// The signed headers of a request: x-app-key, x-request-date (`date`, or now when empty),
// x-session-key (MD5 of date and devKey), and x-task-config when `task` is not empty.
std::map<std::string, std::string> Signed(const std::string &appKey, const std::string &devKey,
                                          const std::string &task = "",
                                          const std::string &date = "");

// The local time `offsetSeconds` from now, as x-request-date writes it.
std::string DateFromNow(long offsetSeconds);

Answer Post(int port, const std::string &path, const std::map<std::string, std::string> &headers,
            const std::string &body);
Answer Get(int port, const std::string &path);

// A signed /Recognise of `body` with the task configuration `task`.
Answer Recognise(int port, const std::string &task, const std::string &body,
                 const std::string &appKey = kAppKey, const std::string &devKey = kDevKey);
// A signed /ConfirmResult of `token` with the chosen text.
Answer Confirm(int port, const std::string &token, const std::string &text,
               const std::string &appKey = kAppKey, const std::string &devKey = kDevKey);

}  // namespace cloudd_test
