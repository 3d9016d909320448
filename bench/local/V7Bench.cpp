// Benchmarks of the V7 recogniser, each reported against a baseline measured in the same run:
//   load     LoadNetwork against the literal six-decimal text round trip (goal: 10x faster)
//   network  RunNetwork multiply-adds per second against a plain dense matrix-vector loop
//   threads  RunNetwork on sequences of 64 to 65,536 frames with the two directions of each
//            level on two threads against one thread (wall clock): where the second thread pays
//   line     whole-line recognition of a 10-character writing (goal: under 50 ms) and of a
//            5-letter word, with the network's second thread and without
//   largest  the largest real writings a call holds (tests/local/ink: pages filled by inkgen
//            fill), with and without the second thread (goal: well under a second)
//   budget   writings over the frame budget: the random stroke that fills a call and a line of
//            flat scribbles, time to refusal against the ink and network work they asked for
//   strokes  recognition of random strokes of 2,000, 8,000 and 16,382 points (the last fills the
//            65,536 bytes a call may hand in) and of 8,191 dots (the most strokes those bytes
//            hold), against the same recognition with the direct neighbour search, column
//            centres and stroke sorts (tests/local/ReferenceInk), which grow with the square of
//            the ink; the old stages run once on the same frames (16,382 points: minutes). The
//            strokes of 8,000 and 16,382 points are over the frame budget: their refusal, and
//            the ink and network work measured on their frames
//   frames DIR...  the frames every raw stroke file of the folders gives (how the budget was
//            set: see hwr/local/README.md); not part of the default run
// Usage: local_v7_bench [repeats] [load|network|threads|line|largest|budget|strokes ...]
//        local_v7_bench [repeats] frames DIR...
// (default: every section but frames; times: medians of the repeats in processor time of the
// calling thread, which is also what a run on two threads takes on two free cores, and where a
// second thread works the fastest wall-clock run beside it; a whole random-stroke recognition
// runs repeats / 7 times, at least once)
#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ColumnCentres.h"
#include "InkPipeline.h"
#include "LargeInk.h"
#include "NeighbourSearch.h"
#include "Network.h"
#include "PackedMatrix.h"
#include "ReferenceInk.h"
#include "SectionedResource.h"
#include "SelectionOrder.h"
#include "SyntheticInk.h"
#include "V7EngineRecord.h"
#include "WeightFile.h"
#include "WeightTable.h"
#include "hwrtool/Ink.h"
#include "iWFS.h"

