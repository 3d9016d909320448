/*
 * Turns sample texts into class indexes and output probabilities back into letters. 'A'..'Z' are
 * classes 1..26 and 'a'..'z' 27..52.
 */
#include "Labels.h"

#include <algorithm>

#include "V7Net.h"

namespace v7train {

std::vector<int> TextToLabels(const std::string &text) {
    std::vector<int> out;
    // Set by spaces since the last letter and emitted only before the next one, so " ab  c " gives
    // 27, 28, kGap, 29.
    bool gap = false;
    for (char c : text) {
        int label = -1;
        if (c >= 'A' && c <= 'Z')
            label = 1 + (c - 'A');
        else if (c >= 'a' && c <= 'z')
            label = 27 + (c - 'a');
        else if (c == ' ')
            gap = true;
        if (label < 0)
            continue;
        if (gap && !out.empty())
            out.push_back(kGap);
        gap = false;
        out.push_back(label);
    }
    return out;
}

std::string RecognisableLetters(const std::string &text) {
    std::string out;
    for (char c : text)
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
            out.push_back(c);
    return out;
}

std::string GreedyDecode(const float *prob, int frames) {
    std::string out;
    int last = -1;
    for (int t = 0; t < frames; ++t) {
        const float *p = prob + size_t(t) * kClasses;
        // Ties go to the lowest class.
        int k = int(std::max_element(p, p + kClasses) - p);
        if (k != last && k != kBlank && k != kGap)
            out.push_back(k <= 26 ? char('A' + k - 1) : char('a' + k - 27));
        // Updated on blanks too, so a blank between two 'a' frames yields "aa".
        last = k;
    }
    return out;
}

}  // namespace v7train
