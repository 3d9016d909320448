/*
 * Loads labelled validation sets from raw stroke files and scores engine weights on them by greedy
 * decoding. Each set gets its pooled character error rate, the share of items decoded exactly and
 * output frames per reference letter. Across sets, the code reports an unweighted mean CER and a
 * one-line summary.
 */
#include "Validation.h"

#include <cstdio>

#include "Labels.h"
#include "hwrtool/ErrorRate.h"
#include "hwrtool/LabelSet.h"
#include "inksynth/PenPaths.h"

namespace v7train {

bool LoadValidationSet(const std::string &dir, size_t limit, ValidationSet &set,
                       std::string *error) {
    const std::string labelFile = hwrtool::LabelFileOf(dir);
    std::vector<hwrtool::LabelledItem> items;
    if (!hwrtool::ReadLabelFile(labelFile, items, *error))
        return false;
    set.name = dir;
    for (const hwrtool::LabelledItem &it : items) {
        // limit counts kept items; writings that ExampleFromRaw turns down are skipped and not
        // counted.
        if (set.items.size() >= limit)
            break;
        // Through the synthesiser's pen paths, as the data was written: the same stroke data.
        inksynth::PenPaths ink;
        // An unreadable stroke file stops the load and leaves set partly filled.
        if (!inksynth::ReadRawStrokeFile(hwrtool::ItemPath(labelFile, it.file), ink, error))
            return false;
        Example ex;
        if (!ExampleFromRaw(inksynth::ToRawStrokes(ink), it.text, false, ex))
            continue;
        set.items.push_back(std::move(ex));
    }
    return true;
}

Score Evaluate(const std::vector<float> &folded, const ValidationSet &set) {
    Recogniser rec(folded);
    std::vector<float> prob;
    size_t errors = 0, chars = 0, right = 0, frames = 0;
    for (const Example &ex : set.items) {
        const int T = rec.Run(ex, prob);
        frames += size_t(T);
        const std::string hyp = GreedyDecode(prob.data(), T), ref = RecognisableLetters(ex.text);
        errors += hwrtool::EditDistance(hyp, ref);
        chars += ref.size();
        right += hyp == ref;
    }
    Score s;
    s.items = set.items.size();
    // Errors are pooled over the set, not averaged per item: 3 errors over 50 letters give 0.06
    // however the items share them. A set with no reference letters scores 0.
    s.cer = chars ? double(errors) / double(chars) : 0;
    s.words = s.items ? double(right) / double(s.items) : 0;
    s.framesPerLetter = chars ? double(frames) / double(chars) : 0;
    return s;
}

Validation ValidateAll(const std::vector<float> &folded, const std::vector<ValidationSet> &sets) {
    Validation v;
    v.line = "validation:";
    for (const ValidationSet &set : sets) {
        const Score s = Evaluate(folded, set);
        // Each set weighs the same in the mean, whatever its size.
        v.meanCer += s.cer / double(sets.size());
        char buf[256];
        std::snprintf(buf, sizeof buf, " %s CER %.4f words %.3f (%zu)", set.name.c_str(), s.cer,
                      s.words, s.items);
        v.line += buf;
    }
    char mean[64];
    std::snprintf(mean, sizeof mean, " mean CER %.4f", v.meanCer);
    v.line += mean;
    return v;
}

}  // namespace v7train