namespace {

double ThreadCpuMs() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Median of the repeats, in processor time of this thread: other work on a shared machine
// stretches the wall clock, much less the time the thread itself runs.
double MedianMs(int repeats, const std::function<void()> &f) {
    std::vector<double> t;
    for (int i = 0; i < repeats; ++i) {
        const double a = ThreadCpuMs();
        f();
        t.push_back(ThreadCpuMs() - a);
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

// The fastest of the repeats in wall-clock time: where a second thread works, the processor
// time of one thread says nothing, and the fastest run is the one least disturbed by the rest
// of a shared machine.
double FastestWallMs(int repeats, const std::function<void()> &f) {
    double best = 1e300;
    for (int i = 0; i < repeats; ++i) {
        const auto a = std::chrono::steady_clock::now();
        f();
        best = std::min(
            best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - a)
                      .count());
    }
    return best;
}

std::string Read(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// The engine with the shipped resources and one session, for whole recognitions.
struct ShippedEngine {
    std::string main, add;
    std::vector<uint64_t> engineMemory;
    std::unique_ptr<uint64_t[]> sessionMemory;
    iWFS_Engine *engine = nullptr;
    iWFS_Session *session = nullptr;
    double startMs = 0;

    bool Open() {
        const std::string dir = QV_SHIPPED_DATA_DIR;
        main = Read(dir + "english.main.dct");
        add = Read(dir + "english.additional.dct");
        size_t size = 0;
        if (iWFS_Engine_GetStackSize(main.data(), main.size(), add.data(), add.size(), &size)) {
            std::fprintf(stderr, "shipped resources in %s are missing or invalid\n", dir.c_str());
            return false;
        }
        engineMemory.resize(size / 8 + 1);
        iWFS_Engine_Init(main.data(), main.size(), add.data(), add.size(), engineMemory.data(),
                         size, &engine);
        iWFS_Session_GetBufSize(engine, &size);
        sessionMemory.reset(new uint64_t[size / 8 + 1]);
        startMs =
            MedianMs(1, [&] { iWFS_Session_Init(engine, sessionMemory.get(), size, &session); });
        const iWFS_ResultFunction fn = [](void *context, const uint16_t *text, int n, float) {
            auto *self = static_cast<ShippedEngine *>(context);
            if (self->best.empty())
                self->best.assign(text, text + n);
        };
        void *self = this;
        iWFS_Session_SetParam(session, kWfsResultFunction, &fn);
        iWFS_Session_SetParam(session, kWfsResultContext, &self);
        return true;
    }
    // The best result of the last recognition, as ASCII.
    std::u16string best;
    std::string Best() const { return std::string(best.begin(), best.end()); }
    int Recognize(const std::vector<int32_t> &ink) {
        best.clear();
        return iWFS_Session_Recognize(session, ink.data(), static_cast<int>(ink.size() / 2));
    }
    // The network's second thread for large writings, as the engine sets it, or none.
    void SecondThread(bool on) {
        v7::SetNetworkThreadFrames(session->network, on ? v7::kNetworkThreadFrames : 0);
    }
    ~ShippedEngine() {
        if (session)
            iWFS_Session_Uninit(session);
        if (engine)
            iWFS_Engine_Uninit(engine);
    }
};

template <class T>
struct Workspace {
    std::unique_ptr<uint64_t[]> memory{new uint64_t[(T::WorkspaceSize() + 7) / 8]};
    T object{memory.get()};
};

// One random writing: the whole recognition, its stages, and the stages that changed timed
// both ways on the same frames.
void MeasureStrokes(ShippedEngine &shipped, const char *what, const std::vector<int32_t> &ink,
                    int repeats, const std::vector<float> &weights) {
    const int count = static_cast<int>(ink.size() / 2);
    int code = 0;
    shipped.SecondThread(false);
    const double recognition = MedianMs(std::max(1, repeats / 7), [&] {
        code = iWFS_Session_Recognize(shipped.session, ink.data(), count);
    });
    shipped.SecondThread(true);

    std::unique_ptr<uint64_t[]> memory(new uint64_t[(v7::InkPipeline::WorkspaceSize() + 7) / 8]);
    v7::InkPipeline pipe(memory.get());
    const double inkMs = MedianMs(repeats, [&] {
        if (pipe.Prepare(ink.data(), count, false) == 0)
            for (int s = 0; s < pipe.segmentCount(); ++s)
                pipe.BuildFrames(s);
    });

    // Per segment, on the frames the pipeline built: the new and the old neighbour distances
    // and column centres, the new and the old stroke sorts, and the network.
    Workspace<v7::NeighbourSearch> search;
    Workspace<v7::ColumnCentres> centres;
    v7::Network *net = v7::LoadNetwork(v7::kWeightSectionFloats, weights.data());
    v7::SetNetworkThreadFrames(net, 0);  // one core, as the recognition below
    std::vector<int32_t> tree(v7::SelectionOrderTreeSize(v7::kMaxStrokes));
    double newStage = 0, oldStage = 0, networkMs = 0;
    long frames = 0;
    pipe.Prepare(ink.data(), count, false);
    std::vector<v7::StrokeRecord> table(pipe.strokes(), pipe.strokes() + pipe.strokeCount());
    std::sort(table.begin(), table.end(), [](const v7::StrokeRecord &a, const v7::StrokeRecord &b) {
        return a.first < b.first;
    });
    if (pipe.segmentCount() > 1) {
        auto bySegment = [](const v7::StrokeRecord &r) { return r.segment; };
        std::vector<v7::StrokeRecord> a = table, b = table;
        newStage += MedianMs(repeats, [&] {
            a = table;
            v7::SelectionOrder(a.data(), static_cast<int>(a.size()), bySegment, tree.data());
        });
        oldStage += MedianMs(
            1, [&] { ReferenceSelectionSort(b.data(), static_cast<int>(b.size()), bySegment); });
    }
    for (int s = 0; s < pipe.segmentCount(); ++s) {
        const v7::InkSegment seg = pipe.segment(s);
        std::vector<v7::StrokeRecord> order(pipe.strokes() + seg.firstStroke,
                                            pipe.strokes() + seg.firstStroke + seg.strokeCount);
        auto byCentre = [](const v7::StrokeRecord &r) { return r.centreX; };
        std::vector<v7::StrokeRecord> a = order;
        newStage += MedianMs(repeats, [&] {
            a = order;
            v7::SelectionOrder(a.data(), seg.strokeCount, byCentre, tree.data());
        });
        oldStage +=
            MedianMs(1, [&] { ReferenceSelectionSort(order.data(), seg.strokeCount, byCentre); });
        if (pipe.BuildFrames(s) != 0)
            continue;
        const v7::StrokeRecord *st = pipe.strokes() + seg.firstStroke;
        v7::InkBox box = st[0].box;
        for (int i = 1; i < seg.strokeCount; ++i)
            box = {std::min(box.minX, st[i].box.minX), std::min(box.minY, st[i].box.minY),
                   std::max(box.maxX, st[i].box.maxX), std::max(box.maxY, st[i].box.maxY)};
        v7::FeatureFrame *f = pipe.frames();
        const int n = pipe.frameCount();
        frames += n;
        newStage += MedianMs(repeats, [&] {
            search.object.Compute(pipe.points(), st, seg.strokeCount, f, n);
            centres.object.Compute(pipe.points(), st, seg.strokeCount, box, f, n);
        });
        oldStage += MedianMs(1, [&] {
            ReferenceNeighbourDistances(pipe.points(), st, seg.strokeCount, f, n);
            ReferenceColumnCentres(pipe.points(), st, seg.strokeCount, box, f, n);
        });
        for (int i = 0; i < n; ++i)
            f[i].x = static_cast<float>(f[i].pen);
        networkMs += MedianMs(1, [&] {
            v7::RunNetworkStrided(net, &f[0].x, n, sizeof(v7::FeatureFrame) / sizeof(float));
        });
    }
    v7::FreeNetwork(net);
    if (code == kWfsTooLarge) {
        // Over the frame budget: refused before the stages below ran.
        std::printf(
            "strokes  %s (%zu bytes): %ld frames, %d segment(s), code %d\n"
            "         refused in %.2f ms; its ink and network would take %.0f ms on one core "
            "(ink %.0f, network %.0f), the old neighbour search, centres and sorts %.0f ms more "
            "(those stages %.1f ms, were %.0f ms)\n",
            what, ink.size() * 2, frames, pipe.segmentCount(), code, recognition, inkMs + networkMs,
            inkMs, networkMs, oldStage - newStage, newStage, oldStage);
        return;
    }
    const double old = recognition - newStage + oldStage;
    std::printf(
        "strokes  %s (%zu bytes): %ld frames, %d segment(s), code %d\n"
        "         recognition %.0f ms (ink %.0f, network %.0f, decoder %.0f); with the old "
        "neighbour search, centres and sorts %.0f ms: %.1fx faster (those stages %.1f ms, were "
        "%.0f ms)\n",
        what, ink.size() * 2, frames, pipe.segmentCount(), code, recognition, inkMs, networkMs,
        recognition - inkMs - networkMs, old, old / recognition, newStage, oldStage);
}

// Raw stroke files (little-endian 16-bit pairs, what a call hands in), widened.
std::vector<int32_t> ReadRawInk(const std::string &path) {
    const std::vector<int16_t> values = hwrtool::FromRawBytes(Read(path));
    return std::vector<int32_t>(values.begin(), values.end());
}

std::vector<std::string> RawFiles(const std::string &dir) {
    std::vector<std::string> files;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d)) {
            const std::string name = e->d_name;
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".raw") == 0)
                files.push_back(dir + "/" + name);
        }
        closedir(d);
    }
    std::sort(files.begin(), files.end());
    return files;
}

