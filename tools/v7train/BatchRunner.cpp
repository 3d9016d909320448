/*
 * Runs one training batch across threads. Examples are made in parallel, spread over workers by
 * size, and each worker runs the network forward and back over its share with a CTC loss, writing
 * into its own gradient. Run then sums every worker's gradient and totals, resets them for the
 * next batch, and divides the gradient by the number of examples used.
 */
#include "BatchRunner.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <thread>

#include "Ctc.h"
#include "Labels.h"

namespace v7train {

// There is always at least one worker, even when maxThreads is below 1. Each worker's gradient
// starts at zero, one value per parameter.
BatchRunner::BatchRunner(size_t paramCount, int maxThreads)
    : workers_(size_t(std::max(1, maxThreads))), grad_(paramCount) {
    for (Worker &w : workers_)
        w.grad.assign(paramCount, 0.0f);
}

// Worker 0 runs on the calling thread and workers 1..threads-1 on new threads; the call returns
// once all of them have finished. threads must not exceed workers_.size(), which Run ensures by
// clamping.
template <typename Job>
void BatchRunner::Parallel(int threads, Job job) {
    std::vector<std::thread> pool;
    for (int k = 1; k < threads; ++k)
        pool.emplace_back([&, k]() { job(workers_[size_t(k)]); });
    job(workers_[0]);
    for (std::thread &t : pool)
        t.join();
}

void BatchRunner::Learn(Worker &w, const std::vector<float> &params) {
    std::vector<const float *> inputs;
    std::vector<int> frames;
    // firstSegment[k] is where example k's segments begin in inputs, and a last entry closes the
    // final range.
    std::vector<size_t> firstSegment;
    for (int i : w.share) {
        firstSegment.push_back(inputs.size());
        for (const std::vector<float> &seg : examples_[size_t(i)].segments) {
            inputs.push_back(seg.data());
            // A segment's frame count is its float count divided by kFrameInputs.
            frames.push_back(int(seg.size() / kFrameInputs));
        }
    }
    firstSegment.push_back(inputs.size());
    if (inputs.empty())
        return;
    // Each worker's network gets its own copy of the parameters.
    w.net.params = params;
    w.net.ForwardBatch(inputs, frames);
    std::vector<const float *> dLogits(inputs.size(), nullptr);
    // One gradient buffer per example is kept until BackwardBatch, because dLogits points into
    // these buffers.
    w.dl.resize(w.share.size());
    for (size_t k = 0; k < w.share.size(); ++k) {
        w.prob.clear();
        // The segments of one example are joined so the loss sees the example as a single sequence
        // of T frames.
        for (size_t q = firstSegment[k]; q < firstSegment[k + 1]; ++q)
            w.prob.insert(w.prob.end(), w.net.Probabilities(int(q)).begin(),
                          w.net.Probabilities(int(q)).end());
        const int T = int(w.prob.size() / kClasses);
        const Example &ex = examples_[size_t(w.share[k])];
        const double loss = CtcLoss(w.prob, T, kClasses, kBlank, ex.labels, w.dl[k], kGap);
        // A negative or non-finite loss skips the example. Its segments keep null dLogits, and it
        // adds nothing to loss, frames or used.
        if (loss < 0 || !std::isfinite(loss)) {
            ++w.totals.skipped;
            continue;
        }
        size_t at = 0;
        // The example's gradient is split back into segments of OutFrames × kClasses floats each.
        for (size_t q = firstSegment[k]; q < firstSegment[k + 1]; ++q) {
            dLogits[q] = w.dl[k].data() + at;
            at += size_t(w.net.OutFrames(int(q))) * kClasses;
        }
        w.totals.loss += loss;
        w.totals.frames += T;
        ++w.totals.used;
    }
    w.net.BackwardBatch(dLogits, w.grad);
}

BatchTotals BatchRunner::Run(const std::vector<float> &params, uint64_t first, int batch,
                             int threads, const MakeExample &make) {
    threads = std::clamp(threads, 1, int(workers_.size()));
    examples_.resize(size_t(batch));
    // A shared counter hands each example index to exactly one thread.
    std::atomic<int> next{0};
    Parallel(threads, [&](Worker &w) {
        for (int i; (i = next.fetch_add(1)) < batch;) {
            Example &ex = examples_[size_t(i)];
            if (!make(first + uint64_t(i), ex)) {
                // A failed make leaves the labels empty, which keeps the example out of the shares
                // below.
                ex.labels.clear();
                ++w.totals.skipped;
            }
        }
    });
    // Longest first, each to the thread with the fewest frames so far.
    std::vector<std::pair<size_t, int>> bySize;
    for (int i = 0; i < batch; ++i) {
        size_t n = 0;
        for (const std::vector<float> &seg : examples_[size_t(i)].segments)
            n += seg.size();
        if (!examples_[size_t(i)].labels.empty())
            bySize.push_back({n, i});
    }
    // Examples are sorted by size, largest first; equal sizes put the higher index first. Example:
    // sizes 9, 5, 4, 3 on 2 threads go 9 to thread 0, 5 and 4 to thread 1, then 3 to thread 0,
    // since a tie goes to the lower index. The final loads are 12 and 9.
    std::sort(bySize.rbegin(), bySize.rend());
    std::vector<size_t> load(size_t(threads), 0);
    // Only the threads in use get new shares, and Learn runs only on those.
    for (int k = 0; k < threads; ++k)
        workers_[size_t(k)].share.clear();
    for (const auto &[n, i] : bySize) {
        size_t k = size_t(std::min_element(load.begin(), load.end()) - load.begin());
        load[k] += n;
        workers_[k].share.push_back(i);
    }
    Parallel(threads, [&](Worker &w) { Learn(w, params); });

    std::fill(grad_.begin(), grad_.end(), 0.0f);
    BatchTotals totals;
    // Every worker is summed and reset, not only the ones in use, so nothing carries over into the
    // next batch.
    for (Worker &w : workers_) {
        for (size_t i = 0; i < grad_.size(); ++i)
            grad_[i] += w.grad[i];
        std::fill(w.grad.begin(), w.grad.end(), 0.0f);
        totals.loss += w.totals.loss;
        totals.frames += w.totals.frames;
        totals.used += w.totals.used;
        totals.skipped += w.totals.skipped;
        w.totals = BatchTotals{};
    }
    // The gradient is averaged over the examples used; when none were used it stays zero.
    if (totals.used > 0)
        for (float &g : grad_)
            g /= float(totals.used);
    return totals;
}

// Returns the first field of /proc/loadavg, the one-minute load average, or 9 when the file cannot
// be opened or read.
double SystemLoad() {
    double load = 9;
    if (FILE *f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1)
            load = 9;
        std::fclose(f);
    }
    return load;
}

}  // namespace v7train
