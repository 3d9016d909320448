// Benchmarks of the V7 recogniser, each reported against a baseline measured in the same run:
//   load     LoadNetwork against the literal six-decimal text round trip (goal: 10x faster)
//   network  RunNetwork multiply-adds per second against a plain dense matrix-vector loop
//   line     whole-line recognition of a 10-character writing (goal: under 50 ms)
//   strokes  recognition of random strokes of 2,000, 8,000 and 16,382 points (the last fills the
//            65,536 bytes a call may hand in) and of 8,191 dots (the most strokes those bytes
//            hold), against the same recognition with the direct neighbour search, column
//            centres and stroke sorts (tests/local/ReferenceInk), which grow with the square of
//            the ink; the old stages run once on the same frames (16,382 points: minutes)
// Usage: local_v7_bench [repeats] [load|network|line|strokes ...]   (default: all sections;
// times: medians of the repeats, thread processor time; a whole random-stroke recognition runs
// repeats / 7 times, at least once)
#include <algorithm>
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
#include "NeighbourSearch.h"
#include "Network.h"
#include "PackedMatrix.h"
#include "ReferenceInk.h"
#include "SectionedResource.h"
#include "SelectionOrder.h"
#include "SyntheticInk.h"
#include "WeightFile.h"
#include "WeightTable.h"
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

std::string Read(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Random points over the whole 16-bit range, as pairs widened the way the plug-in widens them:
// one stroke of `points` points, or `points` strokes of one point each.
std::vector<int32_t> RandomInk(int points, bool dots, uint32_t seed) {
    std::vector<int32_t> p;
    uint32_t s = seed;
    auto next = [&] {
        s = s * 1664525u + 1013904223u;
        return static_cast<int32_t>(s >> 17);  // 0..32767
    };
    for (int i = 0; i < points; ++i) {
        const int32_t x = next();
        p.insert(p.end(), {x, next()});
        if (dots)
            p.insert(p.end(), {-1, 0});
    }
    if (!dots)
        p.insert(p.end(), {-1, 0});
    p.insert(p.end(), {-1, -1});
    return p;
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
        const iWFS_ResultFunction fn = [](void *, const uint16_t *, int, float) {};
        iWFS_Session_SetParam(session, kWfsResultFunction, &fn);
        return true;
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
    const double recognition = MedianMs(std::max(1, repeats / 7), [&] {
        code = iWFS_Session_Recognize(shipped.session, ink.data(), count);
    });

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
    const double old = recognition - newStage + oldStage;
    std::printf(
        "strokes  %s (%zu bytes): %ld frames, %d segment(s), code %d\n"
        "         recognition %.0f ms (ink %.0f, network %.0f, decoder %.0f); with the old "
        "neighbour search, centres and sorts %.0f ms: %.1fx faster (those stages %.1f ms, were "
        "%.0f ms)\n",
        what, ink.size() * 2, frames, pipe.segmentCount(), code, recognition, inkMs, networkMs,
        recognition - inkMs - networkMs, old, old / recognition, newStage, oldStage);
}

bool Wanted(int argc, char **argv, const char *section) {
    bool any = false;
    for (int i = 2; i < argc; ++i) {
        any = true;
        if (std::string(argv[i]) == section)
            return true;
    }
    return !any;
}

}  // namespace

int main(int argc, char **argv) {
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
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
    if ((Wanted(argc, argv, "line") || Wanted(argc, argv, "strokes")) && !shipped.Open())
        return 1;

    if (Wanted(argc, argv, "network") || Wanted(argc, argv, "line")) {
        // The network on the frames of a 10-character writing.
        const std::vector<int32_t> ink = SyntheticLine(10, 3, 5);
        std::vector<std::vector<float>> segments;
        v7::ComputeSegmentInputs(ink.data(), static_cast<int>(ink.size() / 2), true, &segments);
        const std::vector<float> &frames = segments.at(0);
        const int T = static_cast<int>(frames.size() / v7::kInputSize);
        v7::Network *net = v7::LoadNetwork(v7::kWeightSectionFloats, weights.data());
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
            // Whole-line recognition through the engine with the shipped resources.
            int code = 0;
            const double line = MedianMs(repeats, [&] {
                code = iWFS_Session_Recognize(shipped.session, ink.data(),
                                              static_cast<int>(ink.size() / 2));
            });
            std::printf(
                "line     session start %.1f ms; 10-character line (%d frames): %.1f ms, code %d "
                "(goal 50 ms; network alone %.1f ms)\n",
                shipped.startMs, T, line, code, run);
        }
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