// On a shared machine the wall clock of a run on two threads says more about the other work
// than about the run. The calling thread's processor time does not: it runs the forward
// direction of each level and every other layer while the helper runs the backward direction,
// the same work, so it is the run's critical path, what the wall clock shows on two free cores.
// Both are printed.
struct Timing {
    double cpu;   // median processor time of the calling thread
    double wall;  // fastest wall-clock time
};

Timing Time(int repeats, const std::function<void()> &f) {
    return {MedianMs(repeats, f), FastestWallMs(repeats, f)};
}

// The network alone on sequences of growing length, one thread against two.
void MeasureThreads(int repeats, const std::vector<float> &weights) {
    v7::Network *net = v7::LoadNetwork(v7::kWeightSectionFloats, weights.data());
    std::printf(
        "threads  the two directions of each level on two threads (the engine's from %d frames): "
        "processor time of the calling thread (wall clock, fastest run)\n",
        v7::kNetworkThreadFrames);
    for (int T : {64, 128, 256, 512, 1024, 2048, 4096, 16384, 65536}) {
        std::vector<float> frames(static_cast<size_t>(T) * v7::kInputSize);
        for (size_t i = 0; i < frames.size(); ++i)
            frames[i] = static_cast<float>((i * 7919) % 61) * 0.05f - 1.5f;
        const int n = std::max(1, T >= 16384 ? repeats / 3 : repeats * 3);
        Timing t[2];
        for (int threads = 1; threads <= 2; ++threads) {
            v7::SetNetworkThreadFrames(net, threads == 2 ? 1 : 0);
            t[threads - 1] =
                Time(n, [&] { v7::RunNetwork(net, frames.data(), T, v7::kInputSize); });
        }
        std::printf(
            "         %6d frames: one thread %8.2f ms (%8.2f), two %8.2f ms (%8.2f): %.2fx "
            "(%.2fx)\n",
            T, t[0].cpu, t[0].wall, t[1].cpu, t[1].wall, t[0].cpu / t[1].cpu,
            t[0].wall / t[1].wall);
    }
    v7::FreeNetwork(net);
}

