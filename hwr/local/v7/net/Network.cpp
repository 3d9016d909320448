#include "Network.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "Activations.h"
#include "PackedMatrix.h"
#include "SecondThread.h"
#include "SixDecimals.h"
#include "WeightTable.h"

namespace v7 {

namespace {

constexpr const char *kContainerName = "weightContainer";
// Positions whose net inputs an LSTM layer gathers at once: large enough for the batched
// products, small enough that long writings need no frame-sized scratch.
constexpr int kChunk = 64;
// Every buffer of the workspace starts on a 64-byte line.
constexpr size_t kAlignFloats = 16;

size_t AlignFloats(size_t n) {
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

}  // namespace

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

bool Network::Build(const NetworkDescription &d) {
    LayerKind hiddenKind, subsampleKind;
    if (!LayerKindFromWord(d.hiddenType, &hiddenKind) ||
        !LayerKindFromWord(d.subsampleType, &subsampleKind))
        return false;
    if (d.task != "transcription" || d.hiddenSizes.empty() ||
        d.subsampleSizes.size() + 1 < d.hiddenSizes.size() || d.subsampleBlock < 1 ||
        d.inputSize < 1 || d.outputSize < 2)
        return false;
    description = d;
    input = AddLayer("input", LayerClass::Input, LayerKind::Identity, 0, d.inputSize, nullptr);
    bias = AddLayer("bias", LayerClass::Bias, LayerKind::Identity, 0, 1, nullptr);
    bias->values = &one;
    bias->stride = 0;
    Layer *below = input;
    std::vector<Layer *> top;
    const int levels = static_cast<int>(d.hiddenSizes.size());
    for (int level = 0; level < levels; ++level) {
        const int n = d.hiddenSizes[level];
        const bool lstm = IsLstmKind(hiddenKind);
        std::vector<Layer *> hidden;
        for (int dir = 0; dir < 2; ++dir) {
            // Index 0 reads the sequence backwards, index 1 forwards.
            const int direction = dir == 0 ? -1 : 1;
            Layer *layer = AddLayer("hidden_" + std::to_string(level) + "_" + std::to_string(dir),
                                    lstm ? LayerClass::Lstm : LayerClass::Neuron, hiddenKind,
                                    lstm ? 4 * n : n, n, below, direction);
            Connect(below, layer);
            Connect(bias, layer);
            if (lstm) {
                Connect(layer, layer, -direction);
                layer->peepholes =
                    container.Reserve(layer->name + "_peepholes", static_cast<uint32_t>(3 * n));
            }
            hidden.push_back(layer);
        }
        if (level + 1 == levels) {
            top = hidden;
            break;
        }
        std::vector<Layer *> blocks;
        for (Layer *h : hidden) {
            Layer *block = AddLayer(h->name + "_block", LayerClass::Block, LayerKind::Identity, 0,
                                    h->outputSize * d.subsampleBlock, h);
            block->blockLength = d.subsampleBlock;
            h->padTo = d.subsampleBlock;
            blocks.push_back(block);
        }
        const int m = d.subsampleSizes[level];
        Layer *sub = AddLayer("subsample_" + std::to_string(level), LayerClass::Neuron,
                              subsampleKind, m, m, blocks[0]);
        if (IsLstmKind(subsampleKind))
            return false;
        for (Layer *b : blocks)
            Connect(b, sub);
        below = sub;
    }
    output = AddLayer("output", LayerClass::Softmax, LayerKind::Identity, d.outputSize,
                      d.outputSize, top[0]);
    for (Layer *h : top)
        Connect(h, output);
    Connect(bias, output);
    for (auto &layer : layers)
        for (int ci : layer->connections)
            (connections[ci].from == layer.get() ? layer->fromItself : layer->fromOthers)
                .push_back(ci);
    lengths.assign(layers.size(), 0);
    return true;
}

void Network::Pack() {
    for (Connection &c : connections)
        c.packed.Pack(container.weights.data() + c.range.begin, c.to->inputSize,
                      c.from->outputSize);
}

// The floats of one lane: net inputs of a chunk of the widest LSTM layer, two state vectors.
static void LaneSizes(const std::vector<std::unique_ptr<Layer>> &layers, size_t *net,
                      size_t *state) {
    size_t in = 0, blocks = 0;
    for (const auto &layer : layers)
        if (layer->cls == LayerClass::Lstm) {
            in = std::max(in, static_cast<size_t>(layer->inputSize));
            blocks = std::max(blocks, static_cast<size_t>(layer->outputSize));
        }
    *net = kChunk * in;
    *state = blocks;
}

// Rows a layer keeps: its length, padded for the block layer above.
static size_t KeptRows(const Layer &layer, int length) {
    const int p = layer.padTo;
    return static_cast<size_t>((length + p - 1) / p) * p;
}

// Every layer's length for a sequence of `frames` frames, and the floats of memory the run
// works in: both lanes, then the outputs of every layer that keeps its own (block layers read
// their source in place, the input layer reads the caller's frames).
size_t Network::Measure(int frames, int *layerLengths) const {
    size_t net, state;
    LaneSizes(layers, &net, &state);
    size_t floats = 2 * (AlignFloats(net) + 2 * AlignFloats(state));
    for (const auto &layer : layers) {
        int &length = layerLengths[layer->index];
        switch (layer->cls) {
            case LayerClass::Input:
                length = frames;
                break;
            case LayerClass::Bias:
                length = 0;
                break;
            case LayerClass::Block: {
                const int b = layer->blockLength;
                // ceil, as the float division gives for any T here
                length = (layerLengths[layer->source->index] + b - 1) / b;
                break;
            }
            default:
                length = layerLengths[layer->source->index];
                floats += AlignFloats(KeptRows(*layer, length) * layer->outputSize);
        }
    }
    return floats;
}

// Points the lanes and the layers into the run's memory, in Measure's order.
void Network::Place(float *base, const int *layerLengths) {
    size_t at = 0;
    auto take = [&](size_t floats) {
        float *p = base + at;
        at += AlignFloats(floats);
        return p;
    };
    size_t net, state;
    LaneSizes(layers, &net, &state);
    for (Lane &lane : lanes) {
        lane.net = take(net);
        lane.state[0] = take(state);
        lane.state[1] = take(state);
    }
    for (auto &layer : layers) {
        layer->length = layerLengths[layer->index];
        switch (layer->cls) {
            case LayerClass::Input:
            case LayerClass::Bias:
                break;
            case LayerClass::Block:
                layer->values = layer->source->values;
                layer->stride = layer->outputSize;
                break;
            default:
                layer->out = take(KeptRows(*layer, layer->length) * layer->outputSize);
                layer->values = layer->out;
                layer->stride = layer->outputSize;
        }
    }
}

size_t Network::WorkspaceBytes(int maxFrames) const {
    if (maxFrames < 1)
        return 0;
    std::vector<int> scratch(layers.size());
    return Measure(maxFrames, scratch.data()) * sizeof(float);
}

// netRows holds the net inputs of positions t0..t1-1 of the destination.
void Network::AddConnection(const Connection &c, int t0, int t1, float *netRows, Lane &lane) {
    const Layer &from = *c.from;
    const int in = c.to->inputSize;
    if (&from == bias) {
        c.packed.MultiplyAdd(bias->values, 0, t1 - t0, netRows, in);
        lane.multiplyAdds += static_cast<uint64_t>(t1 - t0) * in;
        return;
    }
    // Source positions outside the sequence add nothing.
    const int lo = std::max(t0, -c.delay);
    const int hi = std::min(t1, from.length - c.delay);
    if (lo >= hi)
        return;
    c.packed.MultiplyAdd(from.values + static_cast<ptrdiff_t>(lo + c.delay) * from.stride,
                         from.stride, hi - lo, netRows + static_cast<size_t>(lo - t0) * in, in);
    lane.multiplyAdds += static_cast<uint64_t>(hi - lo) * in * from.outputSize;
}

static float Apply(LayerKind kind, float x) {
    switch (kind) {
        case LayerKind::Tanh:
            return Tanh(x);
        case LayerKind::Softsign:
            return Softsign(x);
        case LayerKind::Logistic:
            return Logistic(x);
        default:
            return Identity(x);
    }
}

// Zeroes a layer's outputs, its padding rows included: neuron and softmax layers gather their
// net inputs in place, starting from 0.
static void ClearRows(Layer &layer) {
    std::fill(layer.out, layer.out + KeptRows(layer, layer.length) * layer.outputSize, 0.0f);
}

void Network::RunNeuron(Layer &layer) {
    ClearRows(layer);
    for (int ci : layer.connections)
        AddConnection(connections[ci], 0, layer.length, layer.out, lanes[0]);
    const size_t n = static_cast<size_t>(layer.length) * layer.outputSize;
    for (size_t i = 0; i < n; ++i)
        layer.out[i] = Apply(layer.kind, layer.out[i]);
}

void Network::RunSoftmax(Layer &layer) {
    ClearRows(layer);
    const int k = layer.inputSize;
    for (int ci : layer.connections)
        AddConnection(connections[ci], 0, layer.length, layer.out, lanes[0]);
    for (int t = 0; t < layer.length; ++t) {
        // Net inputs x become the probabilities y in place, each read before it is replaced.
        float *y = &layer.out[static_cast<size_t>(t) * k];
        const float *x = y;
        float lo = x[0], hi = x[0];
        for (int i = 1; i < k; ++i) {
            lo = std::min(lo, x[i]);
            hi = std::max(hi, x[i]);
        }
        const float offset = (lo + hi) / 2.0f;
        float z = 0.0f;
        for (int i = 0; i < k; ++i) {
            y[i] = SafeExp(x[i] - offset);
            z += y[i];
        }
        // The log activations the layer also keeps are read by nothing here.
        for (int i = 0; i < k; ++i)
            y[i] = y[i] / z;
    }
}

// One position of an LSTM layer with one cell per block. Net inputs per block: input gate,
// forget gate, cell input, output gate; peepholes per block: input, forget, output gate.
template <float (*CI)(float), float (*CO)(float), float (*G)(float)>
void Network::LstmStep(const Layer &layer, const float *netRow, const float *oldState,
                       float *newState, float *outRow, Lane &lane) {
    const float *peep = container.weights.data() + layer.peepholes.begin;
    const int blocks = layer.outputSize;
    for (int b = 0; b < blocks; ++b) {
        const float *a = netRow + 4 * b;
        const float *p = peep + 3 * b;
        float in = a[0], forget = a[1];
        if (oldState) {
            in += p[0] * oldState[b];
            forget += p[1] * oldState[b];
        }
        const float gIn = G(in);
        const float gForget = G(forget);
        float s = gIn * CI(a[2]);
        if (oldState)
            s += gForget * oldState[b];
        newState[b] = s;
        const float gOut = G(a[3] + p[2] * s);
        outRow[b] = gOut * CO(s);
    }
    lane.multiplyAdds += static_cast<uint64_t>(blocks) * (oldState ? 3 : 1);
}

// Reads only the layer below, the bias and its own earlier positions, and writes only its own
// outputs and the lane: the two layers of a level can run side by side.
void Network::RunLstm(Layer &layer, Lane &lane) {
    const int T = layer.length;
    const int n = layer.outputSize;
    const int in = layer.inputSize;
    // Padding rows for the block layer above.
    std::fill(layer.out + static_cast<size_t>(T) * n, layer.out + KeptRows(layer, T) * n, 0.0f);
    std::fill(lane.state[0], lane.state[0] + n, 0.0f);
    std::fill(lane.state[1], lane.state[1] + n, 0.0f);
    // Connections from other layers can be summed for a whole chunk at once; the layer's own
    // delayed connection needs the position before (in the layer's direction) and comes last.
    const int dir = layer.direction;
    int cur = 0;
    bool haveOld = false;
    for (int c0 = 0; c0 < T; c0 += kChunk) {
        // Chunks in the layer's direction: from the start forwards, from the end backwards.
        const int t0 = dir > 0 ? c0 : std::max(0, T - c0 - kChunk);
        const int t1 = dir > 0 ? std::min(T, c0 + kChunk) : T - c0;
        std::fill(lane.net, lane.net + static_cast<size_t>(t1 - t0) * in, 0.0f);
        for (int ci : layer.fromOthers)
            AddConnection(connections[ci], t0, t1, lane.net, lane);
        for (int i = 0; i < t1 - t0; ++i) {
            const int t = dir > 0 ? t0 + i : t1 - 1 - i;
            float *netRow = lane.net + static_cast<size_t>(t - t0) * in;
            for (int ci : layer.fromItself)
                AddConnection(connections[ci], t, t + 1, netRow, lane);
            const float *old = haveOld ? lane.state[cur] : nullptr;
            float *fresh = lane.state[cur ^ 1];
            float *outRow = layer.out + static_cast<size_t>(t) * n;
            switch (layer.kind) {
                case LayerKind::LinearLstm:
                    LstmStep<Tanh, Identity, Logistic>(layer, netRow, old, fresh, outRow, lane);
                    break;
                case LayerKind::SoftsignLstm:
                    LstmStep<Softsign, Softsign, Logistic>(layer, netRow, old, fresh, outRow, lane);
                    break;
                default:
                    LstmStep<Tanh, Tanh, Logistic>(layer, netRow, old, fresh, outRow, lane);
            }
            cur ^= 1;
            haveOld = true;
        }
    }
}

// The two directions of a level: the backward one offered to the second thread, the forward
// one here; a backward layer the second thread has not started by then is run here too.
void Network::RunLstmPair(Layer &a, Layer &b, bool twoThreads) {
    if (!twoThreads || !(helper->started() || helper->Start())) {
        RunLstm(a, lanes[0]);
        RunLstm(b, lanes[0]);
        return;
    }
    struct Job {
        Network *network;
        Layer *layer;
    } job{this, &a};
    helper->Offer(
        [](void *context) {
            auto *j = static_cast<Job *>(context);
            j->network->RunLstm(*j->layer, j->network->lanes[1]);
        },
        &job);
    RunLstm(b, lanes[0]);
    if (!helper->Finish())
        RunLstm(a, lanes[0]);
}

bool Network::FeedForward(const float *first, int frames, ptrdiff_t stride) {
    multiplyAdds = 0;
    for (Lane &lane : lanes)
        lane.multiplyAdds = 0;
    const size_t need = Measure(frames, lengths.data());
    float *base;
    if (workspaceFrames > 0) {
        if (frames > workspaceFrames || need > workspaceFloats)
            return false;
        base = workspace;
    } else {
        if (ownMemory.size() < need)
            ownMemory.resize(need);
        base = ownMemory.data();
    }
    Place(base, lengths.data());
    input->values = first;
    input->stride = stride;
    const bool twoThreads = threadFrames > 0 && frames >= threadFrames;
    for (size_t i = 0; i < layers.size(); ++i) {
        Layer &layer = *layers[i];
        switch (layer.cls) {
            case LayerClass::Input:
            case LayerClass::Bias:
                break;
            case LayerClass::Block:
                // Reads its source's rows in place: position t is source rows t·B .. t·B+B-1,
                // consecutive in memory, with the source's zero padding past its end.
                break;
            case LayerClass::Neuron:
                RunNeuron(layer);
                break;
            case LayerClass::Softmax:
                RunSoftmax(layer);
                break;
            case LayerClass::Lstm:
                // The two directions of a level read the same layer below and nothing of
                // each other.
                if (i + 1 < layers.size() && layers[i + 1]->cls == LayerClass::Lstm &&
                    layers[i + 1]->source == layer.source) {
                    RunLstmPair(layer, *layers[i + 1], twoThreads);
                    ++i;
                } else {
                    RunLstm(layer, lanes[0]);
                }
                break;
        }
    }
    multiplyAdds = lanes[0].multiplyAdds + lanes[1].multiplyAdds;
    return true;
}

namespace {

void PrintLoadFailure(const std::string &value) {
    std::printf("WARNING: unable to load '%s.%s'\n", kContainerName, value.c_str());
    std::printf(" for '%s' in config file, exiting\n", kContainerName);
    std::fflush(stdout);
}

std::unique_ptr<Network> Build(const NetworkDescription &description, uint32_t count,
                               const void *data) {
    if (!data || count == 0 || count != kWeightSectionFloats)
        return nullptr;
    auto network = std::make_unique<Network>();
    if (!network->Build(description))
        return nullptr;
    network->container.weights.assign(network->container.total, 0.0f);
    return network;
}

}  // namespace

Network *LoadNetwork(const NetworkDescription &description, uint32_t count, const void *data) {
    try {
        auto network = Build(description, count, data);
        if (!network)
            return nullptr;
        // Key -> where its floats start in the section, and how many it holds.
        std::map<std::string, std::pair<uint32_t, uint32_t>> entries;
        uint32_t at = 0;
        for (const WeightTableEntry &e : kWeightTable) {
            entries[e.name] = {at, e.count};
            at += e.count;
        }
        const auto *bytes = static_cast<const unsigned char *>(data);
        for (const auto &[name, range] : network->container.values) {
            auto it = entries.find(std::string(kContainerName) + "_" + name);
            if (it == entries.end()) {
                // Keeps its initial values, as a key missing from the text table does.
                std::printf("WARNING: unable to find '%s.%s'\n", kContainerName, name.c_str());
                continue;
            }
            const auto [first, savedCount] = it->second;
            if (savedCount != range.count) {
                std::printf("ERROR saved size %u != current size %u\n", savedCount, range.count);
                PrintLoadFailure(name);
                return nullptr;
            }
            float *dst = network->container.weights.data() + range.begin;
            for (uint32_t i = 0; i < range.count; ++i) {
                float v;
                std::memcpy(&v, bytes + (static_cast<size_t>(first) + i) * 4, 4);
                // "inf" and "nan" texts do not read back as floats.
                if (!std::isfinite(v)) {
                    std::printf("ERROR unable to read from stream\n");
                    PrintLoadFailure(name);
                    return nullptr;
                }
                dst[i] = SixDecimalRoundTrip(v);
            }
        }
        network->Pack();
        return network.release();
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

Network *LoadNetwork(uint32_t count, const void *data) {
    return LoadNetwork(ShippedNetworkDescription(), count, data);
}

Network *LoadNetworkThroughText(uint32_t count, const void *data) {
    try {
        auto network = Build(ShippedNetworkDescription(), count, data);
        if (!network)
            return nullptr;
        // Key -> count followed by every float as " %f".
        std::map<std::string, std::string> table;
        const auto *bytes = static_cast<const unsigned char *>(data);
        size_t at = 0;
        char text[64];
        for (const WeightTableEntry &e : kWeightTable) {
            std::string value = std::to_string(e.count);
            for (uint32_t i = 0; i < e.count; ++i, ++at) {
                float v;
                std::memcpy(&v, bytes + at * 4, 4);
                std::snprintf(text, sizeof text, " %f", static_cast<double>(v));
                value += text;
            }
            table[e.name] = std::move(value);
        }
        for (const auto &[name, range] : network->container.values) {
            auto it = table.find(std::string(kContainerName) + "_" + name);
            if (it == table.end()) {
                std::printf("WARNING: unable to find '%s.%s'\n", kContainerName, name.c_str());
                continue;
            }
            std::istringstream in(it->second);
            long saved = -1;
            if (!(in >> saved) || saved != static_cast<long>(range.count)) {
                std::printf("ERROR saved size %ld != current size %u\n", saved, range.count);
                PrintLoadFailure(name);
                return nullptr;
            }
            float *dst = network->container.weights.data() + range.begin;
            for (uint32_t i = 0; i < range.count; ++i)
                if (!(in >> dst[i])) {
                    std::printf("ERROR unable to read from stream\n");
                    PrintLoadFailure(name);
                    return nullptr;
                }
        }
        network->Pack();
        return network.release();
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

int RunNetworkStrided(Network *network, const float *first, int frameCount, ptrdiff_t stride) {
    if (!network || !first || frameCount <= 0 || stride < network->description.inputSize)
        return 0;
    bool ran = false;
    try {
        ran = network->FeedForward(first, frameCount, stride);
    } catch (const std::bad_alloc &) {
    }
    if (!ran) {
        network->output->length = 0;
        return 0;
    }
    return network->output->length;
}

size_t NetworkWorkspaceSize(const Network *network, int maxFrames) {
    return network ? network->WorkspaceBytes(maxFrames) : 0;
}

size_t NetworkWorkspaceSize(const NetworkDescription &description, int maxFrames) {
    try {
        Network skeleton;
        return skeleton.Build(description) ? skeleton.WorkspaceBytes(maxFrames) : 0;
    } catch (const std::bad_alloc &) {
        return 0;
    }
}

bool UseNetworkWorkspace(Network *network, void *memory, size_t size, int maxFrames) {
    if (!network || !memory || maxFrames < 1 ||
        reinterpret_cast<uintptr_t>(memory) % alignof(float) != 0 ||
        size < network->WorkspaceBytes(maxFrames))
        return false;
    network->workspace = static_cast<float *>(memory);
    network->workspaceFloats = size / sizeof(float);
    network->workspaceFrames = maxFrames;
    std::vector<float>().swap(network->ownMemory);
    return true;
}

void UseNetworkSecondThread(Network *network, SecondThread *thread) {
    if (network)
        network->helper = thread ? thread : &network->ownHelper;
}

void SetNetworkThreadFrames(Network *network, int frames) {
    if (network)
        network->threadFrames = std::max(0, frames);
}

int RunNetwork(Network *network, const float *frames, int frameCount, int inputSize) {
    if (!network || inputSize != network->description.inputSize)
        return 0;
    return RunNetworkStrided(network, frames, frameCount, inputSize);
}

void FreeNetwork(Network *network) {
    delete network;
}

const float *OutputProbabilities(const Network *network, int *frames) {
    if (!network) {
        if (frames)
            *frames = 0;
        return nullptr;
    }
    if (frames)
        *frames = network->output->length;
    return network->output->length > 0 ? network->output->values : nullptr;
}

const float *NetworkWeights(const Network *network, const char *valueName, uint32_t *count) {
    if (!network || !valueName)
        return nullptr;
    for (const auto &[name, range] : network->container.values)
        if (name == valueName) {
            if (count)
                *count = range.count;
            return network->container.weights.data() + range.begin;
        }
    return nullptr;
}

uint64_t LastRunMultiplyAdds(const Network *network) {
    return network ? network->multiplyAdds : 0;
}

}  // namespace v7
