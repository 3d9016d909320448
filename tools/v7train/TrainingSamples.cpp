/*
 * Maps a sample index to a text mix and then to a standardised example.
 */
#include "TrainingSamples.h"

#include <algorithm>

namespace v7train {

inksynth::TextMix TrainingSamples::MixAt(uint64_t sample) const {
    inksynth::TextMix mix;
    // f rises from 0 to 1 over the curriculum: with 1000 and sample 250, f = 0.25, singleWord
    // 0.7875 and maxWords 2.
    double f = curriculum_ > 0 ? std::min(1.0, double(sample) / double(curriculum_)) : 1.0;
    mix.singleWord = float(0.9 - 0.45 * f);
    mix.maxWords = f < 0.5 ? 2 : 4;
    return mix;
}

bool TrainingSamples::Make(uint64_t index, const InputNorm &norm, Example &ex) const {
    inksynth::Sample s = maker_.Make(index, MixAt(index));
    // Refused by the pipeline, or a text with no label.
    if (!ExampleFromRaw(inksynth::ToRawStrokes(s.ink), s.text, false, ex) || ex.labels.empty())
        return false;
    norm.Standardise(ex);
    return true;
}

InputNorm TrainingSamples::MeasureNorm(size_t *count) const {
    std::vector<Example> probe;
    for (uint64_t i = 0; i < 300; ++i) {
        // ~i gives indexes from the top of the range down.
        inksynth::Sample s = maker_.Make(~i);  // indexes the training stream never reaches
        Example ex;
        if (ExampleFromRaw(inksynth::ToRawStrokes(s.ink), s.text, false, ex))
            probe.push_back(std::move(ex));
    }
    *count = probe.size();
    return InputNorm::Measure(probe);
}

}  // namespace v7train
