/*
 * Keeps up to kCapacity texts in fixed slots that never move once filled, and order_ lists the
 * slot indices by rising score. Sort rebuilds order_ after every change, so Text and Score reach
 * the rank-th entry through it. Confidences turns the ranked scores into weights that sum to 1.
 */
#include "NBestList.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace v7 {

bool NBestList::Add(const uint16_t *text, int length, uint32_t score) {
    if (length < 0 || length > kMaxText)
        return false;
    // A text already held keeps the lower of its two scores and the call still returns true, so a
    // repeated text never takes a second slot.
    for (int i = 0; i < count_; ++i)
        if (length_[i] == length &&
            std::memcmp(text_[i], text, 2 * static_cast<size_t>(length)) == 0) {
            if (score_[i] <= score)
                return true;
            score_[i] = score;
            Sort();
            return true;
        }
    int slot;
    if (count_ < kCapacity) {
        slot = count_++;
    } else {
        // Sort has run after every change, so the last entry of order_ is the slot with the
        // highest score. A new score equal to it is refused.
        slot = order_[count_ - 1];  // the worst
        if (score >= score_[slot])
            return true;
    }
    std::memcpy(text_[slot], text, 2 * static_cast<size_t>(length));
    length_[slot] = length;
    score_[slot] = score;
    Sort();
    return true;
}

// Selection sort over at most 32 indices. Only order_ moves; the texts stay in their slots.
void NBestList::Sort() {
    for (int i = 0; i < count_; ++i)
        order_[i] = i;
    for (int i = 0; i < count_; ++i) {
        int best = i;
        for (int k = i + 1; k < count_; ++k)
            if (score_[order_[k]] < score_[order_[best]])
                best = k;
        std::swap(order_[i], order_[best]);
    }
}

// rank must lie in [0, count()); it is not checked.
const uint16_t *NBestList::Text(int rank, int *length) const {
    *length = length_[order_[rank]];
    return text_[order_[rank]];
}

void Confidences(const uint32_t *scores, int n, float *out) {
    if (n <= 0)
        return;
    // The largest score is the worst result, so each out[i] is its distance below it. The best
    // result gets the largest distance.
    float worst = static_cast<float>(scores[0]);
    for (int i = 1; i < n; ++i)
        worst = std::max(worst, static_cast<float>(scores[i]));
    float lo = 0, hi = 0;
    for (int i = 0; i < n; ++i) {
        out[i] = worst - static_cast<float>(scores[i]);
        if (i == 0 || out[i] < lo)
            lo = out[i];
        if (i == 0 || out[i] > hi)
            hi = out[i];
    }
    float sum = 0.0f;
    for (int i = 0; i < n; ++i) {
        // Example: scores 10, 20, 40 give distances 30, 10, 0 and x = 1, 0.333, 0. The exp values
        // are 1, 0.513, 0.368, which become 0.53, 0.27, 0.20 after dividing by their sum 1.881.
        // Because x stays in [0, 1], the best result weighs at most e times the worst. Equal
        // scores give each result 1/n.
        const float x = hi > lo ? (out[i] - lo) / (hi - lo) : 0.0f;
        out[i] = std::exp(x - 1.0f);
        sum += out[i];
    }
    for (int i = 0; i < n; ++i)
        out[i] /= sum;
}

}  // namespace v7
