// cloud_bench: the cloud path against the local one in the same run. It starts hwr-cloudd on
// 127.0.0.1, then recognises letters and lines of English free writing through the real kit:
// locally (hwr.local.letter, hwr.local.freestylus.v7) and through the cloud plug-in
// (hwr.cloud.letter, hwr.cloud.freewrite.english) with 1, 4 and 16 clients at once, each client a
// session on a thread of its own. Prints requests per second, p50 and p99 latency, and what the
// HTTP path adds at p50 against the local recognition of the same writings.
//   cloud_bench [--seconds S] [--datapath DIR] [--server PATH]
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "ServiceProcess.h"
#include "SyntheticInk.h"
#include "vra_hwr.h"
#include "vra_sys.h"

namespace {

using Clock = std::chrono::steady_clock;
using Writing = std::vector<int16_t>;

constexpr char kAppKey[] = "bench";
constexpr char kDevKey[] = "bench-developer-key";

// Letter k of a family of L-shapes, each one different (the service refuses a request it has
// answered before, and the same writing in the same second would be one).
Writing Letter(int k) {
    const int dx = k % 97, dy = (k / 97) % 89 + (k / 8633) % 50;
    Writing w;
    auto edge = [&](int x0, int y0, int x1, int y1) {
        const int n = std::max(1, static_cast<int>(std::hypot(x1 - x0, y1 - y0) / 8));
        for (int i = 1; i <= n; ++i)
            w.insert(w.end(),
                     {int16_t(x0 + (x1 - x0) * i / n + dx), int16_t(y0 + (y1 - y0) * i / n + dy)});
    };
    w.insert(w.end(), {int16_t(20 + dx), int16_t(20 + dy)});
    edge(20, 20, 20, 300);
    edge(20, 300, 200, 300);
    w.insert(w.end(), {-1, 0, -1, -1});
    return w;
}

// A line of eight letters in two words.
Writing Line(int k) {
    const std::vector<int32_t> p = SyntheticLine(8, static_cast<unsigned>(k % 64) + 1, 4);
    Writing w(p.begin(), p.end());
    // Moved a little, every one different.
    for (size_t i = 0; i + 1 < w.size(); i += 2) {
        if (w[i] >= 0) {
            w[i] = static_cast<int16_t>(w[i] + k / 64 % 50);
        }
    }
    return w;
}

struct Workload {
    const char *name;
    const char *local;
    const char *cloud;
    Writing (*writing)(int);
};

struct Figures {
    int requests = 0;
    int failures = 0;
    double seconds = 0;
    double p50 = 0, p99 = 0;  // ms
};

double Percentile(std::vector<double> v, double q) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t at = std::min(v.size() - 1, static_cast<size_t>(q * (v.size() - 1) + 0.5));
    return v[at];
}

// `clients` sessions of `capkey` on threads of their own, each recognising one writing after
// another until `seconds` have passed. The writings are writing(first), writing(first + 1), ...
// in the order they are taken, so that two runs from the same `first` recognise the same ones.
Figures Run(const char *capkey, Writing (*writing)(int), int clients, double seconds, int first) {
    std::vector<std::vector<double>> latencies(clients);
    std::atomic<int> failures{0};
    std::atomic<int> next{first};
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration<double>(seconds);
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            uint32_t id = 0;
            if (vra_hwr_session_start((std::string("capkey=") + capkey).c_str(), &id) != 0) {
                ++failures;
                return;
            }
            while (Clock::now() < end) {
                const Writing w = writing(next++);
                HwrRecogResult r{};
                const auto t0 = Clock::now();
                const int code =
                    vra_hwr_recog(id, w.data(), static_cast<uint32_t>(w.size() * 2), nullptr, &r);
                const auto t1 = Clock::now();
                vra_hwr_free_recog_result(&r);
                if (code != 0) {
                    ++failures;
                    continue;
                }
                latencies[c].push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
            }
            vra_hwr_session_stop(id);
        });
    }
    for (std::thread &t : threads)
        t.join();
    Figures f;
    f.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::vector<double> all;
    for (const auto &l : latencies)
        all.insert(all.end(), l.begin(), l.end());
    f.requests = static_cast<int>(all.size());
    f.failures = failures;
    f.p50 = Percentile(all, 0.50);
    f.p99 = Percentile(all, 0.99);
    return f;
}

void Print(const char *workload, const char *path, int clients, const Figures &f) {
    printf("%-8s %-6s %3d %8d %10.1f %9.3f %9.3f %s\n", workload, path, clients, f.requests,
           f.requests / f.seconds, f.p50, f.p99,
           f.failures ? ("(" + std::to_string(f.failures) + " failed)").c_str() : "");
}