// Recognition of one writing with the network's second thread and without.
void MeasureRecognition(ShippedEngine &shipped, const std::string &what,
                        const std::vector<int32_t> &ink, int repeats) {
    int code[2] = {};
    std::string best[2];
    Timing t[2];
    for (int threads = 1; threads <= 2; ++threads) {
        shipped.SecondThread(threads == 2);
        t[threads - 1] = Time(repeats, [&] { code[threads - 1] = shipped.Recognize(ink); });
        best[threads - 1] = shipped.Best();
    }
    shipped.SecondThread(true);
    int64_t frames = 0;
    iWFS_Session_GetWritingFrames(shipped.session, &frames);
    std::printf(
        "         %s (%zu bytes, %lld frames, code %d): one thread %.1f ms (%.1f), two "
        "%.1f ms (%.1f): %.2fx (%.2fx), %s best \"%.40s\"\n",
        what.c_str(), ink.size() * 2, static_cast<long long>(frames), code[1], t[0].cpu, t[0].wall,
        t[1].cpu, t[1].wall, t[0].cpu / t[1].cpu, t[0].wall / t[1].wall,
        code[0] == code[1] && best[0] == best[1] ? "same" : "DIFFERENT", best[1].c_str());
}

// The frames of every raw stroke file of the folders: the figures the budget was set from.
void MeasureFrames(const std::vector<std::string> &dirs) {
    std::unique_ptr<uint64_t[]> memory(new uint64_t[(v7::InkPipeline::WorkspaceSize() + 7) / 8]);
    v7::InkPipeline pipe(memory.get());
    for (const std::string &dir : dirs) {
        std::vector<std::pair<int64_t, std::string>> frames;
        for (const std::string &file : RawFiles(dir)) {
            const std::vector<int32_t> ink = ReadRawInk(file);
            if (pipe.Prepare(ink.data(), static_cast<int>(ink.size() / 2), false) == 0)
                frames.emplace_back(pipe.writingFrames(), file);
        }
        if (frames.empty()) {
            std::printf("frames   %s: no writing\n", dir.c_str());
            continue;
        }
        std::sort(frames.begin(), frames.end());
        const size_t n = frames.size();
        std::printf(
            "frames   %s: %zu writings, median %lld, 99th percentile %lld, largest %lld "
            "(%s); budget %d is %.2fx the largest\n",
            dir.c_str(), n, static_cast<long long>(frames[n / 2].first),
            static_cast<long long>(frames[std::min(n - 1, n * 99 / 100)].first),
            static_cast<long long>(frames.back().first), frames.back().second.c_str(),
            kWfsWritingFrames, static_cast<double>(kWfsWritingFrames) / frames.back().first);
    }
}

