// The parts of a loaded network (its weight container, layers, connections, the lanes of its
// threads) and the network itself: shared by the files that build it (Network.cpp), run it
// (NetworkForward.cpp) and load and serve it (NetworkLoad.cpp). Internal to v7_net.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Activations.h"
#include "Network.h"
#include "PackedMatrix.h"
#include "SecondThread.h"

namespace v7 {

constexpr const char *kContainerName = "weightContainer";
// Positions whose net inputs an LSTM layer gathers at once: large enough for the batched
// products, small enough that long writings need no frame-sized scratch.
constexpr int kChunk = 64;
// Every buffer of the workspace starts on a 64-byte line.
constexpr size_t kAlignFloats = 16;

inline size_t AlignFloats(size_t n) {
    return (n + kAlignFloats - 1) / kAlignFloats * kAlignFloats;
}

struct WeightRange {
    uint32_t begin = 0;
    uint32_t count = 0;
};

// The network's single weight vector and the named ranges reserved in it. The vector is sized
// once every range is reserved.
struct WeightContainer {
    std::vector<float> weights;
    uint32_t total = 0;
    std::vector<std::pair<std::string, WeightRange>> values;  // "<name>_weights"

    WeightRange Reserve(const std::string &name, uint32_t count) {
        WeightRange r{total, count};
        total += count;
        values.emplace_back(name + "_weights", r);
        return r;
    }
};

enum class LayerClass { Input, Bias, Neuron, Lstm, Block, Softmax };

struct Layer {
    std::string name;
    LayerClass cls = LayerClass::Neuron;
    LayerKind kind = LayerKind::Identity;
    int direction = 1;
    int inputSize = 0;   // net inputs per position
    int outputSize = 0;  // outputs per position
    int blockLength = 1;
    // A block layer above joins this many positions: the outputs are padded with zero rows to
    // a multiple of it, and the block layer reads them in place.
    int padTo = 1;
    Layer *source = nullptr;  // the layer whose sequence shape this one follows
    int length = 0;
    const float *values = nullptr;  // what the connections out of the layer read
    ptrdiff_t stride = 0;           // floats from one position's values to the next
    float *out = nullptr;           // where the layer writes (its values; none for input, block)
    WeightRange peepholes;
    std::vector<int> connections;  // into the layer, in the order they add
    // An LSTM layer's connections from other layers (summed a chunk at a time) and its own
    // delayed one (a position at a time), each in the order they add.
    std::vector<int> fromOthers, fromItself;
    int index = 0;  // in evaluation order
};

struct Connection {
    std::string name;
    Layer *from = nullptr;
    Layer *to = nullptr;
    int delay = 0;
    WeightRange range;
    PackedMatrix packed;
};

// The scratch of one thread running an LSTM layer.
struct Lane {
    float *net = nullptr;       // net inputs of kChunk positions
    float *state[2] = {};       // cell states of the previous and current position
    uint64_t multiplyAdds = 0;  // of the work this lane did in the last run
};

// Rows a layer keeps: its length, padded for the block layer above.
inline size_t KeptRows(const Layer &layer, int length) {
    const int p = layer.padTo;
    return static_cast<size_t>((length + p - 1) / p) * p;
}

struct Network {
    NetworkDescription description;
    WeightContainer container;
    std::vector<std::unique_ptr<Layer>> layers;  // evaluation order
    std::vector<Connection> connections;
    Layer *input = nullptr;
    Layer *bias = nullptr;
    Layer *output = nullptr;
    float one = 1.0f;  // the bias layer's only value
    Lane lanes[2];     // the calling thread's and the helper's
    int threadFrames = kNetworkThreadFrames;
    // Memory handed in (workspaceFrames > 0) or, without it, memory of the network's own.
    float *workspace = nullptr;
    size_t workspaceFloats = 0;
    int workspaceFrames = 0;
    std::vector<float> ownMemory;
    std::vector<int> lengths;  // of every layer in the current run
    uint64_t multiplyAdds = 0;
    // Runs the backward layer of a level while this thread runs the forward one; started at
    // the first sequence long enough, ended with the network. A thread handed in replaces it.
    SecondThread ownHelper;
    SecondThread *helper = &ownHelper;

    Layer *AddLayer(const std::string &name, LayerClass cls, LayerKind kind, int in, int out,
                    Layer *source, int direction = 1) {
        auto layer = std::make_unique<Layer>();
        layer->name = name;
        layer->cls = cls;
        layer->kind = kind;
        layer->inputSize = in;
        layer->outputSize = out;
        layer->source = source;
        layer->direction = direction;
        layer->index = static_cast<int>(layers.size());
        layers.push_back(std::move(layer));
        return layers.back().get();
    }

    void Connect(Layer *from, Layer *to, int delay = 0) {
        Connection c;
        c.name = from->name + "_to_" + to->name;
        if (delay != 0)
            c.name += "_delay_" + std::to_string(delay);
        c.from = from;
        c.to = to;
        c.delay = delay;
        c.range = container.Reserve(
            c.name, static_cast<uint32_t>(from->outputSize) * static_cast<uint32_t>(to->inputSize));
        to->connections.push_back(static_cast<int>(connections.size()));
        connections.push_back(std::move(c));
    }

    bool Build(const NetworkDescription &d);
    void Pack();
    size_t Measure(int frames, int *layerLengths) const;
    void Place(float *base, const int *layerLengths);
    size_t WorkspaceBytes(int maxFrames) const;
    bool FeedForward(const float *first, int frames, ptrdiff_t stride);

    void AddConnection(const Connection &c, int t0, int t1, float *netRows, Lane &lane);
    void RunNeuron(Layer &layer);
    void RunSoftmax(Layer &layer);
    void RunLstm(Layer &layer, Lane &lane);
    void RunLstmPair(Layer &a, Layer &b, bool twoThreads);
    template <float (*CI)(float), float (*CO)(float), float (*G)(float)>
    void LstmStep(const Layer &layer, const float *netRow, const float *oldState, float *newState,
                  float *outRow, Lane &lane);
};

}  // namespace v7
