// v7train: trains the V7 network on synthetic writing, resumable from its state folder (the
// commands and their options: kUsage; the state folder: Checkpoint.h).
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "BatchRunner.h"
#include "Checkpoint.h"
#include "Labels.h"
#include "LearningRate.h"
#include "Optimiser.h"
#include "ProgressLog.h"
#include "TrainingSamples.h"
#include "Validation.h"
#include "WeightLayout.h"
#include "hwrbase/Text.h"
#include "hwrtool/Args.h"

using namespace v7train;

namespace {

// Set by the signal handler and read by the training loop only between batches, so an interrupt
// lets the current batch finish before the final validation and checkpoint.
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) {
    g_stop = 1;
}

const char kUsage[] =
    "usage:\n"
    "  v7train train --state DIR --words FILE [--faces NAME:W,...] [--seed S] [--val DIR,...]\n"
    "                [--val-every SECONDS] [--val-limit N] [--minutes M] [--batch B] [--lr R]\n"
    "                [--lr-final R --decay-from SAMPLE --decay-to SAMPLE] [--threads N|auto]\n"
    "                [--curriculum SAMPLES] [--init DCT|WEIGHTS] [--reset-best yes]\n"
    "                [--hershey DIR] [--hand-fonts DIR]  (the npm registry's faces, default\n"
    "                build/handfonts)\n"
    "                [--long-loops P]  (chance of a writer with long ascenders and descenders)\n"
    "                [--rough-shapes P]  (chance of a writer whose letters depart far from the\n"
    "                faces)\n"
    "                [--hurried P]  (chance of a writer with a fast pen and hooks)\n"
    "                [--coarse-digitiser P]  (chance of writing from a low-resolution tablet)\n"
    "  v7train eval --weights FILE --set DIR [--limit N] [--show N]\n"
    "      best-path CER of a weight section (or of the weights in a .dct) on a data set\n";

// These are the commands main accepts; any other first argument is refused with the usage text.
const std::map<std::string, hwrtool::ArgSpec> &Commands() {
    static const std::map<std::string, hwrtool::ArgSpec> commands = {
        {"train",
         {{"state",        "words",      "faces",           "seed",    "val",
           "val-every",    "val-limit",  "minutes",         "batch",   "lr",
           "lr-final",     "decay-from", "decay-to",        "hershey", "hand-fonts",
           "reset-best",   "threads",    "curriculum",      "init",    "long-loops",
           "rough-shapes", "hurried",    "coarse-digitiser"},
          {},
          {},
          0}},
        {"eval", {{"weights", "set", "limit", "show"}, {}, {}, 0}},
    };
    return commands;
}

// What a training run is asked to do.
struct TrainOptions {
    std::string state, words;
    uint64_t seed = 1, decayFrom = 0, decayTo = 0, valLimit = 300, curriculum = 30000;
    int batch = 8;
    double lr = 0.001, lrFinal = 0.001, minutes = 0, valEvery = 600;
    double longLoops = 0, roughShapes = 0, hurried = 0, coarseDigitiser = 0;
    bool autoThreads = false;  // two threads only while the rest of the machine is quiet
    int threads = 1;
    bool resetBest = false;
};

