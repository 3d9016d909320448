// The training stream of a run: sample i of the run's seed (inksynth::SampleMaker), its text
// drawn from the curriculum's mix at i, made into the network's standardised input.
#pragma once

#include <cstdint>

#include "Trainer.h"
#include "inksynth/SampleMaker.h"

namespace v7train {

class TrainingSamples {
  public:
    // `maker` must outlive this. `curriculum`: the samples until the text mix is complete.
    TrainingSamples(const inksynth::SampleMaker &maker, uint64_t curriculum)
        : maker_(maker), curriculum_(curriculum) {}

    // Texts: single words first, then more and more lines.
    inksynth::TextMix MixAt(uint64_t sample) const;
    // Sample `index` as input standardised by `norm`; false when the ink pipeline refuses the
    // writing or its text has no label. Safe from several threads.
    bool Make(uint64_t index, const InputNorm &norm, Example &ex) const;
    // The standardisation of a new run, measured on 300 writings from indexes the stream never
    // reaches; *count receives how many the pipeline took.
    InputNorm MeasureNorm(size_t *count) const;

  private:
    const inksynth::SampleMaker &maker_;
    uint64_t curriculum_;
};

}  // namespace v7train
