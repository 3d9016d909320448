/*
 * Starts the programs under test as child processes and talks to them over HTTP on the loopback.
 * Spawn forks and execs a program with the inherited environment plus extra pairs, its standard
 * error in a file and its standard output on a given descriptor. ServiceProcess uses Spawn to run
 * hwr-cloudd on port 0 and learns the real port from the "listening on" line that arrives on a
 * pipe. Stop, Kill and the destructor end the child and reap it. Signed builds the date and
 * session-key headers that Post, Recognise and Confirm send, and Answer holds a reply's status,
 * body and lower-cased headers.
 */
#include "ServiceProcess.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <httplib.h>

#include <chrono>
#include <ctime>
#include <regex>
#include <thread>

#include "protocol/FormEscape.h"
#include "protocol/RequestSignature.h"

namespace cloudd_test {

// args is taken by value so its strings outlive the char pointers into them until execve.
pid_t Spawn(std::vector<std::string> args, const std::vector<std::string> &env,
            const std::string &workDir, const std::string &errPath, int stdoutFd) {
    // Everything the child needs is made before the fork: it only calls what is safe there.
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envText;
    for (char **e = environ; *e; ++e)
        envText.push_back(*e);
    envText.insert(envText.end(), env.begin(), env.end());
    std::vector<char *> envp;
    for (std::string &e : envText)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    // O_CLOEXEC keeps this descriptor out of the program; the copy dup2 makes on descriptor 2 has
    // no close-on-exec flag, so standard error survives the exec.
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const pid_t pid = fork();
    if (pid == 0) {
        if (err >= 0)
            dup2(err, 2);
        // Without a stdout descriptor, standard output joins standard error in the file.
        dup2(stdoutFd >= 0 ? stdoutFd : 2, 1);
        // Exit codes 126 and 127 mark a failed chdir and a failed execve.
        if (chdir(workDir.c_str()) != 0)
            _exit(126);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    // The parent closes its copy; the child still holds the file.
    if (err >= 0)
        close(err);
    return pid;
}

// Binds port 0 on loopback so the kernel picks a free port, reads the port back and closes the
// socket; the calls' results are not checked.
int FreePort() {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len);
    close(fd);
    return ntohs(addr.sin_port);
}

int ReadListeningPort(int fd, std::chrono::milliseconds wait) {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        char buf[256];
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0)
            break;
        line.append(buf, static_cast<size_t>(n));
    }
    std::smatch m;
    if (!std::regex_search(line, m, std::regex(R"(listening on 127\.0\.0\.1:(\d+))")))
        return 0;
    return std::stoi(m[1]);
}

std::string WriteKeys(const kit_test::TempDir &dir) {
    return dir.Write("keys.txt", std::string("# the test applications\n") + kAppKey + " " +
                                     kDevKey + "\n\n" + kOtherAppKey + "\t" + kOtherDevKey + "\n");
}

ServiceProcess::ServiceProcess(const std::string &keysFile, const std::vector<std::string> &extra,
                               const std::string &workDir) {
    // The object's address makes the file name differ between instances sharing one directory,
    // like the two in each test.
    errPath_ = workDir + "/cloudd-" + std::to_string(reinterpret_cast<uintptr_t>(this)) + ".err";
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return;
    // Port 0 lets the service choose its own port, which it reports on standard output.
    std::vector<std::string> args = {HWR_CLOUDD,          "--listen", "127.0.0.1:0", "--datapath",
                                     QV_SHIPPED_DATA_DIR, "--keys",   keysFile};
    args.insert(args.end(), extra.begin(), extra.end());
    pid_ = Spawn(args, {}, workDir, errPath_, out[1]);
    // Closing the write end here lets the read side see end of file once the child exits, instead
    // of waiting out the deadline.
    close(out[1]);
    // Sanitizer builds take a while to start.
    port_ = ReadListeningPort(out[0], std::chrono::seconds(30));
    close(out[0]);
}