// False with the message for a value that does not read, or for options that disagree: a slip
// must not start a two-hour run at rate 0.
bool ReadTrainOptions(hwrtool::Args &a, TrainOptions *o, std::string *error) {
    constexpr uint64_t kMany = UINT64_MAX;
    size_t resetBest = 1;
    // Each default is either a literal or the field's current value. --lr-final defaults to --lr,
    // which gives a constant rate unless it is set.
    if (!a.Integer("seed", o->seed, uint64_t(0), kMany, &o->seed) ||
        !a.Integer("batch", 8, 1, 4096, &o->batch) || !a.Real("lr", 0.001, 0, 1, &o->lr) ||
        !a.Real("lr-final", o->lr, 0, 1, &o->lrFinal) ||
        !a.Integer("decay-from", o->decayFrom, uint64_t(0), kMany, &o->decayFrom) ||
        !a.Integer("decay-to", o->decayTo, uint64_t(0), kMany, &o->decayTo) ||
        !a.Real("minutes", 0, 0, 1e7, &o->minutes) ||
        !a.Real("val-every", 600, 0, 1e9, &o->valEvery) ||
        !a.Integer("val-limit", o->valLimit, uint64_t(1), kMany, &o->valLimit) ||
        !a.Integer("curriculum", o->curriculum, uint64_t(0), kMany, &o->curriculum) ||
        !a.Real("long-loops", 0, 0, 1, &o->longLoops) ||
        !a.Real("rough-shapes", 0, 0, 1, &o->roughShapes) ||
        !a.Real("hurried", 0, 0, 1, &o->hurried) ||
        !a.Real("coarse-digitiser", 0, 0, 1, &o->coarseDigitiser) ||
        !a.Choice("reset-best", {"yes", "no"}, 1, &resetBest)) {
        *error = a.error().Describe();
        return false;
    }
    // Choice stores the index of the chosen word, so 0 means "yes"; the default index 1 is "no".
    o->resetBest = resetBest == 0;
    // A --decay-to of 0 counts as unset and skips the ordering check.
    if (o->decayTo != 0 && o->decayTo < o->decayFrom) {
        *error = "--decay-to " + std::to_string(o->decayTo) + " comes before --decay-from " +
                 std::to_string(o->decayFrom);
        return false;
    }
    o->autoThreads = a.Get("threads") == "auto";
    if (!o->autoThreads && !a.Integer("threads", 1, 1, 256, &o->threads)) {
        *error = a.error().Describe();
        return false;
    }
    // With auto the runner is built for two threads, and the loop picks one or two by load.
    if (o->autoThreads)
        o->threads = 2;
    return true;
}