// A writing over the budget: its refusal, and the ink and network work it asked for, measured
// on the frames of one of its segments and scaled to all of them.
void MeasureRefusal(ShippedEngine &shipped, const char *what, const std::vector<int32_t> &ink,
                    int repeats, const std::vector<float> &weights) {
    int code = 0;
    const double refusal = MedianMs(repeats, [&] { code = shipped.Recognize(ink); });
    int64_t frames = 0;
    iWFS_Session_GetWritingFrames(shipped.session, &frames);
    std::unique_ptr<uint64_t[]> memory(new uint64_t[(v7::InkPipeline::WorkspaceSize() + 7) / 8]);
    v7::InkPipeline pipe(memory.get());
    const int count = static_cast<int>(ink.size() / 2);
    pipe.Prepare(ink.data(), count, false);
    // The segment with the most frames stands for all of them.
    const int segments = pipe.segmentCount();
    int largest = 0, most = 0;
    for (int s = 0; s < segments; ++s)
        if (pipe.BuildFrames(s) == 0 && pipe.frameCount() > most) {
            most = pipe.frameCount();
            largest = s;
        }
    const double inkMs = MedianMs(1, [&] { pipe.BuildFrames(largest); });
    v7::FeatureFrame *f = pipe.frames();
    for (int i = 0; i < most; ++i)
        f[i].x = static_cast<float>(f[i].pen);
    v7::Network *net = v7::LoadNetwork(v7::kWeightSectionFloats, weights.data());
    v7::SetNetworkThreadFrames(net, 0);
    const double networkMs = MedianMs(1, [&] {
        v7::RunNetworkStrided(net, &f[0].x, most, sizeof(v7::FeatureFrame) / sizeof(float));
    });
    v7::FreeNetwork(net);
    const double scale = static_cast<double>(frames) / most;
    std::printf(
        "budget   %s (%zu bytes): %lld frames in %d segment(s), over the budget of %d: "
        "refused with %d in %.2f ms; the work it asked for: ink %.0f ms and network %.0f "
        "ms on one core (the largest segment, %d frames, scaled by %.1f), %.0fx the "
        "refusal, and the network's memory for %lld frames (%.0f MB), where the session "
        "has the budget's (%.0f MB)\n",
        what, ink.size() * 2, static_cast<long long>(frames), segments, kWfsWritingFrames, code,
        refusal, inkMs * scale, networkMs * scale, most, scale,
        (inkMs + networkMs) * scale / refusal, static_cast<long long>(most),
        v7::NetworkWorkspaceSize(v7::ShippedNetworkDescription(), most) / 1e6,
        v7::NetworkWorkspaceSize(v7::ShippedNetworkDescription(), kWfsWritingFrames) / 1e6);
}

bool Wanted(int argc, char **argv, const char *section) {
    bool any = false;
    for (int i = 2; i < argc; ++i) {
        any = true;  // "frames" is never among the defaults: it is handled before any section
        if (std::string(argv[i]) == section)
            return true;
    }
    return !any;
}

}  // namespace

