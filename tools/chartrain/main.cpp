// chartrain: builds the character-engine dictionaries of the local plug-in from synthetic
// handwriting. See tools/chartrain/README.md for the commands that made the shipped files.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>

#include "CharDictionary.h"
#include "CharSets.h"
#include "Composer.h"
#include "DictionaryTrainer.h"
#include "SampleStore.h"
#include "hwrbase/ReplacingFile.h"
#include "hwrbase/Text.h"
#include "hwrbase/Utf.h"
#include "hwrtool/Args.h"
#include "hwrtool/InkFile.h"
#include "hwrtool/LabelSet.h"
#include "hwrtool/Subcommands.h"
#include "vra_hwr.h"

using namespace chartrain;

namespace {

// Printed with the message when the command line is refused.
const char kUsage[] =
    "usage: chartrain build --set latin|chinese|chinese-all|gesture --out FILE\n"
    "         [--work DIR] [--seed N] [--train N] [--test N] [--calib N]\n"
    "         [--dim 32|64|96] [--records N] [--prototypes N] [--eigen N]\n"
    "         [--hanzi DIR] [--opencc DIR] [--hershey DIR] [--hand-fonts DIR] [--mnist DIR]\n"
    "         [--report FILE]\n"
    "       chartrain samples --set ... (--out FILE | --labels DIR) [--per-class N]\n"
    "         [--seed N] [--strength X] [--fonts F,F | --mnist-held-out] [--hanzi DIR]\n"
    "         [--opencc DIR] [--hershey DIR] [--hand-fonts DIR] [--mnist DIR]\n"
    "         held-out writing: one sample a line in FILE (benchmarks), or DIR/NNNNNN.raw\n"
    "         stroke files and DIR/labels.txt (hwr eval); a gesture's label is its number,\n"
    "         code - 1; --mnist-held-out: the digits of the real writers training never saw\n"
    "       chartrain compose --layout line|overlap --texts FILE --count N --labels DIR\n"
    "         [--seed N] [--strength X] [--min N] [--max N] [--hanzi DIR] [--opencc DIR]\n"
    "         held-out writing of several Chinese characters: runs of --min to --max\n"
    "         characters of the texts (UTF-8), each character by its own held-out writer,\n"
    "         side by side on a line or one over another in a box (sets for hwr eval)\n";

// Data directory options that every subcommand accepts; PathsOf reads them.
const std::vector<std::string> kSources = {"hanzi", "opencc", "hershey", "hand-fonts", "mnist"};
// The order matters: MakeSet switches on the index chosen from this list.
const std::vector<std::string> kSetNames = {"latin", "chinese", "chinese-all", "gesture"};

// No positional arguments are accepted. Compose returns before any flags are set. Every command
// other than build and compose gets the samples options and the --mnist-held-out flag.
hwrtool::ArgSpec SpecOf(const std::string &command) {
    hwrtool::ArgSpec spec;
    spec.maxPositional = 0;
    spec.valued = kSources;
    if (command == "compose") {
        spec.valued.insert(spec.valued.end(), {"layout", "texts", "count", "labels", "seed",
                                               "strength", "min", "max"});
        return spec;
    }
    if (command == "build") {
        spec.valued.insert(spec.valued.end(),
                           {"set", "out", "work", "seed", "train", "test", "calib", "dim",
                            "records", "prototypes", "eigen", "report"});
    } else {
        spec.valued.insert(spec.valued.end(),
                           {"set", "out", "labels", "per-class", "seed", "strength", "fonts"});
        spec.flags = {"mnist-held-out"};
    }
    return spec;
}

int UsageError(const std::string &message) {
    return hwrtool::RefuseCommandLine("chartrain", message, kUsage);
}

// Reports the argument parser's error without the usage text.
int ValueError(const hwrtool::Args &a) {
    return hwrtool::RefuseCommandLine("chartrain", a.error().Describe());
}

// Each option falls back to the default already in SourcePaths when it is absent.
SourcePaths PathsOf(const hwrtool::Args &a) {
    SourcePaths paths;
    paths.hanziDir = a.Get("hanzi", paths.hanziDir);
    paths.openccDir = a.Get("opencc", paths.openccDir);
    paths.hersheyDir = a.Get("hershey", paths.hersheyDir);
    paths.handFontsDir = a.Get("hand-fonts", paths.handFontsDir);
    paths.mnistDir = a.Get("mnist", paths.mnistDir);
    return paths;
}

// The set with its training faces (`fonts` empty) or with `fonts`. The Latin dictionary learns
// from every face and the real writers' digits; the Latin part of the Chinese one from the
// Hershey fonts.
CharSet MakeSet(size_t set, const SourcePaths &paths, const std::vector<std::string> &fonts) {
    // Indices follow kSetNames: 0 latin, 1 chinese, 2 chinese-all, and anything else gesture,
    // which ignores `fonts`. The two Chinese sets differ only in ChineseSet's last argument.
    switch (set) {
        case 0:
            return fonts.empty() ? LatinSet(paths, TrainingFonts(paths), true)
                                 : LatinSet(paths, fonts);
        case 1:
            return ChineseSet(paths, fonts.empty() ? HersheyTrainingFonts() : fonts, false);
        case 2:
            return ChineseSet(paths, fonts.empty() ? HersheyTrainingFonts() : fonts, true);
        default:
            return GestureSet();
    }
}

// Replaces a file the build makes; throws with the reason when it cannot.
void Replace(const std::string &path, std::string_view bytes) {
    hwrbase::ReplaceFailure failure;
    if (!hwrbase::ReplaceFileContents(path, bytes, &failure))
        throw std::runtime_error(failure.Describe(path));
}

// Drawings of the held-out faces for the Latin classes of a set.
std::vector<std::vector<Drawing>> HeldOutDrawings(const CharSet &set, const SourcePaths &paths) {
    // Held-out faces are looked up by character code, and only codes below 128 get drawings. Every
    // other class gets an empty entry, which BuildSamples reads as "use the class's own drawings",
    // so a Chinese set's Latin letters switch faces while its hanzi do not.
    const CharSet heldOut = LatinSet(paths, HeldOutFonts());
    std::map<uint16_t, const ClassDef *> byCode;
    for (const ClassDef &c : heldOut.classes)
        byCode[c.code] = &c;
    std::vector<std::vector<Drawing>> out(set.classes.size());
    for (size_t i = 0; i < set.classes.size(); ++i) {
        auto it = byCode.find(set.classes[i].code);
        if (it != byCode.end() && set.classes[i].code < 128)
            out[i] = it->second->drawings;
    }
    return out;
}

// The real writers' digits that training never saw, for the digit classes of a set (the
// others get none and are left out of the set's samples).
CharSet MnistHeldOutSet(const CharSet &set, const SourcePaths &paths) {
    CharSet out;
    out.name = set.name + "-mnist";
    for (const ClassDef &c : set.classes) {
        // Only group-0 classes with codes from '0' to '9' are kept.
        if (c.group != 0 || c.code < '0' || c.code > '9')
            continue;
        ClassDef d = c;
        // With no writer drawings, MakeSample never alternates with them, so every sample comes
        // from these digits.
        d.writerDrawings.clear();
        // Asks for up to a hundred times kMnistHeldOut digits and keeps only the last
        // kMnistHeldOut of them, or all of them if fewer came back. A digit with none is left out,
        // so class indices here differ from the full set's.
        d.drawings = MnistDigits(paths.mnistDir, c.code - '0', 0, kMnistHeldOut * 100);
        d.drawings.erase(d.drawings.begin(),
                         d.drawings.end() - std::min<ptrdiff_t>(kMnistHeldOut, d.drawings.size()));
        if (!d.drawings.empty())
            out.classes.push_back(std::move(d));
    }
    return out;
}

int Build(hwrtool::Args &a) {
    const SourcePaths paths = PathsOf(a);
    const std::string out = a.Get("out", "");
    if (!a.Has("set") || out.empty())
        return UsageError("build needs --set and --out");
    constexpr int kMany = 1000000;
    size_t setIndex = 0, dimIndex = 0;
    uint64_t seed = 0;
    int train = 0, test = 0, calib = 0;
    TrainOptions opt;
    // Defaults: seed 1; 20 training, 4 test and 2 calibration samples per class; dimension choice
    // 96; 5 eigenvectors; 1 record; 3 prototypes. Any value out of range stops the build with the
    // parser's error.
    if (!a.Choice("set", kSetNames, 0, &setIndex) ||
        !a.Integer<uint64_t>("seed", 1, 0, UINT64_MAX, &seed) ||
        !a.Integer("train", 20, 1, kMany, &train) || !a.Integer("test", 4, 1, kMany, &test) ||
        !a.Integer("calib", 2, 1, kMany, &calib) ||
        !a.Choice("dim", {"32", "64", "96"}, 2, &dimIndex) ||
        !a.Integer("eigen", 5, 1, chareng::kMaxEigen, &opt.eigen) ||
        !a.Integer("records", 1, 1, 64, &opt.maxRecords) ||
        !a.Integer("prototypes", 3, 0, 64, &opt.prototypes))
        return ValueError(a);
    // Choice index 0, 1 or 2 maps to 32, 64 or 96.
    opt.dim = 32 * int(dimIndex + 1);
    const std::string setName = kSetNames[setIndex];
    // The default work directory is per set, so the stores of different sets do not overwrite one
    // another.
    const std::string work = a.Get("work", ".cache/chartrain/" + setName);
    std::filesystem::create_directories(work);
    const CharSet set = MakeSet(setIndex, paths, {});
    const bool gestures = setName == "gesture";
    std::fprintf(stderr, "set %s: %zu classes\n", setName.c_str(), set.classes.size());

    // Training keeps only features (the SampleSpec defaults), while calibration and test keep only
    // ink. Their seeds are offset by 1000 and 2000 so their samples draw different random writers,
    // and the test writers are drawn at strength 1.25.
    SampleSpec trainSpec;
    trainSpec.perClass = train;
    trainSpec.seed = seed;
    trainSpec.strength = 1.0;
    SampleSpec calibSpec;
    calibSpec.perClass = calib;
    calibSpec.seed = seed + 1000;
    calibSpec.keepInk = true;
    calibSpec.keepFeatures = false;
    SampleSpec testSpec;
    testSpec.perClass = test;
    testSpec.seed = seed + 2000;
    testSpec.strength = 1.25;
    testSpec.keepInk = true;
    testSpec.keepFeatures = false;
    // Hooks and coarse digitisers for the sets whose writers meet real people's devices; the
    // Chinese samples stay as they were built.
    const bool habits = setName == "latin" || gestures;
    trainSpec.realHabits = calibSpec.realHabits = testSpec.realHabits = habits;
    // Copies testSpec, with its strength, habits and kept data, under a seed of its own.
    SampleSpec unseenSpec = testSpec;
    unseenSpec.seed = seed + 3000;
    if (gestures)
        unseenSpec.strength = 1.6;  // no other faces to draw from: wilder writers
    // Only gestures keep their own drawings here; the other sets switch their Latin classes to
    // held-out faces.
    if (!gestures)
        unseenSpec.drawingsOverride = HeldOutDrawings(set, paths);

    // Each store is loaded or resumed when its header matches, so rerunning the build with the
    // same options skips the generation already done.
    const Samples trainSamples = BuildSamples(set, trainSpec, work + "/train.samples");
    const Samples calibSamples = BuildSamples(set, calibSpec, work + "/calib.samples");
    const Samples testSamples = BuildSamples(set, testSpec, work + "/test.samples");

    opt.seed = seed;
    opt.workDir = work;
    const std::vector<uint8_t> dict =
        TrainDictionary(set, trainSamples, calibSamples, trainSpec, opt);
    // Replace throws with the reason if the dictionary cannot be written.
    Replace(out, std::string_view(reinterpret_cast<const char *>(dict.data()), dict.size()));
    std::fprintf(stderr, "wrote %s (%zu bytes)\n", out.c_str(), dict.size());

    std::string report;
    // Formats one result line for both stdout and the report. The max guards keep an empty
    // evaluation from dividing by zero.
    auto line = [&report](const char *what, const EvalResult &r) {
        char buf[256];
        std::snprintf(buf, sizeof buf,
                      "%s: %zu samples, top-1 %.2f%%, top-10 %.2f%%, case-only errors %zu, "
                      "%.0f chars/s\n",
                      what, r.samples, 100.0 * r.top1 / std::max<size_t>(r.samples, 1),
                      100.0 * r.top10 / std::max<size_t>(r.samples, 1), r.caseOnly,
                      r.samples / std::max(r.seconds, 1e-9));
        report += buf;
        std::fputs(buf, stdout);
    };
    line("held-out writers", Evaluate(dict, set, testSamples, 0, gestures));
    if (gestures) {
        // The unseen store is built only for gesture and Latin sets.
        const Samples unseen = BuildSamples(set, unseenSpec, work + "/unseen.samples");
        line("held-out wilder writers (strength 1.6)", Evaluate(dict, set, unseen, 0, gestures));
    }
    if (!gestures && setName == "latin") {
        const Samples unseen = BuildSamples(set, unseenSpec, work + "/unseen.samples");
        line("held-out faces (unseen styles)", Evaluate(dict, set, unseen, 0, gestures));
        const CharSet mnist = MnistHeldOutSet(set, paths);
        if (!mnist.classes.empty()) {
            SampleSpec mnistSpec = testSpec;
            mnistSpec.seed = seed + 4000;
            // Each class gets kMnistHeldOut samples, so MakeSample, cycling through the digits by
            // index, uses every kept drawing at least once.
            mnistSpec.perClass = kMnistHeldOut;
            const Samples real = BuildSamples(mnist, mnistSpec, work + "/mnist.samples");
            // ORs the group masks of every class in the full set. The first evaluation lets the
            // real digits compete against all groups, the second only against group 0.
            uint32_t all = 0;
            for (const ClassDef &c : set.classes)
                all |= chareng::kGroupMasks[c.group];
            line("held-out real writers' digits, all classes",
                 Evaluate(dict, mnist, real, all, false));
            line("held-out real writers' digits, digits only",
                 Evaluate(dict, mnist, real, chareng::kGroupMasks[0], false));
        }
    }
    const std::string reportPath = a.Get("report", "");
    // The report is written only when asked for, and through Replace.
    if (!reportPath.empty())
        Replace(reportPath, report);
    return 0;
}

int WriteSamples(hwrtool::Args &a) {
    const std::string out = a.Get("out", ""), labels = a.Get("labels", "");
    // Exactly one of --out and --labels must be given: equal emptiness means both or neither.
    if (!a.Has("set") || out.empty() == labels.empty())
        return UsageError("samples needs --set and one of --out and --labels");
    size_t setIndex = 0;
    SampleSpec spec;
    // Defaults are 1 sample per class, seed 9001 and strength 1.25, with strength allowed from 0
    // to 10.
    if (!a.Choice("set", kSetNames, 0, &setIndex) ||
        !a.Integer("per-class", 1, 1, 1000000, &spec.perClass) ||
        !a.Integer<uint64_t>("seed", 9001, 0, UINT64_MAX, &spec.seed) ||
        !a.Real("strength", 1.25, 0, 10, &spec.strength))
        return ValueError(a);
    // --fonts a,b: Latin drawn from other Hershey fonts (the held-out "cursive", say).
    const std::vector<std::string> fonts = hwrbase::Tokenize(a.Get("fonts", ""), ",");
    const SourcePaths paths = PathsOf(a);
    CharSet set = MakeSet(setIndex, paths, fonts);
    // Replaces the set with its held-out real digits; it is empty only when no digits were found.
    if (a.Has("mnist-held-out")) {
        set = MnistHeldOutSet(set, paths);
        if (set.classes.empty())
            throw std::runtime_error("no real writers' digits in " + paths.mnistDir);
    }
    spec.keepInk = true;
    spec.keepFeatures = false;
    // The same rule as Build: real habits for the Latin and gesture sets only.
    spec.realHabits = kSetNames[setIndex] == "latin" || kSetNames[setIndex] == "gesture";
    // The store is a temporary file beside the output and is deleted once loaded. A run cut short
    // leaves it behind, and the next run with the same options resumes from it.
    const std::string store = (out.empty() ? labels + "/samples" : out) + ".tmp";
    if (!labels.empty())
        std::filesystem::create_directories(labels);
    // A progress interval of 0 turns progress messages off.
    const Samples s = BuildSamples(set, spec, store, 0);
    std::filesystem::remove(store);
    if (!labels.empty()) {
        // A set for `hwr eval`: the kit's raw stroke data beside the labels.
        std::vector<hwrtool::LabelledItem> items;
        std::string error;
        for (size_t n = 0; n < s.size(); ++n) {
            char name[32];
            // Files are numbered in sample order, class by class, as the store holds them.
            std::snprintf(name, sizeof name, "%06zu.raw", n);
            if (!hwrtool::WriteStrokeFile(labels + "/" + name, s.pairs[n], error))
                throw std::runtime_error(error);
            const ClassDef &c = set.classes[s.cls[n]];
            // A gesture's label is its code minus one; any other class is labelled with its
            // character as UTF-8.
            items.push_back({name, c.gesture ? std::to_string(c.code - 1)
                                             : hwrbase::Utf32ToUtf8(std::u32string(1, c.code))});
        }
        if (!hwrtool::WriteLabelFile(hwrtool::LabelFileOf(labels), items, error))
            throw std::runtime_error(error);
        std::fprintf(stderr, "wrote %zu samples to %s\n", s.size(), labels.c_str());
        return 0;
    }
    // Text: one sample a line, "U+XXXX x,y x,y ... | x,y ..." with strokes separated by "|".
    std::ofstream f(out);
    for (size_t n = 0; n < s.size(); ++n) {
        char head[16];
        // The code is printed with at least four hex digits, so 'A' becomes U+0041.
        std::snprintf(head, sizeof head, "U+%04X", set.classes[s.cls[n]].code);
        f << head;
        const auto &p = s.pairs[n];
        // Reads pairs up to the writing-end mark; a stroke-end mark becomes a separator and is not
        // printed as a point. The i + 1 < size test keeps an odd trailing value from being read.
        for (size_t i = 0; i + 1 < p.size(); i += 2) {
            if (hwr_point_ends_writing(p[i], p[i + 1]))
                break;
            if (hwr_point_ends_stroke(p[i], p[i + 1]))
                f << " |";
            else
                f << ' ' << p[i] << ',' << p[i + 1];
        }
        f << '\n';
    }
    std::fprintf(stderr, "wrote %zu samples to %s\n", s.size(), out.c_str());
    return 0;
}

// Held-out lines and overlapped writing for the multi-character engine (`hwr eval` sets).
int Compose(hwrtool::Args &a) {
    const std::string labels = a.Get("labels"), textsPath = a.Get("texts");
    if (labels.empty() || textsPath.empty() || !a.Has("layout"))
        return UsageError("compose needs --layout, --texts and --labels");
    size_t layout = 0;
    int count = 0, minLength = 0, maxLength = 0;
    SampleSpec spec;
    if (!a.Choice("layout", {"line", "overlap"}, 0, &layout) ||
        !a.Integer("count", 100, 1, 1000000, &count) ||
        !a.Integer<uint64_t>("seed", 7001, 0, UINT64_MAX, &spec.seed) ||
        !a.Real("strength", 1.25, 0, 10, &spec.strength) ||
        !a.Integer("min", 2, 1, 20, &minLength) || !a.Integer("max", 5, 1, 20, &maxLength))
        return ValueError(a);
    // Both bounds lie in 1 to 20; a range with --max below --min is a usage error.
    if (maxLength < minLength)
        return UsageError("--max must not be below --min");
    // Always the Chinese set with its training faces. Only classes at or above U+4E00, the start
    // of the CJK Unified Ideographs block, can appear in runs.
    const CharSet set = ChineseSet(PathsOf(a), HersheyTrainingFonts(), false);
    std::map<char32_t, uint32_t> byCode;
    for (uint32_t i = 0; i < set.classes.size(); ++i)
        if (set.classes[i].code >= 0x4E00)
            byCode[set.classes[i].code] = i;
    // The texts as one run of characters; a line break or any character the set lacks breaks
    // a run.
    std::ifstream in(textsPath);
    if (!in)
        throw std::runtime_error("cannot read " + textsPath);
    std::u32string text;
    // A line that fails to decode adds nothing, but the line break is still added. Since '\n' is
    // never a known class, no run crosses a line.
    for (std::string line; std::getline(in, line);) {
        std::u32string u;
        if (hwrbase::Utf8ToUtf32(line, &u))
            text += u;
        text += U'\n';
    }
    // Computed once, so that PickRun can tell which positions may belong to a run.
    std::vector<bool> known(text.size());
    for (size_t i = 0; i < text.size(); ++i)
        known[i] = byCode.count(text[i]) > 0;
    std::filesystem::create_directories(labels);
    std::vector<hwrtool::LabelledItem> items;
    std::string error;
    for (int n = 0; n < count; ++n) {
        // Each writing has its own random source seeded from its number, so each writing can be
        // reproduced on its own. The same source then picks the run and the layout.
        inksynth::Random rng(SampleSeed(spec.seed, 0xFFFFFFu, static_cast<uint32_t>(n)));
        const std::u32string run = PickRun(text, minLength, maxLength, known, rng);
        if (run.empty())
            throw std::runtime_error("the texts hold no run of known characters");
        std::vector<std::vector<int16_t>> samples;
        for (size_t j = 0; j < run.size(); ++j) {
            const uint32_t cls = byCode[run[j]];
            const ClassDef &def = set.classes[cls];
            // The sample index n * 8 + j gives each character of a writing its own seed and thus
            // its own writer; for example, writing 3, position 1 uses index 25.
            samples.push_back(
                MakeSample(def, def.drawings, cls, static_cast<uint32_t>(n * 8 + j), spec));
        }
        const std::vector<int16_t> writing =
            ComposeWriting(samples, layout == 0 ? Layout::kLine : Layout::kOverlap, rng);
        char name[32];
        std::snprintf(name, sizeof name, "%06d.raw", n);
        if (!hwrtool::WriteStrokeFile(labels + "/" + name, writing, error))
            throw std::runtime_error(error);
        // The label is the whole run as UTF-8.
        items.push_back({name, hwrbase::Utf32ToUtf8(run)});
    }
    if (!hwrtool::WriteLabelFile(hwrtool::LabelFileOf(labels), items, error))
        throw std::runtime_error(error);
    std::fprintf(stderr, "wrote %d writings to %s\n", count, labels.c_str());
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    const std::vector<hwrtool::Subcommand> commands = {
        {"build", SpecOf("build"), Build},
        {"samples", SpecOf("samples"), WriteSamples},
        {"compose", SpecOf("compose"), Compose},
    };
    // Any exception that a subcommand throws, such as an unwritable file or a missing digit set,
    // is printed with the tool's name and turns into exit status 1.
    try {
        return hwrtool::RunSubcommand("chartrain", kUsage, argc, argv, commands);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "chartrain: %s\n", e.what());
        return 1;
    }
}
