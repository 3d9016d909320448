/*
 * Generates the synthetic samples of a character set and keeps them in a binary store on disk, so
 * that a long generation can be resumed. MakeSample seeds a random source from the set's seed, the
 * class and the index, picks a clean drawing, draws a writer style and augments the ink.
 * BuildSamples calls it class by class and appends each class as one block after a header that
 * records the spec. When the header matches the spec exactly, whole class blocks are read back, a
 * trailing partial block is cut away, and generation goes on at the first missing class.
 * CutForEngine and RawFeatures bring the stroke data to the engine's point limit and to its
 * features.
 */
#include "SampleStore.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "CharDictionary.h"
#include "CharFeatures.h"
#include "ScratchPool.h"
#include "vra_hwr.h"

namespace chartrain {

namespace {

// Bumped whenever the samples of a seed change, so that stale stores are made anew.
constexpr uint32_t kMagic = 0x34534351;  // "QCS4": gesture variants, wider Latin sources

// Written raw at the start of the store. A store is reused only if every field equals the current
// spec, so a change to the sample count, class count, kept data, habits, seed or strength starts
// it over; strength is compared as an exact double.
struct FileHeader {
    uint32_t magic, perClass, classes, flags;
    uint64_t seed;
    double strength;
};

}  // namespace

// The data is x,y pairs of int16. With more than 1024 pairs it keeps the first 1024 and overwrites
// the last two with a stroke-end mark and a writing-end mark, so the cut writing still ends
// properly. For example, 1500 pairs become points 0 to 1021 followed by the two marks; 1024 pairs
// or fewer are left as they are.
void CutForEngine(std::vector<int16_t> *pairs) {
    constexpr size_t kMaxPairs = 1024;
    if (pairs->size() / 2 <= kMaxPairs)
        return;
    pairs->resize(2 * kMaxPairs);
    (*pairs)[2 * kMaxPairs - 4] = HWR_MARK_X;
    (*pairs)[2 * kMaxPairs - 3] = HWR_STROKE_END_Y;
    (*pairs)[2 * kMaxPairs - 2] = HWR_MARK_X;
    (*pairs)[2 * kMaxPairs - 1] = HWR_WRITING_END_Y;
}

void RawFeatures(const std::vector<int16_t> &pairs, int16_t *out) {
    // Each thread gets its own static scratch buffer, so features can be computed on several
    // threads without sharing it. The pool is handed the whole buffer, from offset 0, on every
    // call.
    alignas(16) static thread_local uint8_t scratch[chareng::kScratchBytes];
    chareng::ScratchPool pool{scratch, static_cast<uint32_t>(chareng::kScratchBytes), 0};
    // Works on a copy so that the caller's stroke data is not cut.
    std::vector<int16_t> p = pairs;
    CutForEngine(&p);
    // False means the engine's scratch pool was too small, and this is raised as an exception.
    if (!chareng::ComputeRawFeatures(p.data(), pool, out, nullptr))
        throw std::runtime_error("scratch pool too small for features");
}

std::vector<int16_t> MakeSample(const ClassDef &def, const std::vector<Drawing> &drawings,
                                uint32_t cls, uint32_t index, const SampleSpec &spec) {
    // The seed depends only on the set seed, the class and the index, so a sample comes out the
    // same whatever order or run it is made in; this is what lets BuildSamples resume.
    inksynth::Random rng(SampleSeed(spec.seed, cls, index));
    // Every other sample of a class with real writers' shapes is one of theirs (unless the
    // drawings were replaced, as for held-out faces).
    const bool mixed = !def.writerDrawings.empty() && &drawings == &def.drawings;
    const uint32_t turn = mixed ? index / 2 : index;
    const Drawing &clean = mixed && index % 2 == 1
                               ? def.writerDrawings[turn % def.writerDrawings.size()]
                               : drawings[turn % drawings.size()];
    WriterStyle style = RandomStyle(rng, spec.strength);
    if (spec.realHabits) {
        // The habits come from a random source of their own, so the main source feeds RandomStyle
        // and Augment the same values whether habits are on or off.
        inksynth::Random habits(SampleSeed(spec.seed ^ 0x4A8B175Dull, cls, index));
        RealWriterHabits(habits, &style);
    }
    AugmentLimits limits;
    // Gestures never get joins or lifts, and they pass a rotation scale of 0.5 to Augment.
    if (def.gesture) {
        // Gestures that the pen's direction tells apart keep it; the others may be drawn from
        // either end, their strokes in any order. Joins and lifts come from the variants.
        limits.allowReverse = limits.allowReorder = !def.keepsDirection;
        limits.allowJoin = limits.allowBreak = false;
        limits.rotationScale = 0.5;
        if (!def.keepsDirection) {
            // Replaces the probabilities that RandomStyle drew, for gestures whose direction does
            // not matter.
            style.reverseProb = 0.5;
            style.swapProb = 0.5;
        }
    }
    std::vector<int16_t> pairs = Augment(clean, style, limits, rng);
    // Cut here too, so the stored ink matches what the engine would see.
    CutForEngine(&pairs);
    return pairs;
}

Samples BuildSamples(const CharSet &set, const SampleSpec &spec, const std::string &path,
                     int progressEvery) {
    const uint32_t classes = static_cast<uint32_t>(set.classes.size());
    // The bits record which data the store holds: 1 for ink, 2 for features, 4 for real habits.
    const uint32_t flags =
        (spec.keepInk ? 1u : 0u) | (spec.keepFeatures ? 2u : 0u) | (spec.realHabits ? 4u : 0u);
    const FileHeader want{
        kMagic, static_cast<uint32_t>(spec.perClass), classes, flags, spec.seed, spec.strength};
    Samples out;
    uint32_t done = 0;
    // Read what an earlier run wrote; keep only whole classes.
    {
        std::ifstream in(path, std::ios::binary);
        FileHeader h{};
        // A missing file, a short header or any field that differs from `want` counts as no store.
        if (in.read(reinterpret_cast<char *>(&h), sizeof h) && h.magic == want.magic &&
            h.perClass == want.perClass && h.classes == want.classes && h.flags == want.flags &&
            h.seed == want.seed && h.strength == want.strength) {
            // The offset just past the last whole class block; the file is cut back to it.
            std::streamoff good = sizeof h;
            for (;;) {
                uint32_t cls = 0;
                std::vector<int16_t> pairs, feats;
                bool ok = true;
                std::vector<uint32_t> blockCls;
                std::vector<std::vector<int16_t>> blockPairs;
                std::vector<int16_t> blockFeats;
                // A block holds perClass records. Each record is the class number, then, when ink
                // is kept, a count of int16 values (not pairs) followed by those values, then,
                // when features are kept, kRawFeatureCount values. Nothing reaches `out` until the
                // whole block has been read.
                for (int i = 0; i < spec.perClass && ok; ++i) {
                    ok = static_cast<bool>(in.read(reinterpret_cast<char *>(&cls), 4));
                    if (ok && spec.keepInk) {
                        uint32_t n = 0;
                        ok = static_cast<bool>(in.read(reinterpret_cast<char *>(&n), 4)) &&
                             n < 1u << 20;
                        pairs.resize(n);
                        ok = ok && in.read(reinterpret_cast<char *>(pairs.data()), 2 * n);
                        blockPairs.push_back(pairs);
                    }
                    if (ok && spec.keepFeatures) {
                        feats.resize(chareng::kRawFeatureCount);
                        ok = static_cast<bool>(
                            in.read(reinterpret_cast<char *>(feats.data()), 2 * feats.size()));
                        blockFeats.insert(blockFeats.end(), feats.begin(), feats.end());
                    }
                    blockCls.push_back(cls);
                }
                // A short read, a perClass of 0, or a block whose first record is not the next
                // expected class ends the load; the blocks read before it stay.
                if (!ok || blockCls.empty() || blockCls[0] != done)
                    break;
                out.cls.insert(out.cls.end(), blockCls.begin(), blockCls.end());
                for (auto &p : blockPairs)
                    out.pairs.push_back(std::move(p));
                out.features.insert(out.features.end(), blockFeats.begin(), blockFeats.end());
                good = in.tellg();
                ++done;
                if (done == classes)
                    break;
            }
            in.close();
            // Drops the trailing partial block, so that appending resumes at a block boundary.
            if (done < classes)
                std::filesystem::resize_file(path, static_cast<uintmax_t>(good));
        } else {
            done = 0;
        }
    }
    if (done == classes)
        return out;
    // A fresh or mismatched store is rewritten from its header; otherwise the new classes are
    // appended after the last good block.
    std::FILE *f = std::fopen(path.c_str(), done == 0 ? "wb" : "ab");
    if (!f)
        throw std::runtime_error("cannot write " + path);
    if (done == 0)
        std::fwrite(&want, sizeof want, 1, f);
    if (done > 0)
        std::fprintf(stderr, "%s: resuming at class %u of %u\n", path.c_str(), done, classes);
    const auto start = std::chrono::steady_clock::now();
    std::vector<int16_t> feats(chareng::kRawFeatureCount);
    for (uint32_t c = done; c < classes; ++c) {
        const ClassDef &def = set.classes[c];
        // An empty or absent override entry falls back to the class's own drawings, which also
        // keeps MakeSample's alternation with the writers' drawings.
        const std::vector<Drawing> &drawings =
            c < spec.drawingsOverride.size() && !spec.drawingsOverride[c].empty()
                ? spec.drawingsOverride[c]
                : def.drawings;
        for (int i = 0; i < spec.perClass; ++i) {
            std::vector<int16_t> pairs =
                MakeSample(def, drawings, c, static_cast<uint32_t>(i), spec);
            std::fwrite(&c, 4, 1, f);
            out.cls.push_back(c);
            if (spec.keepInk) {
                const uint32_t n = static_cast<uint32_t>(pairs.size());
                std::fwrite(&n, 4, 1, f);
                std::fwrite(pairs.data(), 2, n, f);
            }
            if (spec.keepFeatures) {
                RawFeatures(pairs, feats.data());
                std::fwrite(feats.data(), 2, feats.size(), f);
                out.features.insert(out.features.end(), feats.begin(), feats.end());
            }
            // The ink is moved only after the features have been computed from it.
            if (spec.keepInk)
                out.pairs.push_back(std::move(pairs));
        }
        // Flushed after each class, so that after an interruption at most the last class block is
        // partial, and the next load cuts it away.
        std::fflush(f);
        if (progressEvery > 0 && ((c + 1) % progressEvery == 0 || c + 1 == classes)) {
            const double s =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            std::fprintf(stderr, "%s: %u / %u classes (%.0f s)\n", path.c_str(), c + 1, classes, s);
        }
    }
    std::fclose(f);
    return out;
}

}  // namespace chartrain