int main(int argc, char **argv) {
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    if (argc > 2 && std::string(argv[2]) == "frames") {
        MeasureFrames(std::vector<std::string>(argv + 3, argv + argc));
        return 0;
    }
    const std::vector<float> weights = v7res::RandomWeightSection(7);

    if (Wanted(argc, argv, "load")) {
        // Session start: the network from its weight section.
        const double fast = MedianMs(repeats, [&] {
            v7::FreeNetwork(v7::LoadNetwork(v7::kWeightSectionFloats, weights.data()));
        });
        const double text = MedianMs(std::max(1, repeats / 2), [&] {
            v7::FreeNetwork(v7::LoadNetworkThroughText(v7::kWeightSectionFloats, weights.data()));
        });
        std::printf(
            "load     LoadNetwork %.2f ms, text round trip %.2f ms: %.1fx faster (goal 10x)\n",
            fast, text, text / fast);
    }

    ShippedEngine shipped;
    if ((Wanted(argc, argv, "line") || Wanted(argc, argv, "strokes") ||
         Wanted(argc, argv, "largest") || Wanted(argc, argv, "budget")) &&
        !shipped.Open())
        return 1;

    if (Wanted(argc, argv, "threads"))
        MeasureThreads(repeats, weights);

    if (Wanted(argc, argv, "network") || Wanted(argc, argv, "line")) {
        // The network on the frames of a 10-character writing.
        const std::vector<int32_t> ink = SyntheticLine(10, 3, 5);
        std::vector<std::vector<float>> segments;
        v7::ComputeSegmentInputs(ink.data(), static_cast<int>(ink.size() / 2), true, &segments);
        const std::vector<float> &frames = segments.at(0);
        const int T = static_cast<int>(frames.size() / v7::kInputSize);
        v7::Network *net = v7::LoadNetwork(v7::kWeightSectionFloats, weights.data());
        v7::SetNetworkThreadFrames(net, 0);  // the rate of one core
        const double run = MedianMs(repeats, [&] { v7::RunNetwork(net, frames.data(), T, 15); });
        const double macs = static_cast<double>(v7::LastRunMultiplyAdds(net));
        v7::FreeNetwork(net);
        if (Wanted(argc, argv, "network")) {
            // Baseline: the plain loop over the largest matrix (720 x 180), as many multiply-adds.
            std::vector<float> w(720 * 180), x(180), y(720);
            for (size_t i = 0; i < w.size(); ++i)
                w[i] = static_cast<float>(i % 97) * 1e-3f;
            for (size_t i = 0; i < x.size(); ++i)
                x[i] = static_cast<float>(i % 13) * 1e-2f;
            const int loops = std::max(1, static_cast<int>(macs / w.size()));
            const double plain = MedianMs(repeats, [&] {
                for (int i = 0; i < loops; ++i)
                    v7::MultiplyAddPlain(w.data(), 720, 180, x.data(), y.data());
            });
            const double plainRate = static_cast<double>(loops) * w.size() / (plain * 1e-3);
            const double rate = macs / (run * 1e-3);
            std::printf(
                "network  %d frames: %.2f ms (%.2f us/frame), %.0f M multiply-adds: %.2f G/s; "
                "plain loop %.2f G/s: %.2fx the single-core bound\n",
                T, run, 1e3 * run / T, macs / 1e6, rate / 1e9, plainRate / 1e9, rate / plainRate);
        }
        if (Wanted(argc, argv, "line")) {
            // Whole-line recognition through the engine with the shipped resources, on this
            // thread alone (its processor time), then both ways in wall-clock time.
            shipped.SecondThread(false);
            int code = 0;
            const double line = MedianMs(repeats, [&] {
                code = iWFS_Session_Recognize(shipped.session, ink.data(),
                                              static_cast<int>(ink.size() / 2));
            });
            shipped.SecondThread(true);
            std::printf(
                "line     session start %.1f ms; 10-character line (%d frames): %.1f ms, code %d "
                "(goal 50 ms; network alone %.1f ms)\n",
                shipped.startMs, T, line, code, run);
            std::printf(
                "         processor time of the calling thread (wall clock, fastest "
                "run):\n");
            MeasureRecognition(shipped, "10-character line", ink, repeats);
            MeasureRecognition(shipped, "5-letter word", SyntheticLine(5, 8), repeats);
        }
    }

    if (Wanted(argc, argv, "largest")) {
        std::printf(
            "largest  the densest real writings a call holds (%s): processor time of "
            "the calling thread (wall clock, fastest run)\n",
            QV_LARGE_INK_DIR);
        for (const std::string &file : RawFiles(QV_LARGE_INK_DIR))
            MeasureRecognition(shipped, file.substr(file.rfind('/') + 1), ReadRawInk(file),
                               std::max(1, repeats / 2));
    }

    if (Wanted(argc, argv, "budget")) {
        MeasureRefusal(shipped, "random stroke of 16,382 points", RandomInk(16382, false, 3),
                       repeats, weights);
        MeasureRefusal(shipped, "20 flat scribbles", ScribbleLine(20), repeats, weights);
    }

    if (Wanted(argc, argv, "strokes")) {
        MeasureStrokes(shipped, "random stroke of 2,000 points", RandomInk(2000, false, 1), repeats,
                       weights);
        MeasureStrokes(shipped, "random stroke of 8,000 points", RandomInk(8000, false, 2), repeats,
                       weights);
        MeasureStrokes(shipped, "random stroke of 16,382 points", RandomInk(16382, false, 3),
                       repeats, weights);
        MeasureStrokes(shipped, "8,191 random dots", RandomInk(8191, true, 4), repeats, weights);
    }
    return 0;
}