int Train(hwrtool::Args &a) {
    TrainOptions o;
    o.state = a.Get("state");
    o.words = a.Get("words");
    if (o.state.empty() || o.words.empty())
        return hwrtool::RefuseCommandLine("v7train", "train needs --state and --words", kUsage);
    std::string err;
    if (!ReadTrainOptions(a, &o, &err))
        return hwrtool::RefuseCommandLine("v7train", err);
    // --lr until sample --decay-from, then a half cosine down to --lr-final at --decay-to.
    RateSchedule rate;
    rate.rate = o.lr;
    rate.finalRate = o.lrFinal;
    rate.decayFrom = o.decayFrom;
    rate.decayTo = o.decayTo;
    inksynth::FaceLibrary faces(a.Get("hershey", "/usr/share/hershey-fonts"),
                                a.Get("hand-fonts", inksynth::FaceLibrary::kHandFontsDir));
    std::vector<inksynth::SampleMaker::FaceChoice> choices;
    if (!inksynth::ParseFaceMix(a.Get("faces", "futural:1,scripts:1,cursive:1"), faces, &choices,
                                &err))
        return hwrtool::RefuseCommandLine("v7train", err);
    const inksynth::StrokeFace *fallback = faces.Get("futural", &err);
    auto texts = inksynth::TextSampler::Load(o.words, &err);
    if (!fallback || !texts) {
        std::fprintf(stderr, "v7train: %s\n", err.c_str());
        return 1;
    }
    inksynth::SampleMaker maker(choices, fallback, *texts, inksynth::TextMix{}, o.seed);
    maker.SetLongLoops(float(o.longLoops));
    maker.SetRoughShapes(float(o.roughShapes));
    maker.SetHurried(float(o.hurried));
    maker.SetCoarseDigitiser(float(o.coarseDigitiser));
    const TrainingSamples samples(maker, o.curriculum);
    std::vector<ValidationSet> vals;
    // Validation sets load before the checkpoint, so a bad set directory stops the run before the
    // state folder is read or written.
    for (const std::string &dir : hwrbase::Tokenize(a.Get("val"), ",")) {
        ValidationSet set;
        if (!LoadValidationSet(dir, size_t(o.valLimit), set, &err)) {
            std::fprintf(stderr, "v7train: %s\n", err.c_str());
            return 1;
        }
        vals.push_back(std::move(set));
    }

    const std::string dir = o.state, ckpt = dir + "/checkpoint.bin";
    TrainingState st;
    const CheckpointLoad loaded = LoadCheckpoint(ckpt, &st, &err);
    if (loaded == CheckpointLoad::kBroken) {
        // Starting afresh would write over whatever run this was.
        std::fprintf(stderr, "v7train: %s; move it away to start a new run\n", err.c_str());
        return 1;
    }
    ::mkdir(dir.c_str(), 0777);
    ProgressLog log(dir + "/progress.log");
    if (loaded == CheckpointLoad::kLoaded) {
        // After the validation sets change, the best score so far means nothing.
        if (o.resetBest)
            st.bestCer = 1e9;
        log.Say("resumed at sample %llu, step %llu, best CER %.4f\n",
                (unsigned long long)st.nextSample, (unsigned long long)st.step, st.bestCer);
    } else {
        // A new run gets fresh parameters from the seed, zeroed Adam moments, and input
        // standardisation measured from samples.
        st.params = WeightLayout::V7().InitialParameters(o.seed);
        st.m.assign(st.params.size(), 0.0f);
        st.v.assign(st.params.size(), 0.0f);
        size_t probed = 0;
        st.norm = samples.MeasureNorm(&probed);
        log.Say("new run: seed %llu, inputs standardised from %zu samples\n",
                (unsigned long long)o.seed, probed);
        // --init: go on from trained weights (a new optimiser, a new position in the stream).
        if (std::string init = a.Get("init"); !init.empty()) {
            std::vector<float> folded;
            if (!ReadEngineWeights(init, folded)) {
                std::fprintf(stderr, "v7train: %s holds no V7 weight section\n", init.c_str());
                return 1;
            }
            // Turns the folded engine weights into trainer parameters using the norm just
            // measured; the Adam moments stay zero.
            st.params = UnfoldNorm(folded, st.norm);
            log.Say("starting from the weights of %s\n", init.c_str());
        }
    }

    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    // A failed save is logged, not fatal, so training carries on.
    auto save = [&]() {
        if (!SaveCheckpoint(ckpt, st, &err))
            log.Say("%s\n", err.c_str());
    };
    auto validate = [&]() {
        if (vals.empty())
            return;
        // The best weights are those of the lowest mean CER over the sets.
        const std::vector<float> folded = EngineWeights(st.params, st.norm);
        Validation v = ValidateAll(folded, vals);
        // Both files get the same folded section that was evaluated: last on every validation,
        // best only when the mean CER improves on the stored best.
        const std::vector<float> section = WeightLayout::V7().ToSection(folded);
        if (!WriteWeightSection(dir + "/last.weights", section, &err))
            log.Say("%s\n", err.c_str());
        if (v.meanCer < st.bestCer) {
            st.bestCer = v.meanCer;
            if (!WriteWeightSection(dir + "/best.weights", section, &err))
                log.Say("%s\n", err.c_str());
            v.line += " [best]";
        }
        log.Say("%s\n", v.line.c_str());
    };
    using Clock = std::chrono::steady_clock;
    auto elapsed = [](Clock::time_point since) {
        return std::chrono::duration<double>(Clock::now() - since).count();
    };
    auto start = Clock::now();
    auto lastReport = start, lastSave = start, lastVal = start, lastLoad = start;
    // Threads in use: with "auto", two only while the rest of the machine is quiet.
    int threads = o.autoThreads ? (SystemLoad() < 0.7 ? 2 : 1) : o.threads;
    // Sized for o.threads, the most the loop ever asks of it (2 with auto).
    BatchRunner runner(st.params.size(), o.threads);
    const MakeExample make = [&](uint64_t index, Example &ex) {
        return samples.Make(index, st.norm, ex);
    };
    BatchTotals sinceReport;
    long skipped = 0;
    while (!g_stop) {
        if (o.minutes > 0 && elapsed(start) > o.minutes * 60)
            break;
        if (o.autoThreads && elapsed(lastLoad) > 60) {
            // The load average counts this trainer's own threads.
            threads = SystemLoad() - threads < 0.7 ? 2 : 1;
            lastLoad = Clock::now();
        }
        const uint64_t first = st.nextSample;
        // The sample index advances before the batch runs, so a batch with no usable examples
        // still moves the stream on.
        st.nextSample += uint64_t(o.batch);
        const BatchTotals batch = runner.Run(st.params, first, o.batch, threads, make);
        sinceReport.loss += batch.loss;
        sinceReport.frames += batch.frames;
        sinceReport.used += batch.used;
        skipped += batch.skipped;
        // When every example was skipped there is no gradient to apply.
        if (batch.used == 0)
            continue;
        // The rate is taken at the batch's first sample index, following the schedule set up
        // above.
        AdamStep(st, runner.MeanGradient(), rate.At(first));
        if (elapsed(lastReport) > 60) {
            const double secs = elapsed(lastReport);
            st.seconds += secs;
            const double left = o.minutes > 0 ? o.minutes * 60 - elapsed(start) : 0;
            // Both divisors are at least 1, so an interval in which nothing was used does not
            // divide by zero.
            log.Say(
                "step %llu samples %llu lr %.2g loss/sample %.3f loss/frame %.4f %.1f "
                "samples/s threads %d skipped %ld left %.0f min\n",
                (unsigned long long)st.step, (unsigned long long)st.nextSample,
                rate.At(st.nextSample), sinceReport.loss / double(std::max(1L, sinceReport.used)),
                sinceReport.loss / std::max(1.0, sinceReport.frames),
                double(sinceReport.used) / secs, threads, skipped, left / 60);
            sinceReport = BatchTotals{};
            lastReport = Clock::now();
        }
        if (elapsed(lastVal) > o.valEvery) {
            validate();
            lastVal = Clock::now();
        }
        if (elapsed(lastSave) > 300) {
            save();
            lastSave = Clock::now();
        }
    }
    // After the loop ends, by signal or by time, one last validation and save record the final
    // state.
    validate();
    save();
    log.Say("stopped at sample %llu, step %llu\n", (unsigned long long)st.nextSample,
            (unsigned long long)st.step);
    return 0;
}

