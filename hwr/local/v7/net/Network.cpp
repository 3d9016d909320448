/*
 * Builds the layer graph of a NetworkDescription and lays out the float memory for one run. Build
 * appends the layers in the order they run: input and bias first. Each level then adds a backward
 * and a forward hidden layer, and every level but the last adds a block layer per direction and a
 * subsample neuron layer. The softmax output comes last and is fed by both top directions. Measure
 * and Place walk the layers in the same order with the same AlignFloats rounding, so every pointer
 * Place hands out lies inside the size Measure reported.
 */
#include "NetworkParts.h"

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

#include "SixDecimals.h"
#include "WeightTable.h"

namespace v7 {

bool Network::Build(const NetworkDescription &d) {
    LayerKind hiddenKind, subsampleKind;
    if (!LayerKindFromWord(d.hiddenType, &hiddenKind) ||
        !LayerKindFromWord(d.subsampleType, &subsampleKind))
        return false;
    // Every level but the last needs a subsample size, so subsampleSizes must have at least levels
    // − 1 entries.
    if (d.task != "transcription" || d.hiddenSizes.empty() ||
        d.subsampleSizes.size() + 1 < d.hiddenSizes.size() || d.subsampleBlock < 1 ||
        d.inputSize < 1 || d.outputSize < 2)
        return false;
    description = d;
    input = AddLayer("input", LayerClass::Input, LayerKind::Identity, 0, d.inputSize, nullptr);
    bias = AddLayer("bias", LayerClass::Bias, LayerKind::Identity, 0, 1, nullptr);
    // With stride 0, every position of the bias reads the single value `one`.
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
                // The recurrent connection has delay −direction. AddConnection reads source
                // position t + delay, so the forward layer reads t − 1 and the backward layer
                // reads t + 1.
                Connect(layer, layer, -direction);
                // Three peephole weights per block, for the input, forget and output gates.
                layer->peepholes =
                    container.Reserve(layer->name + "_peepholes", static_cast<uint32_t>(3 * n));
            }
            hidden.push_back(layer);
        }
        // The top level gets no block or subsample layer; its two directions feed the output
        // directly.
        if (level + 1 == levels) {
            top = hidden;
            break;
        }
        std::vector<Layer *> blocks;
        for (Layer *h : hidden) {
            // A block layer joins subsampleBlock consecutive rows of its hidden layer into one
            // wider row. padTo has the hidden layer keep rows up to a multiple of the block.
            Layer *block = AddLayer(h->name + "_block", LayerClass::Block, LayerKind::Identity, 0,
                                    h->outputSize * d.subsampleBlock, h);
            block->blockLength = d.subsampleBlock;
            h->padTo = d.subsampleBlock;
            blocks.push_back(block);
        }
        const int m = d.subsampleSizes[level];
        Layer *sub = AddLayer("subsample_" + std::to_string(level), LayerClass::Neuron,
                              subsampleKind, m, m, blocks[0]);
        // The subsample layer must be a plain neuron kind; an LSTM kind ends the build with false.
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
    // Splits each layer's connections into its own recurrent one and all others. RunLstm sums the
    // others for a whole chunk at once and the recurrent one step by step.
    for (auto &layer : layers)
        for (int ci : layer->connections)
            (connections[ci].from == layer.get() ? layer->fromItself : layer->fromOthers)
                .push_back(ci);
    // One length per layer, indexed by layer->index.
    lengths.assign(layers.size(), 0);
    return true;
}

// Each connection's weights are read from its range in the container as a to->inputSize ×
// from->outputSize matrix, so the ranges must hold their weights before this runs.
void Network::Pack() {
    for (Connection &c : connections)
        c.packed.Pack(container.weights.data() + c.range.begin, c.to->inputSize,
                      c.from->outputSize);
}

// The floats of one lane: net inputs of a chunk of the widest LSTM layer, two state vectors.
static void LaneSizes(const std::vector<std::unique_ptr<Layer>> &layers, size_t *net,
                      size_t *state) {
    // For the shipped network the widest LSTM layer has 180 blocks and 720 net inputs, so net is
    // kChunk·720 floats and state is 180.
    size_t in = 0, blocks = 0;
    for (const auto &layer : layers)
        if (layer->cls == LayerClass::Lstm) {
            in = std::max(in, static_cast<size_t>(layer->inputSize));
            blocks = std::max(blocks, static_cast<size_t>(layer->outputSize));
        }
    *net = kChunk * in;
    *state = blocks;
}

// Every layer's length for a sequence of `frames` frames, and the floats of memory the run
// works in: both lanes, then the outputs of every layer that keeps its own (block layers read
// their source in place, the input layer reads the caller's frames).
size_t Network::Measure(int frames, int *layerLengths) const {
    size_t net, state;
    LaneSizes(layers, &net, &state);
    // There are two lanes, each with a net buffer and two state vectors that swap roles at every
    // step.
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
                // Only neuron, LSTM and softmax layers reserve memory here.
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
                // A block row of B source rows sits at source row t·B, because the block's
                // outputSize is B times the source's.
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
    // The lengths are written into scratch, so the network's own lengths stay as they were.
    std::vector<int> scratch(layers.size());
    return Measure(maxFrames, scratch.data()) * sizeof(float);
}

}  // namespace v7
