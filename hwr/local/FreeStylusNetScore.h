// The V7 network's output for one writing, kept segment after segment as the V7 engine hands it
// over, to score word hypotheses against: the connectionist-temporal-classification cost of a
// text (letters of either case count as one), and where each of its characters starts.
#pragma once

#include <cstdint>
#include <vector>

#include "iWFS.h"

namespace hwrlocal {

class NetOutputScore {
  public:
    // The cost of a text that cannot be read from the frames at all (more characters than
    // frames give room for).
    static constexpr double kUnreadable = 1000.0;

    void Clear();
    // Appends one segment's frames (iWFS_OutputFunction); false when memory runs out.
    bool Append(const iWFS_SegmentOutput &output);
    int frames() const { return static_cast<int>(strokes_.size()); }

    // The negative natural logarithm of the probability that the frames read `text` (`length`
    // 16-bit units; spaces are skipped: the engine cuts word gaps out of the frames), upper and
    // lower case of a letter as one label, any other character as the network's "*".
    // kUnreadable when the text needs more frames than there are, or there are none.
    double Cost(const uint16_t *text, int length) const;
    // The most likely placement of `text`: for each of its characters the first stroke (writing
    // order) of the frames of its ink, from those after the character before it up to where it
    // is read; a space takes the stroke of the character after it. False when the text cannot
    // be placed (values untouched).
    bool FirstStrokes(const uint16_t *text, int length, uint16_t *values) const;
    // Sets the case of each letter of `text` to the one the network found likelier over the
    // frames where it reads the letter (nothing changes when the text cannot be placed).
    void SetCase(uint16_t *text, int length) const;

    static constexpr int kFolded = 28;  // "*", a..z (either case), blank
    static constexpr int kBlank = kFolded - 1;
    // Frame t's log-probabilities of the folded labels.
    const float *LogProbabilities(int t) const { return logProb_.data() + size_t(t) * kFolded; }

  private:
    // The most likely placement of the labels: for each frame the index of the label it reads
    // (-1: a blank). False when they cannot be placed.
    bool Align(const std::vector<int> &labels, std::vector<int> *frameLabel) const;
    // The labels of `text` without spaces, and for each label its index in `text`.
    static void Labels(const uint16_t *text, int length, std::vector<int> *labels,
                       std::vector<int> *at);

    std::vector<float> logProb_;    // frames x kFolded
    std::vector<float> upper_;      // frames x 26: the share of upper case in each letter
    std::vector<int32_t> strokes_;  // per frame
};

}  // namespace hwrlocal