int Eval(hwrtool::Args &a) {
    uint64_t limit = 0, show = 0;
    // limit defaults to 1000000 items and show to none.
    if (!a.Integer("limit", uint64_t(1000000), uint64_t(1), UINT64_MAX, &limit) ||
        !a.Integer("show", uint64_t(0), uint64_t(0), UINT64_MAX, &show))
        return hwrtool::RefuseCommandLine("v7train", a.error().Describe());
    std::vector<float> params;
    std::string err;
    if (!ReadEngineWeights(a.Get("weights"), params)) {
        std::fprintf(stderr, "v7train: %s is not a weight section\n", a.Get("weights").c_str());
        return 1;
    }
    ValidationSet set;
    if (!LoadValidationSet(a.Get("set"), size_t(limit), set, &err)) {
        std::fprintf(stderr, "v7train: %s\n", err.c_str());
        return 1;
    }
    // --show N: the first N items as written and as recognised (best path).
    Recogniser rec(params);
    std::vector<float> prob;
    // Prints the reference and the greedy decode, separated by a tab, for the first show items;
    // Evaluate below decodes them again for the score.
    for (size_t i = 0; i < set.items.size() && i < show; ++i) {
        int T = rec.Run(set.items[i], prob);
        std::printf("%s\t%s\n", set.items[i].text.c_str(), GreedyDecode(prob.data(), T).c_str());
    }
    Score s = Evaluate(params, set);
    std::printf("%s: %zu items, CER %.4f, all letters right %.3f, %.2f output frames a letter\n",
                set.name.c_str(), s.items, s.cer, s.words, s.framesPerLetter);
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    // A missing or unknown command prints the usage.
    const std::string cmd = argc >= 2 ? argv[1] : "";
    const auto command = Commands().find(cmd);
    if (command == Commands().end())
        return hwrtool::RefuseCommandLine("v7train", "", kUsage);
    hwrtool::Args a;
    // Options come after the command word and are checked against that command's spec.
    if (!a.Parse(std::vector<std::string>(argv + 2, argv + argc), command->second))
        return hwrtool::RefuseCommandLine(("v7train " + cmd).c_str(), a.error().Describe(), kUsage);
    // Only train and eval get here, since Commands holds no other names.
    return cmd == "train" ? Train(a) : Eval(a);
}