ServiceProcess::~ServiceProcess() {
    if (pid_ > 0)
        Stop();
    // The error file is removed, so Output must be read before destruction.
    unlink(errPath_.c_str());
}

void ServiceProcess::Kill() {
    if (pid_ <= 0)
        return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    // Marks the process gone so Stop and the destructor do nothing afterwards.
    pid_ = -1;
}

int ServiceProcess::Stop() {
    if (pid_ <= 0)
        return -1;
    kill(pid_, SIGTERM);
    int status = 0;
    // Waits up to 300 × 20 ms, six seconds, for the child to exit on SIGTERM, then kills it;
    // returns the wait status, or -1 after a kill.
    for (int i = 0; i < 300; ++i) {
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return status;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    Kill();
    return -1;
}

std::string ServiceProcess::Output() const {
    return kit_test::ReadFile(errPath_);
}

// Returns the text between the first opening tag and the next closing tag, as is without
// unescaping; an empty string when either tag is absent.
std::string Answer::Element(const std::string &name) const {
    const std::string open = "<" + name + ">";
    const size_t at = body.find(open);
    if (at == std::string::npos)
        return "";
    const size_t end = body.find("</" + name + ">", at);
    return end == std::string::npos ? "" : body.substr(at + open.size(), end - at - open.size());
}

std::string DateFromNow(long offsetSeconds) {
    std::time_t t = std::time(nullptr) + offsetSeconds;
    std::tm tm{};
    localtime_r(&t, &tm);
    return cloudproto::FormatRequestDate(tm);
}

std::map<std::string, std::string> Signed(const std::string &appKey, const std::string &devKey,
                                          const std::string &task, const std::string &date) {
    // The session key is derived from the date and the developer key, so a caller's date signs
    // that date instead of now.
    const std::string d = date.empty() ? DateFromNow(0) : date;
    std::map<std::string, std::string> h = {{"x-app-key", appKey},
                                            {"x-request-date", d},
                                            {"x-session-key", cloudproto::SessionKey(d, devKey)}};
    // Without a task no x-task-config header is sent, as for confirmations.
    if (!task.empty())
        h["x-task-config"] = task;
    return h;
}

namespace {

// A failed request yields an Answer with nothing filled in; header names are lower-cased so
// lookups need not care about case.
Answer FromResult(const httplib::Result &res) {
    Answer a;
    if (!res)
        return a;
    a.status = res->status;
    a.body = res->body;
    for (const auto &[name, value] : res->headers) {
        std::string lower;
        for (char c : name)
            lower.push_back(static_cast<char>(tolower(static_cast<unsigned char>(c))));
        a.headers.emplace(lower, value);
    }
    return a;
}

}  // namespace

Answer Post(int port, const std::string &path, const std::map<std::string, std::string> &headers,
            const std::string &body) {
    httplib::Client client("127.0.0.1", port);
    // Waits up to 30 seconds for an answer.
    client.set_read_timeout(30, 0);
    httplib::Headers h;
    for (const auto &[n, v] : headers)
        h.emplace(n, v);
    return FromResult(client.Post(path.c_str(), h, body, "application/octet-stream"));
}

Answer Get(int port, const std::string &path) {
    httplib::Client client("127.0.0.1", port);
    return FromResult(client.Get(path.c_str()));
}

Answer Recognise(int port, const std::string &task, const std::string &body,
                 const std::string &appKey, const std::string &devKey) {
    return Post(port, "/Recognise", Signed(appKey, devKey, task), body);
}

Answer Confirm(int port, const std::string &token, const std::string &text,
               const std::string &appKey, const std::string &devKey) {
    // Both values are form-escaped, since a token or a text may hold '&' or '='.
    const std::string form = "Result_Token=" + cloudproto::EscapeFormValue(token) +
                             "&confirm_text=" + cloudproto::EscapeFormValue(text);
    return Post(port, "/ConfirmResult", Signed(appKey, devKey), form);
}

}  // namespace cloudd_test
