/*
 * Loads a network's weights from a flat section of 4-byte floats laid out one entry after another
 * in `kWeightTable` order, then wraps the `Network` in entry points for running it, sizing and
 * handing in workspace, choosing the helper thread and reading outputs and weights. Both loaders
 * follow the same steps: `Build` checks the section and builds the zero-filled structure, each
 * container range is matched to its table key and filled, then `Pack` runs. `LoadNetwork` copies
 * floats directly and rounds each to six decimals, while `LoadNetworkThroughText` prints and
 * parses them. Any failed load returns null, and a failed run leaves zero output frames.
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

namespace {

// Prints the two lines that precede every null return for a bad entry, and flushes stdout so they
// are out before the caller sees the failure.
void PrintLoadFailure(const std::string &value) {
    std::printf("WARNING: unable to load '%s.%s'\n", kContainerName, value.c_str());
    std::printf(" for '%s' in config file, exiting\n", kContainerName);
    std::fflush(stdout);
}

// Returns null for null data, a zero count, any count other than `kWeightSectionFloats`, or a
// description `Network::Build` rejects. Otherwise every reserved weight starts at zero, and that
// value stays for keys the loaders cannot find.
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
        // Running offset in floats, so each entry starts where the previous one ends; for example,
        // counts 6 then 4 give ranges {0,6} and {6,4}.
        uint32_t at = 0;
        for (const WeightTableEntry &e : kWeightTable) {
            entries[e.name] = {at, e.count};
            at += e.count;
        }
        const auto *bytes = static_cast<const unsigned char *>(data);
        // Walks the container's ranges in reservation order; each name already ends in "_weights",
        // and the key adds the container prefix.
        for (const auto &[name, range] : network->container.values) {
            auto it = entries.find(std::string(kContainerName) + "_" + name);
            if (it == entries.end()) {
                // Keeps its initial values, as a key missing from the text table does.
                std::printf("WARNING: unable to find '%s.%s'\n", kContainerName, name.c_str());
                continue;
            }
            const auto [first, savedCount] = it->second;
            // Any size mismatch abandons the whole load; the `unique_ptr` frees the partly filled
            // network.
            if (savedCount != range.count) {
                std::printf("ERROR saved size %u != current size %u\n", savedCount, range.count);
                PrintLoadFailure(name);
                return nullptr;
            }
            float *dst = network->container.weights.data() + range.begin;
            for (uint32_t i = 0; i < range.count; ++i) {
                float v;
                // `memcpy` reads a float from bytes that may not be float-aligned, and the offset
                // is computed in `size_t` so (first + i) * 4 cannot wrap 32 bits.
                std::memcpy(&v, bytes + (static_cast<size_t>(first) + i) * 4, 4);
                // "inf" and "nan" texts do not read back as floats.
                if (!std::isfinite(v)) {
                    std::printf("ERROR unable to read from stream\n");
                    PrintLoadFailure(name);
                    return nullptr;
                }
                // Rounds `v` to the float that printing it with " %f" and reading it back gives,
                // so this path yields the same weights as the text path without building strings.
                dst[i] = SixDecimalRoundTrip(v);
            }
        }
        // Runs only after every range is filled, so whatever it derives from the weights sees
        // their final values.
        network->Pack();
        // Ownership passes to the caller, who frees it with `FreeNetwork`.
        return network.release();
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

Network *LoadNetwork(uint32_t count, const void *data) {
    return LoadNetwork(ShippedNetworkDescription(), count, data);
}

// Builds, for every table key, text holding the count followed by each float as " %f", then parses
// it with streams into the same ranges that the direct loader fills.
Network *LoadNetworkThroughText(uint32_t count, const void *data) {
    try {
        auto network = Build(ShippedNetworkDescription(), count, data);
        if (!network)
            return nullptr;
        // Key -> count followed by every float as " %f".
        std::map<std::string, std::string> table;
        const auto *bytes = static_cast<const unsigned char *>(data);
        // Counts floats across all entries, so each entry reads the floats after the previous
        // entry's.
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
            // Starts at -1 so a count that fails to parse is printed as -1.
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
    // Rejects a stride shorter than one frame's `inputSize`, and returns 0 frames for null or
    // empty input.
    if (!network || !first || frameCount <= 0 || stride < network->description.inputSize)
        return 0;
    bool ran = false;
    try {
        ran = network->FeedForward(first, frameCount, stride);
    } catch (const std::bad_alloc &) {
    }
    if (!ran) {
        // Clears the output length so `OutputProbabilities` reports no frames instead of a
        // previous run's results.
        network->output->length = 0;
        return 0;
    }
    return network->output->length;
}

size_t NetworkWorkspaceSize(const Network *network, int maxFrames) {
    return network ? network->WorkspaceBytes(maxFrames) : 0;
}

// Builds a temporary weightless network only to measure it; returns 0 when the description fails
// or allocation fails.
size_t NetworkWorkspaceSize(const NetworkDescription &description, int maxFrames) {
    try {
        Network skeleton;
        return skeleton.Build(description) ? skeleton.WorkspaceBytes(maxFrames) : 0;
    } catch (const std::bad_alloc &) {
        return 0;
    }
}

// Needs float alignment and at least `WorkspaceBytes(maxFrames)` bytes; the network stores the
// pointer, so the caller keeps the memory alive for as long as the network uses it.
bool UseNetworkWorkspace(Network *network, void *memory, size_t size, int maxFrames) {
    if (!network || !memory || maxFrames < 1 ||
        reinterpret_cast<uintptr_t>(memory) % alignof(float) != 0 ||
        size < network->WorkspaceBytes(maxFrames))
        return false;
    network->workspace = static_cast<float *>(memory);
    network->workspaceFloats = size / sizeof(float);
    network->workspaceFrames = maxFrames;
    // Swapping with an empty vector frees the network's own memory, which `clear` would keep
    // allocated.
    std::vector<float>().swap(network->ownMemory);
    return true;
}

void UseNetworkSecondThread(Network *network, SecondThread *thread) {
    // A null thread restores the network's own helper.
    if (network)
        network->helper = thread ? thread : &network->ownHelper;
}

void SetNetworkThreadFrames(Network *network, int frames) {
    if (network)
        network->threadFrames = std::max(0, frames);
}

// Frames must be packed back to back, so the stride equals `inputSize`, which must match the
// description.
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
    // Returns null when the last run produced no frames.
    return network->output->length > 0 ? network->output->values : nullptr;
}

// Compares against the full name including its "_weights" suffix; the pointer points into the
// network's weights, and `count` is left untouched when no range matches.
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
