// Where each weight array of the V7 network lives in the trainer's flat parameter vector, and
// the weight section the engine reads: for every array, sorted by name, a block of optimiser
// deltas (unused by recognition; we store zeros) followed by the weights.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace v7train {

struct WeightArray {
    enum Kind {
        kWeights,    // a connection: its units' inputs times their weights
        kLstmBias,   // an LSTM level's biases, four gates a block (input, forget, cell, output)
        kBias,       // the output layer's biases
        kPeepholes,  // an LSTM level's peephole weights
    };
    std::string name;  // connection or peephole name, e.g. "input_to_hidden_0_0"
    size_t offset;     // into the parameter vector
    size_t count;
    Kind kind;
    // Of a connection: the inputs a destination unit adds up through connections of its kind
    // (an LSTM's input or its recurrence; the subsample and output layers, which add both
    // directions, and the subsample layer two frames of each), which sets the initial weights'
    // spread. 0 for biases and peepholes.
    size_t fanIn;
};

class WeightLayout {
  public:
    // Level sizes 20/60/180, 15 inputs, 54 outputs.
    static const WeightLayout &V7();
    const WeightArray &Get(const std::string &name) const;
    const std::vector<WeightArray> &Arrays() const { return arrays_; }  // sorted by name
    size_t Total() const { return total_; }
    size_t SectionFloats() const { return 2 * total_; }

    // The engine's weight section (little-endian floats) from a parameter vector.
    std::vector<float> ToSection(const std::vector<float> &params) const;
    // Reads the weights back; false when the size is wrong.
    bool FromSection(const std::vector<float> &section, std::vector<float> &params) const;

    // The parameters a new run starts from, drawn from `seed`: connections uniform in
    // +-sqrt(3 / fanIn), biases and peepholes in +-0.1, and the LSTMs' forget gates biased to 1
    // so that early gradients reach back in time.
    std::vector<float> InitialParameters(uint64_t seed) const;

  private:
    std::vector<WeightArray> arrays_;
    size_t total_ = 0;
};

}  // namespace v7train