struct Server {
    pid_t pid = -1;
    int port = 0;
    ~Server() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

bool StartServer(const std::string &binary, const std::string &dataPath, const std::string &dir,
                 Server *server) {
    const std::string keys = dir + "/keys.txt";
    std::ofstream(keys) << kAppKey << " " << kDevKey << "\n";
    int out[2];
    if (pipe(out) != 0)
        return false;
    std::vector<std::string> args = {
        binary, "--listen", "127.0.0.1:0",         "--datapath", dataPath, "--keys",
        keys,   "--store",  dir + "/bench.sqlite", "--threads",  "32",     "--log-level",
        "1"};
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    server->pid = fork();
    if (server->pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    server->port = cloudd_test::ReadListeningPort(out[0], std::chrono::seconds(20));
    close(out[0]);
    return server->port != 0;
}

}  // namespace

int main(int argc, char **argv) {
    double seconds = 3;
    std::string dataPath = QV_SHIPPED_DATA_DIR;
    std::string binary = HWR_CLOUDD;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!strcmp(argv[i], "--seconds"))
            seconds = atof(argv[i + 1]);
        else if (!strcmp(argv[i], "--datapath"))
            dataPath = argv[i + 1];
        else if (!strcmp(argv[i], "--server"))
            binary = argv[i + 1];
    }
    char tmpl[] = "/tmp/cloud-bench-XXXXXX";
    const std::string dir = mkdtemp(tmpl) ? tmpl : "/tmp";
    Server server;
    if (!StartServer(binary, dataPath, dir, &server)) {
        fprintf(stderr, "cloud_bench: hwr-cloudd did not start (%s)\n", binary.c_str());
        return 1;
    }

    const Workload workloads[] = {
        {"letter", "hwr.local.letter", "hwr.cloud.letter", Letter},
        {"v7-line", "hwr.local.freestylus.v7", "hwr.cloud.freewrite.english", Line},
    };
    printf("cloud_bench: %.1f s per row, hwr-cloudd on 127.0.0.1:%d, %u cores\n", seconds,
           server.port, std::thread::hardware_concurrency());
    printf("%-8s %-6s %3s %8s %10s %9s %9s\n", "writing", "path", "cli", "requests", "req/s",
           "p50 ms", "p99 ms");
    // Each row starts its writings at its own place; a local row and its cloud row at the same one.
    auto base = [](int workload, int clients) { return workload * 4000000 + clients * 200000; };
    constexpr int kWarmUp = 3900000;
    Figures local1[2];
    int w = 0;
    // Locally first: a local session limits the kit to five sessions until it is initialised again.
    VRA_Init("loglevel=1,history=no");
    vra_hwr_init(("datapath=" + dataPath).c_str());
    for (const Workload &wl : workloads) {
        // A first recognition loads what the recogniser needs; it is not measured.
        Run(wl.local, wl.writing, 1, 0.2, base(w, 0) + kWarmUp);
        local1[w] = Run(wl.local, wl.writing, 1, seconds, base(w, 1));
        Print(wl.name, "local", 1, local1[w]);
        Print(wl.name, "local", 4, Run(wl.local, wl.writing, 4, seconds, base(w, 4)));
        ++w;
    }
    vra_hwr_release();
    VRA_Release();

    const std::string sys =
        "loglevel=1,history=no,maxsessions=64,serviceurl.hwr.cloud=http://127.0.0.1:" +
        std::to_string(server.port) + ",appkey=" + kAppKey + ",devkey=" + kDevKey;
    VRA_Init(sys.c_str());
    vra_hwr_init(nullptr);
    Figures cloud1[2];
    w = 0;
    for (const Workload &wl : workloads) {
        Run(wl.cloud, wl.writing, 1, 0.2, base(w, 0) + kWarmUp);
        for (int clients : {1, 4, 16}) {
            const Figures f = Run(wl.cloud, wl.writing, clients, seconds, base(w, clients));
            if (clients == 1)
                cloud1[w] = f;
            Print(wl.name, "cloud", clients, f);
        }
        ++w;
    }
    vra_hwr_release();
    VRA_Release();

    printf("\nHTTP path against local, one client, p50:\n");
    w = 0;
    for (const Workload &wl : workloads) {
        printf("  %-8s local %.3f ms, cloud %.3f ms: %+.3f ms%s\n", wl.name, local1[w].p50,
               cloud1[w].p50, cloud1[w].p50 - local1[w].p50,
               w == 0 ? (cloud1[w].p50 - local1[w].p50 < 2.0 ? "  (goal < 2 ms: met)"
                                                             : "  (goal < 2 ms: NOT met)")
                      : "");
        ++w;
    }
    fflush(stdout);
    std::string cleanup = "rm -rf '" + dir + "'";
    if (system(cleanup.c_str()) != 0)
        return 0;
    return 0;
}
