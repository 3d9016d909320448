// Everything a training run needs to go on where it stopped: the parameters, Adam's moments and
// step count, the input standardisation, the position in the sample stream, the best validation
// so far and the time trained. Checkpoint.h keeps it on disk.
#pragma once

#include <cstdint>
#include <vector>

#include "Trainer.h"

namespace v7train {

struct TrainingState {
    std::vector<float> params, m, v;  // parameters, Adam's first and second moments
    InputNorm norm = InputNorm::Identity();
    uint64_t nextSample = 0;  // the first sample of the next batch
    uint64_t step = 0;        // Adam steps taken
    double bestCer = 1e9;     // lowest mean validation CER so far
    double seconds = 0;       // time trained, as the progress reports counted it
};

}  // namespace v7train
