// The files of a training run's state folder: "checkpoint.bin" (the TrainingState) and the
// engine's weight sections ("best.weights", "last.weights"), each replaced whole
// (hwrbase::ReplacingFile), so that a run killed while writing goes on from the previous one.
//
// checkpoint.bin, little-endian: u32 magic 0x5637544b ("KT7V"), u64 parameter count P,
// InputNorm (15 float means, then 15 float scales), u64 next sample, u64 step, f64 best CER,
// f64 seconds, then P float parameters, P first moments and P second moments. Every run so far
// wrote this layout; keep it.
#pragma once

#include <string>
#include <vector>

#include "TrainingState.h"

namespace v7train {

inline constexpr uint32_t kCheckpointMagic = 0x5637544b;

bool SaveCheckpoint(const std::string &path, const TrainingState &state, std::string *error);

enum class CheckpointLoad {
    kLoaded,
    kMissing,  // no file: a new run
    kBroken,   // a file that is not a whole checkpoint of this network (*error says why)
};
// Reads a checkpoint; `state` is changed only when it loads.
CheckpointLoad LoadCheckpoint(const std::string &path, TrainingState *state, std::string *error);

// The network parameters (for raw inputs) of an engine weight section, or of the weight section
// inside a main resource such as english.main.dct. False when the file holds neither.
bool ReadEngineWeights(const std::string &path, std::vector<float> &params);
// A weight section (WeightLayout::ToSection) as the engine reads it.
bool WriteWeightSection(const std::string &path, const std::vector<float> &section,
                        std::string *error);

}  // namespace v7train
