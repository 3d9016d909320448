// Validation of the network on fixed data sets (label files of raw stroke files, as inkgen
// writes them): best-path character error rate, the share of writings with every letter right,
// and output frames per letter, with the engine's weights.
#pragma once

#include <string>
#include <vector>

#include "Trainer.h"

namespace v7train {

struct ValidationSet {
    std::string name;
    std::vector<Example> items;  // raw (unstandardised) inputs
};

// The first `limit` writings of the set in folder `dir` (or label file `dir`) that the ink
// pipeline takes. False with a message for a label file or stroke file that cannot be read.
bool LoadValidationSet(const std::string &dir, size_t limit, ValidationSet &set,
                       std::string *error);

struct Score {
    double cer = 0;
    double words = 0;            // share of items whose letters are all right
    double framesPerLetter = 0;  // output frames of the network per written letter
    size_t items = 0;
};

// Best-path decoding of every item with `folded` weights (FoldNorm, EngineWeights).
Score Evaluate(const std::vector<float> &folded, const ValidationSet &set);

struct Validation {
    double meanCer = 0;  // over the sets: seen and unseen styles count alike
    std::string line;    // "validation: SET CER x words y (n) ... mean CER z"
};
Validation ValidateAll(const std::vector<float> &folded, const std::vector<ValidationSet> &sets);

}  // namespace v7train
