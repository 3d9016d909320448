// v7res: builds the resource files of the V7 free-writing recogniser.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "NgramEstimator.h"
#include "ResourceBuilder.h"
#include "SectionedResource.h"
#include "WeightFile.h"
#include "WeightTable.h"
#include "hwrbase/FileContents.h"
#include "hwrbase/ReplacingFile.h"
#include "hwrtool/Args.h"
#include "hwrtool/Subcommands.h"

namespace {

// Printed by RunSubcommand and by UsageError when a command line is refused.
const char *kUsage =
    "usage:\n"
    "  v7res main --out FILE (--weights FILE | --random SEED) [--output-scale F]\n"
    "             [--set NAME=VALUE]...\n"
    "      english.main.dct: engine configuration and network weights. The weight file is the\n"
    "      raw weight section (3429872 bytes) or text lines \"NAME COUNT V1 .. VCOUNT\".\n"
    "      --output-scale multiplies the output layer's weights and biases by F (0 < F <= 1):\n"
    "      below 1 it flattens the network's probabilities, so that more labels pass the\n"
    "      decoder's 0.1 threshold and the word model has more strings to choose from; the\n"
    "      most likely label of every frame stays what it was.\n"
    "      Settings: candidates splitmode width param3 beam span weight\n"
    "  v7res additional --out FILE --words FILE [--letters-only] [--ngrams FILE]\n"
    "                   [--order N] [--set NAME=VALUE]...\n"
    "      english.additional.dct: word-pass configuration and word model. --ngrams holds\n"
    "      \"w1 .. wn COUNT\" lines (with <s> and </s>); without it every word is equally\n"
    "      likely. Settings: beam span weight order lookahead lookaheadcost modelweight\n"
    "  v7res wordlist --out FILE --words FILE [--letters-only]\n"
    "      a word-list resource (allowed, excluded, required or forbidden words)\n"
    "  v7res weights --out FILE (--weights FILE | --random SEED) [--output-scale F]\n"
    "      a binary weight file: of the deterministic random network, or of a weight file\n"
    "      (text lines, say) as main would read it\n"
    "  v7res info FILE\n"
    "      the sections of a resource\n";

// For failures at run time: the message goes to stderr with status 1, apart from the status a
// refused command line gets.
int Fail(const std::string &message) {
    std::fprintf(stderr, "v7res: %s\n", message.c_str());
    return 1;
}

// For bad command lines: the message and the usage text go through RefuseCommandLine.
int UsageError(const std::string &message) {
    return hwrtool::RefuseCommandLine("v7res", message, kUsage);
}

// A new file renamed over the old one: a build that stops half way (a full disk, ^C) leaves the
// resource it was replacing as it was, never a cut-off one.
int Write(const std::string &path, const void *data, size_t size) {
    // Returns 0 once the new contents are in place, or Fail's status with the failure described
    // for this path.
    hwrbase::ReplaceFailure failure;
    if (!hwrbase::ReplaceFileContents(path, std::string_view(static_cast<const char *>(data), size),
                                      &failure))
        return Fail(failure.Describe(path));
    return 0;
}

// The sections of a resource.
int Info(hwrtool::Args &a) {
    // info takes exactly one file; anything else is a usage error.
    if (a.Positional().size() != 1)
        return UsageError("info needs FILE");
    const std::string file = a.Positional()[0];
    std::string bytes, error;
    if (!hwrbase::ReadFileContents(file, &bytes, &error))
        return Fail(error);
    // The bytes are validated before Key and Section read them.
    if (!v7::SectionedResource::IsValid(bytes.data(), bytes.size()))
        return Fail(file + ": not a valid sectioned resource (format, length or checksum)");
    std::printf("%s: key \"%s\"\n", file.c_str(), v7::SectionedResource::Key(bytes.data()).c_str());
    const unsigned char *data;
    uint32_t length;
    // Sections are listed by index until Section returns false for the next one.
    for (int i = 0; v7::SectionedResource::Section(bytes.data(), bytes.size(), i, &data, &length);
         ++i)
        std::printf("  section %d: %u bytes\n", i, length);
    return 0;
}

// The resources and the weight file, built into --out.
int Build(const std::string &command, hwrtool::Args &a) {
    // Serves the main, weights, additional and wordlist commands; the command word picks the
    // branch.
    std::string error;
    const std::string out = a.Get("out");
    if (out.empty())
        return Fail("--out is required");
    unsigned seed = 0;
    int order = 0;
    double outputScale = 1;
    // The seed and the order are read for every command, each with a default of 0. Order 0 means
    // it is chosen further down.
    if (!a.Integer("random", 0u, 0u, UINT32_MAX, &seed) ||
        !a.Integer("order", 0, 0, INT_MAX, &order))
        return hwrtool::RefuseCommandLine("v7res", a.error().Describe());
    // The accepted range includes 0, so 0 is refused on its own check, since scaling by 0 would
    // zero the output layer.
    if (!a.Real("output-scale", 1, 0, 1, &outputScale) || outputScale == 0)
        return hwrtool::RefuseCommandLine(
            "v7res", "--output-scale wants a number above 0 and at most 1, not '" +
                         a.Get("output-scale") + "'");
    const std::vector<std::string> sets = a.GetAll("set");
    std::vector<unsigned char> bytes;
    if (command == "main" || command == "weights") {
        std::vector<float> section;
        // Equal answers mean both options were given or neither was.
        if (a.Has("random") == a.Has("weights"))
            return Fail("give either --weights or --random");
        if (a.Has("random"))
            section = v7res::RandomWeightSection(seed);
        else if (!v7res::ReadWeightFile(a.Get("weights"), &section, &error))
            return Fail(error);
        // The default scale of 1 leaves the weights as read.
        v7res::ScaleOutputLayer(&section, float(outputScale));
        if (command == "weights")
            return Write(out, section.data(), section.size() * 4);
        v7res::MainSettings s;
        // Settings are applied in order, so a later item for the same name overrides an earlier
        // one.
        for (const auto &item : sets)
            if (!v7res::ApplySetting(&s, item, &error))
                return Fail(error);
        bytes = v7res::BuildMainResource(s, section);
    } else {
        const std::string wordsPath = a.Get("words");
        std::string text;
        // A missing --words and an unreadable file get the same message; ReadFileContents' own
        // error is not shown.
        if (wordsPath.empty() || !hwrbase::ReadFileContents(wordsPath, &text, &error))
            return Fail("cannot read the word list '" + wordsPath + "'");
        std::vector<std::u16string> words;
        if (!v7res::ReadWords(text, a.Has("letters-only"), &words, &error))
            return Fail(wordsPath + ": " + error);
        // A file in which every line was skipped is refused here.
        if (words.empty())
            return Fail(wordsPath + " holds no words");
        if (command == "wordlist") {
            bytes = v7res::BuildWordListResource(words);
        } else {
            v7res::WordPassSettings s;
            for (const auto &item : sets)
                if (!v7res::ApplySetting(&s, item, &error))
                    return Fail(error);
            const std::string ngrams = a.Get("ngrams");
            // Without --ngrams the order defaults to 1, where every word is equally likely; with
            // --ngrams it defaults to 3. An explicit --order 0 also gets this default.
            if (order == 0)
                order = ngrams.empty() ? 1 : 3;
            if (order < 1 || order > v7::kMaxNgramOrder)
                return Fail("--order must be 1..9");
            // The counts are read against this sorted, duplicate-free list because ReadNgramCounts
            // searches it and numbers each word by its position in it.
            std::sort(words.begin(), words.end());
            words.erase(std::unique(words.begin(), words.end()), words.end());
            std::map<std::vector<uint32_t>, uint64_t> counts;
            if (!ngrams.empty()) {
                std::string ngramText;
                if (!hwrbase::ReadFileContents(ngrams, &ngramText, &error))
                    return Fail(error);
                if (!v7res::ReadNgramCounts(ngramText, words, order, &counts, &error))
                    return Fail(ngrams + ": " + error);
            }
            bytes = v7res::BuildAdditionalResource(s, words, order, counts);
            if (bytes.empty())
                return Fail("the word model could not be built");
        }
    }
    // A failed write returns Write's status as it is, and the success message appears only after
    // the file is in place.
    if (int status = Write(out, bytes.data(), bytes.size()))
        return status;
    std::fprintf(stderr, "v7res: wrote %s (%zu bytes)\n", out.c_str(), bytes.size());
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    // Makes a runner that calls Build with the given command word. The captured pointer is a
    // string literal, so it stays valid.
    const auto build = [](const char *command) {
        return [command](hwrtool::Args &a) { return Build(command, a); };
    };
    // Each spec names the options that take values and the flags its command allows. The four
    // build commands all share Build.
    const std::vector<hwrtool::Subcommand> commands = {
        {"main", {{"out", "weights", "random", "output-scale", "set"}, {}, {}, 0}, build("main")},
        {"additional",
         {{"out", "words", "ngrams", "order", "set"}, {"letters-only"}, {}, 0},
         build("additional")},
        {"wordlist", {{"out", "words"}, {"letters-only"}, {}, 0}, build("wordlist")},
        {"weights", {{"out", "weights", "random", "output-scale"}, {}, {}, 0}, build("weights")},
        {"info", {{}, {}, {}, 1}, Info},
    };
    return hwrtool::RunSubcommand("v7res", kUsage, argc, argv, commands);
}
