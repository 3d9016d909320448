// Semantic understanding speed with the shipped grammar and data: the time to load them, and
// answers per second, median, 99th percentile and worst latency of one request over the requests
// of the spoken-command sets (every set, many rounds), against the goal of a 99th percentile
// under 5 ms. The baseline measured in the same run is the normalisation of the same requests
// alone, the part every matcher pays. Latency is measured twice: on the wall clock, and as the
// processor time of the thread, which other programs sharing the machine do not stretch (on a
// busy machine the wall clock's tail shows the scheduler, not the matcher).
//
//   semantic_bench [--rounds N] [DATA_DIR]
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "NormalText.h"
#include "SemanticEngine.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kGoalP99Ms = 5.0;

std::vector<std::string> Requests() {
    std::vector<std::string> requests;
    for (const char *set : {"commands-dev.tsv", "commands-heldout.tsv", "commands-heldout2.tsv",
                            "commands-heldout3.tsv"}) {
        std::ifstream in(std::string(SEMANTIC_SETS_DIR) + "/" + set);
        std::string line;
        while (std::getline(in, line))
            if (!line.empty() && line[0] != '#')
                requests.push_back(line.substr(0, line.find('\t')));
    }
    return requests;
}

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double Percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * (v.size() - 1) + 0.5))];
}

}  // namespace

int main(int argc, char **argv) {
    int rounds = 20;
    const char *dir = MSC_SEMANTIC_DATA_DIR;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else
            dir = argv[i];
    }
    const std::vector<std::string> requests = Requests();
    if (requests.empty()) {
        std::fprintf(stderr, "semantic_bench: no requests in %s\n", SEMANTIC_SETS_DIR);
        return 1;
    }

    msc::semantic::SemanticEngine engine;
    std::string error;
    const Clock::time_point loadStart = Clock::now();
    if (!engine.Load(dir, &error)) {
        std::fprintf(stderr, "semantic_bench: %s\n", error.c_str());
        return 1;
    }
    const double loadMs = Ms(Clock::now() - loadStart);

    const msc::semantic::CivilDate today{2025, 3, 12};
    std::vector<double> latencies, cpu, baseline;
    size_t bytes = 0;
    const Clock::time_point start = Clock::now();
    for (int r = 0; r < rounds; ++r) {
        for (const std::string &request : requests) {
            const Clock::time_point t0 = Clock::now();
            const double c0 = ThreadCpuMs();
            bytes += engine.Understand(request, today).size();
            cpu.push_back(ThreadCpuMs() - c0);
            latencies.push_back(Ms(Clock::now() - t0));
        }
    }
    const double totalMs = Ms(Clock::now() - start);
    for (int r = 0; r < rounds; ++r) {
        for (const std::string &request : requests) {
            const Clock::time_point t0 = Clock::now();
            bytes += msc::semantic::Normalise(request).text.size();
            baseline.push_back(Ms(Clock::now() - t0));
        }
    }

    const double p50 = Percentile(cpu, 0.50), p99 = Percentile(cpu, 0.99);
    const double worst = *std::max_element(cpu.begin(), cpu.end());
    double load[1] = {0};
    getloadavg(load, 1);
    std::printf("semantic_bench: %zu requests x %d rounds, data %s\n", requests.size(), rounds,
                dir);
    std::printf("  load          %8.1f ms\n", loadMs);
    std::printf("  answers/s     %8.0f (one thread, wall clock, load average %.1f)\n",
                latencies.size() / (totalMs / 1000), load[0]);
    std::printf("  processor time of one request:\n");
    std::printf("  median        %8.3f ms   (normalising alone %.4f ms, %.0fx)\n", p50,
                Percentile(baseline, 0.50), p50 / std::max(1e-6, Percentile(baseline, 0.50)));
    std::printf("  99th pct      %8.3f ms   goal < %.1f ms: %.2f of the goal, %s\n", p99,
                kGoalP99Ms, p99 / kGoalP99Ms, p99 < kGoalP99Ms ? "met" : "MISSED");
    std::printf("  worst         %8.3f ms\n", worst);
    std::printf("  wall clock: median %.3f ms, 99th pct %.3f ms, worst %.3f ms\n",
                Percentile(latencies, 0.5), Percentile(latencies, 0.99),
                *std::max_element(latencies.begin(), latencies.end()));
    return bytes > 0 && p99 < kGoalP99Ms ? 0 : 1;
}
