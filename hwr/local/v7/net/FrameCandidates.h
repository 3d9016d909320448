// The characters one output frame of the network offers, with 16-bit costs.
#pragma once

#include <cstdint>

namespace v7 {

struct Network;

// Frame t of probs (frames × 54): every output with probability above 0.1, in label order, as
// its character ("*" and the blank as a space) with cost trunc((1 − p)·65535). A label whose
// character the allowed table (256 bytes, or null for all) marks 0 is left out. Returns how
// many were written (at most capacity); 0 when t is past the last frame.
int FrameCandidates(const float *probs, int frames, int t, const uint8_t *allowed, uint16_t *chars,
                    uint16_t *costs, int capacity);
// The same over the probabilities of the network's last run.
int FrameCandidates(const Network *network, int t, const uint8_t *allowed, uint16_t *chars,
                    uint16_t *costs, int capacity);

// The one most likely output of frame t that the allowed table lets through (the blank and "*"
// always do), as FrameCandidates writes it, whatever its probability: what a frame offers when
// no output passes 0.1, so that an uncertain frame cannot stop every path. Returns 1, or 0
// when t is past the last frame or capacity is below 1.
int BestFrameCandidate(const float *probs, int frames, int t, const uint8_t *allowed,
                       uint16_t *chars, uint16_t *costs, int capacity);
int BestFrameCandidate(const Network *network, int t, const uint8_t *allowed, uint16_t *chars,
                       uint16_t *costs, int capacity);

}  // namespace v7
