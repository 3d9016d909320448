// One training batch on a pool of threads: the batch's writings are made first, each by
// whichever thread is free; then they are shared out so that the threads get about equal
// numbers of frames (lines take several times as long as words), and each thread runs all the
// segments of its share through the network together (forward in lockstep, CTC per writing,
// backward in lockstep) into a gradient of its own. The gradients are summed in thread order.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "Trainer.h"
#include "V7Net.h"

namespace v7train {

// Makes the example of one sample index; false when the sample is to be skipped (the ink
// pipeline refused it, its text has no label). Called from several threads at once.
using MakeExample = std::function<bool(uint64_t index, Example &ex)>;

struct BatchTotals {
    double loss = 0;    // CTC loss summed over the writings learnt from
    double frames = 0;  // their output frames
    long used = 0;      // writings learnt from
    long skipped = 0;   // writings made but refused, or whose loss was not finite
};

class BatchRunner {
  public:
    // `maxThreads` workers, each with a network and a gradient of `paramCount` values.
    BatchRunner(size_t paramCount, int maxThreads);

    // Learns from samples first .. first + batch - 1 with `threads` of the workers (1 to
    // maxThreads). MeanGradient() is then the mean of the writings' gradients when used > 0.
    BatchTotals Run(const std::vector<float> &params, uint64_t first, int batch, int threads,
                    const MakeExample &make);
    const std::vector<float> &MeanGradient() const { return grad_; }

  private:
    struct Worker {
        V7Net<float> net;
        std::vector<float> grad, prob;
        std::vector<std::vector<float>> dl;  // per writing of the thread's share
        std::vector<int> share;              // the batch's writings this thread learns from
        BatchTotals totals;
    };
    void Learn(Worker &w, const std::vector<float> &params);
    template <typename Job>
    void Parallel(int threads, Job job);

    std::vector<Worker> workers_;
    std::vector<Example> examples_;  // the batch's writings; empty labels: skipped
    std::vector<float> grad_;
};

// The one-minute load average of the machine (9 when it cannot be read).
double SystemLoad();

}  // namespace v7train
