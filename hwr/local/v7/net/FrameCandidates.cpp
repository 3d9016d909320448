/*
 * Turns one frame of output probabilities into character candidates with 16-bit costs: either
 * every output above 0.1 or the single best. The Network overloads only fetch the last run's
 * probabilities and delegate.
 */
#include "FrameCandidates.h"

#include "Network.h"

namespace v7 {

namespace {

// Output k's character, or 0 when the allowed table leaves it out.
uint16_t OutputChar(int k, const uint8_t *allowed) {
    // A label starting with '*', like the blank, becomes a space that allowed never filters. The
    // byte is read unsigned so it can index all 256 entries.
    const char first = LabelText(k)[0];
    if (k == kBlankIndex || first == '*')
        return u' ';
    const auto ch = static_cast<uint8_t>(first);
    return allowed && !allowed[ch] ? 0 : ch;
}

uint16_t Cost(float p) {
    // In double: 1 − p is exact there, and the product is not rounded to float first.
    return static_cast<uint16_t>((1.0 - static_cast<double>(p)) * 65535.0);
}

}  // namespace

int FrameCandidates(const float *probs, int frames, int t, const uint8_t *allowed, uint16_t *chars,
                    uint16_t *costs, int capacity) {
    if (!probs || t < 0 || t >= frames)
        return 0;
    const float *p = probs + static_cast<size_t>(t) * kOutputSize;
    int n = 0;
    for (int k = 0; k < kOutputSize && n < capacity; ++k) {
        // The negated test also skips NaN. Once capacity is reached, later outputs are not
        // examined.
        if (!(p[k] > 0.1f))
            continue;
        const uint16_t ch = OutputChar(k, allowed);
        if (!ch)
            continue;
        chars[n] = ch;
        costs[n] = Cost(p[k]);
        ++n;
    }
    return n;
}

int BestFrameCandidate(const float *probs, int frames, int t, const uint8_t *allowed,
                       uint16_t *chars, uint16_t *costs, int capacity) {
    if (!probs || t < 0 || t >= frames || capacity < 1)
        return 0;
    const float *p = probs + static_cast<size_t>(t) * kOutputSize;
    // Starting from the blank makes it the bar to beat and keeps it on ties. Only a strictly
    // greater output that is allowed replaces it.
    int best = kBlankIndex;
    for (int k = 0; k < kOutputSize; ++k)
        if (p[k] > p[best] && OutputChar(k, allowed))
            best = k;
    chars[0] = OutputChar(best, allowed);
    costs[0] = Cost(p[best]);
    return 1;
}

int FrameCandidates(const Network *network, int t, const uint8_t *allowed, uint16_t *chars,
                    uint16_t *costs, int capacity) {
    // frames starts at 0, so if it is left unset every t counts as past the last frame.
    int frames = 0;
    const float *probs = OutputProbabilities(network, &frames);
    return FrameCandidates(probs, frames, t, allowed, chars, costs, capacity);
}

int BestFrameCandidate(const Network *network, int t, const uint8_t *allowed, uint16_t *chars,
                       uint16_t *costs, int capacity) {
    int frames = 0;
    const float *probs = OutputProbabilities(network, &frames);
    return BestFrameCandidate(probs, frames, t, allowed, chars, costs, capacity);
}

}  // namespace v7
