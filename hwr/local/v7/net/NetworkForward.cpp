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

}  // namespace v7
