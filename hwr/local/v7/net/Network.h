// The V7 recurrent network: built from the fixed description, its weights taken from the
// weight section of english.main.dct, run forward over one sequence of feature frames at a
// time. The handle is not reentrant: one sequence runs at a time on a network (which may use a
// second thread of its own for it, see SetNetworkThreadFrames); different networks run in
// parallel.
#pragma once

#include <cstddef>
#include <cstdint>

#include "NetworkDescription.h"

namespace v7 {

struct Network;
class SecondThread;

// weightCount floats at weightData (little-endian IEEE 754, the order of kWeightTable, 4-byte
// aligned or not). Every weight is used as its " %f" text reads back. Null when the data is
// null, the count is not kWeightSectionFloats, memory runs out or a used weight is not finite
// (after the messages the loader prints on standard output).
Network *LoadNetwork(uint32_t weightCount, const void *weightData);
// The same for another description of the vocabulary (other layer kinds or sizes).
Network *LoadNetwork(const NetworkDescription &description, uint32_t weightCount,
                     const void *weightData);
// The same weights through the real text table: every float printed with " %f" and read back
// by a stream. Slow; the reference LoadNetwork is tested and measured against.
Network *LoadNetworkThroughText(uint32_t weightCount, const void *weightData);

// Runs frameCount frames of inputSize (15) floats, frame after frame. Returns the number of
// output frames, ceil(ceil(T/2)/2) for the shipped network; 0 for a null network, a wrong input
// size, no frames, more frames than a workspace handed in holds, or memory that runs out.
int RunNetwork(Network *network, const float *frames, int frameCount, int inputSize);
// The same with frame t's 15 inputs at first + t·stride (stride in floats, at least 15).
int RunNetworkStrided(Network *network, const float *first, int frameCount, ptrdiff_t stride);

// Bytes of memory a run of up to maxFrames frames works in: every layer's outputs and the
// scratch of the two threads a level may run on. Both forms give the same number; 0 for a null
// network, a description that cannot be built or maxFrames < 1.
size_t NetworkWorkspaceSize(const Network *network, int maxFrames);
size_t NetworkWorkspaceSize(const NetworkDescription &description, int maxFrames);
// Hands the network memory of at least NetworkWorkspaceSize(network, maxFrames) bytes (float
// aligned) to run in, kept until the network is freed: afterwards no run allocates, and a run
// of more than maxFrames frames is refused (0). False, and nothing changed, for memory that is
// null, misaligned or too small. Without it a network keeps memory of its own, grown to the
// longest sequence it has run.
bool UseNetworkWorkspace(Network *network, void *memory, size_t size, int maxFrames);

// Sequences of at least `frames` frames run the two directions of each level side by side:
// the backward one is offered to a second thread of the network's own (started at the first
// such sequence, ended by FreeNetwork), the forward one runs on the calling thread, which also
// runs the backward one if the second thread has not started it by then (0: always on the
// calling thread). Each direction does exactly the arithmetic it does alone, so the results
// are the same floats. The default is kNetworkThreadFrames.
void SetNetworkThreadFrames(Network *network, int frames);
// Where the second thread pays (local_v7_bench threads): from 512 frames (a short word, 7 ms
// on one core) the three hand-overs of a run cost well under a hundredth of the 3 ms and more
// that the second core saves; a shorter run would save too little to be worth waking it.
inline constexpr int kNetworkThreadFrames = 512;
// The second thread to use instead of one of the network's own (null: its own again), for a
// caller that splits other work with the same thread; it must outlive the network's runs.
void UseNetworkSecondThread(Network *network, SecondThread *thread);

// Destroys the network and its weights; null is ignored.
void FreeNetwork(Network *network);

// Class probabilities of the last run: frames × kOutputSize floats (label order, blank last).
const float *OutputProbabilities(const Network *network, int *frames);

// The floats in use for a weight array ("bias_to_output_weights", ...), or null.
const float *NetworkWeights(const Network *network, const char *valueName, uint32_t *count);

// Multiply-adds of the last run (every weighted sum and peephole term), for benchmarks.
uint64_t LastRunMultiplyAdds(const Network *network);

}  // namespace v7
