// hwr eval: runs a capability over a labelled data set and reports character and word error
// rates, top-k accuracy, the distribution of recognition time per item and the worst
// confusions. A set is a label file ("FILE<TAB>TEXT" lines, FILE relative to the label file's
// folder; a folder stands for its labels.txt) or InkML files that carry their own transcription
// (<annotation type="truth">).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "HwrCommand.h"
#include "KitSession.h"
#include "hwrbase/FileContents.h"
#include "hwrbase/Utf.h"
#include "hwrtool/ErrorRate.h"
#include "hwrtool/InkFile.h"
#include "hwrtool/InkML.h"
#include "hwrtool/LabelSet.h"
#include "vra_hwr.h"

namespace {

// path is the stroke file (resolved against the label file's folder) or the InkML file itself;
// truth is the expected UTF-8 text.
struct Item {
    std::string path;
    std::string truth;
};

// The items of the sets named on the command line. False with a message.
bool ReadSets(const std::vector<std::string> &sets, std::vector<Item> &items, std::string &error) {
    // Sets are read in order and their items appended; the first failing set stops the read with
    // its message in error.
    for (const std::string &set : sets) {
        std::string labelFile = hwrtool::LabelFileOf(set), text;
        if (!hwrbase::ReadFileContents(labelFile, &text, &error))
            return false;
        // Read as InkML only when the argument is itself the file (not a folder) and its content
        // is detected as InkML. Anything else is parsed as label lines.
        if (labelFile == set && hwrtool::DetectFormat(text) == hwrtool::InkFormat::InkML) {
            hwrtool::Ink ink;
            std::string truth;
            if (!hwrtool::ParseInkML(text, ink, error, &truth)) {
                error = set + ": " + error;
                return false;
            }
            if (truth.empty()) {
                error = set + " has no <annotation type=\"truth\">";
                return false;
            }
            if (!hwrbase::IsValidUtf8(truth)) {
                error = set + ": the transcription is not UTF-8 text";
                return false;
            }
            items.push_back({set, truth});
            continue;
        }
        std::vector<hwrtool::LabelledItem> labelled;
        if (!hwrtool::ParseLabels(text, labelFile, labelled, error))
            return false;
        for (const hwrtool::LabelledItem &it : labelled)
            items.push_back({hwrtool::ItemPath(labelFile, it.file), it.text});
    }
    return true;
}

// Nearest rank on sorted values. With 10 values and p = 0.9, k = 0.9 × 9 + 0.5 = 8.6, which
// truncates to 8, the ninth value. An empty list gives 0.
double Percentile(const std::vector<double> &sorted, double p) {
    if (sorted.empty())
        return 0;
    size_t k = static_cast<size_t>(p * static_cast<double>(sorted.size() - 1) + 0.5);
    return sorted[std::min(k, sorted.size() - 1)];
}

int RunEval(HwrArgs &args) {
    const std::vector<std::string> &inputs = args.Positional();
    if (!args.Has("capkey") || inputs.empty()) {
        fprintf(stderr,
                "hwr eval: needs --capkey KEY and a label file, set folder or InkML files\n");
        return ExitCode::kUsage;
    }
    // Upper bound for the counts below, the largest int.
    constexpr int kMost = 2147483647;
    size_t compareIndex = 0;
    int limit = 0, confusions = 0, worst = 0, candnum = 0;
    // Defaults: the first compare mode, limit 0 for all items, 10 confusions, 0 worst items (none
    // listed) and 10 candidates.
    if (!args.Choice("compare", hwrtool::kCompareNames, 0, &compareIndex) ||
        !args.Integer("limit", 0, 0, kMost, &limit) ||
        !args.Integer("confusions", 10, 0, kMost, &confusions) ||
        !args.Integer("errors", 0, 0, kMost, &worst) ||
        !args.Integer("candnum", 10, 0, kMost, &candnum)) {
        fprintf(stderr, "hwr eval: %s\n", DescribeArgError(args.error()).c_str());
        return ExitCode::kUsage;
    }
    const auto compare = static_cast<hwrtool::Compare>(compareIndex);

    std::vector<Item> items;
    std::string error;
    if (!ReadSets(inputs, items, error)) {
        fprintf(stderr, "hwr eval: %s\n", error.c_str());
        return ExitCode::kInput;
    }
    // --limit keeps the first N items in read order.
    if (limit > 0 && items.size() > static_cast<size_t>(limit))
        items.resize(static_cast<size_t>(limit));
    if (items.empty()) {
        fprintf(stderr, "hwr eval: the set has no items\n");
        return ExitCode::kInput;
    }

    KitSession kit(args);
    uint32_t id = 0;
    // candnum goes into the session config, so top-5 and top-10 can only count as many candidates
    // as it allows.
    if (int status =
            kit.StartSession(args.Get("capkey"), "candnum=" + std::to_string(candnum), &id))
        return status;

    hwrtool::ErrorCounts counts;
    long failures = 0;
    // An item counts in top[k] when any of its first kTop[k] candidates equals the normalised
    // truth, so top-10 ≥ top-5 ≥ top-1.
    long top[3] = {0, 0, 0};  // top-1, top-5, top-10 exact matches
    const size_t kTop[3] = {1, 5, 10};
    std::vector<double> millis;
    std::map<hwrtool::Confusion, long> confused;
    struct Miss {
        double cer;
        std::string path, truth, got;
    };
    std::vector<Miss> misses;
    for (size_t n = 0; n < items.size(); ++n) {
        const Item &item = items[n];
        hwrtool::StrokeBytes strokes;
        // One unreadable stroke file ends the whole run, after stopping the session.
        if (!hwrtool::LoadStrokeFile(item.path, hwrtool::InkFormat::Auto, strokes, error)) {
            fprintf(stderr, "hwr eval: %s\n", error.c_str());
            vra_hwr_session_stop(id);
            return ExitCode::kInput;
        }
        HwrRecogResult result{};
        // Times only the recognition call, refused calls included.
        auto start = std::chrono::steady_clock::now();
        const int code =
            vra_hwr_recog(id, strokes.data.data(), strokes.lengthBytes, nullptr, &result);
        millis.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        // A refusal (nothing recognised, say) counts as an empty answer.
        std::vector<std::string> candidates;
        if (code == 0)
            for (uint32_t k = 0; k < result.count; ++k)
                candidates.push_back(result.items[k].text ? result.items[k].text : "");
        else
            ++failures;
        vra_hwr_free_recog_result(&result);

        const std::string best = candidates.empty() ? "" : candidates[0];
        const std::u32string ref = hwrtool::Normalise(item.truth, compare);
        // Error rates and confusions come from aligning the truth with the first candidate only.
        const hwrtool::Alignment a = counts.Add(ref, hwrtool::Normalise(best, compare));
        for (const hwrtool::Confusion &pair : a.errors)
            ++confused[pair];
        for (int k = 0; k < 3; ++k)
            for (size_t i = 0; i < candidates.size() && i < kTop[k]; ++i)
                if (hwrtool::Normalise(candidates[i], compare) == ref) {
                    ++top[k];
                    break;
                }
        // Misses are ranked by edit distance over truth length; an empty truth with any distance
        // counts as 1.0.
        if (a.distance > 0)
            misses.push_back({ref.empty() ? 1.0 : double(a.distance) / double(ref.size()),
                              item.path, item.truth, best});
        if (args.Verbosity() > 0 && (n + 1) % 100 == 0)
            fprintf(stderr, "hwr eval: %zu of %zu\n", n + 1, items.size());
    }
    vra_hwr_session_stop(id);

    // items is not empty here, so the divisions and millis.back() have at least one item.
    const double count = static_cast<double>(items.size());
    printf("items       %zu (%ld refused), capkey %s, compare %s\n", items.size(), failures,
           args.Get("capkey").c_str(), hwrtool::kCompareNames[compareIndex].c_str());
    printf("characters  %zu, CER %.2f%%\n", counts.characters, counts.CharacterErrorRate());
    printf("words       %zu, WER %.2f%%\n", counts.words, counts.WordErrorRate());
    printf("top-1 %.2f%%  top-5 %.2f%%  top-10 %.2f%% of items\n", 100.0 * top[0] / count,
           100.0 * top[1] / count, 100.0 * top[2] / count);
    std::sort(millis.begin(), millis.end());
    double sum = 0;
    for (double v : millis)
        sum += v;
    printf("time ms     mean %.2f  median %.2f  p90 %.2f  p99 %.2f  max %.2f\n", sum / count,
           Percentile(millis, 0.5), Percentile(millis, 0.9), Percentile(millis, 0.99),
           millis.back());
    std::vector<std::pair<long, hwrtool::Confusion>> ranked;
    for (auto &[pair, n] : confused)
        ranked.push_back({n, pair});
    // Most frequent confusions first; equal counts have no fixed order.
    std::sort(ranked.begin(), ranked.end(),
              [](const auto &a, const auto &b) { return a.first > b.first; });
    if (!ranked.empty() && confusions > 0) {
        printf("confusions  (written -> recognised)\n");
        for (size_t i = 0; i < ranked.size() && i < static_cast<size_t>(confusions); ++i)
            printf("  %6ld  %s -> %s\n", ranked[i].first,
                   hwrtool::ShowCharacter(ranked[i].second.first).c_str(),
                   hwrtool::ShowCharacter(ranked[i].second.second).c_str());
    }
    if (worst > 0 && !misses.empty()) {
        // A stable sort keeps read order among items with equal error rate.
        std::stable_sort(misses.begin(), misses.end(),
                         [](const Miss &a, const Miss &b) { return a.cer > b.cer; });
        printf("worst items (file, written, recognised)\n");
        for (size_t i = 0; i < misses.size() && i < static_cast<size_t>(worst); ++i)
            printf("  %s\t%s\t%s\n", misses[i].path.c_str(), misses[i].truth.c_str(),
                   misses[i].got.c_str());
    }
    return ExitCode::kOk;
}

}  // namespace

HWR_COMMAND(
    eval, "recognise a labelled set: error rates, top-k, time per item, worst confusions",
    "hwr eval --capkey KEY [--config ITEMS] [--candnum N] "
    "[--compare exact|nocase|letters|nospace] [--limit N] [--confusions K] [--errors N] "
    "[--datapath DIR] SET...\n"
    "  SET: a label file of FILE<TAB>TEXT lines (FILE: raw stroke data or InkML), a folder\n"
    "  holding labels.txt, or InkML files with <annotation type=\"truth\">",
    "capkey config candnum compare limit confusions errors", "", RunEval);
