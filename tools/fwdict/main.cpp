// fwdict: builds the multi-character engine's resources from word lists.
//
//   fwdict chinese --jieba DICT.TXT --out zh_fwlib.dic [--max-bigrams N] [--weight NAME=V]...
//   fwdict english --words WORDS.TSV --out fwlib.dic --wwlib wwlib.dic [--top N]
//                  [--max-bigrams N] [--weight NAME=V]...
//   fwdict nowords --out zh_wwlib.dic
//   fwdict check FILE...
//
// chinese: character bigrams from the word frequencies of the jieba segmenter's dictionary
// ("word frequency tag" lines; words of Han characters only). english: letter bigrams and the
// word trie from "word<TAB>count" lines (tools/wordmodel's words.tsv), the most frequent N
// words. nowords: a word resource without words (a set without English mode). check: reads
// each file back through the engine's own readers and prints what it holds. Files are
// replaced whole. resources/hwr/FREESTYLUS.md records the commands of the shipped files.
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "FwDictWriter.h"
#include "FwLibrary.h"
#include "WordLibrary.h"
#include "hwrbase/FileContents.h"
#include "hwrbase/ReplacingFile.h"
#include "hwrbase/Text.h"
#include "hwrbase/Utf.h"
#include "hwrtool/Args.h"
#include "hwrtool/Subcommands.h"

namespace {

const char kUsage[] =
    "usage: fwdict chinese --jieba DICT.TXT --out FILE [--max-bigrams N] [--weight NAME=V]...\n"
    "       fwdict english --words WORDS.TSV --out FILE --wwlib FILE [--top N]\n"
    "                      [--max-bigrams N] [--weight NAME=V]...\n"
    "       fwdict nowords --out FILE\n"
    "       fwdict check FILE...\n";

int Usage(const std::string &message) {
    return hwrtool::RefuseCommandLine("fwdict", message, kUsage);
}

void Replace(const std::string &path, const std::vector<uint8_t> &bytes) {
    hwrbase::ReplaceFailure failure;
    if (!hwrbase::ReplaceFileContents(
            path, std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size()),
            &failure))
        throw std::runtime_error(failure.Describe(path));
    std::printf("wrote %s (%zu bytes)\n", path.c_str(), bytes.size());
}

bool IsHan(char16_t c) {
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF);
}

// "word frequency [tag]" (jieba) or "word<TAB>count" lines; a line that is not UTF-8 or whose
// count does not read stops the build, naming the file and line.
std::vector<fwdict::WordCount> ReadCounts(const std::string &path, bool hanOnly, size_t top) {
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::vector<fwdict::WordCount> out;
    std::string line;
    size_t number = 0, dropped = 0;
    while (std::getline(in, line) && out.size() < top) {
        ++number;
        const std::vector<std::string> f = hwrbase::Tokenize(line, " \t\r");
        if (f.empty())
            continue;
        std::u16string word;
        long long count = 0;
        if (f.size() < 2 || !hwrbase::Utf8ToUtf16(f[0], &word) ||
            !hwrbase::ParseInteger(f[1], 0, 1LL << 40, &count))
            throw std::runtime_error(path + ":" + std::to_string(number) +
                                     ": not a \"word count\" line");
        bool keep = true;
        for (char16_t c : word)
            keep = keep && (!hanOnly || IsHan(c));
        if (!keep) {
            ++dropped;
            continue;
        }
        out.push_back({word, static_cast<double>(count)});
    }
    std::printf("%s: %zu lines, %zu words kept, %zu dropped\n", path.c_str(), number, out.size(),
                dropped);
    return out;
}

bool ApplyWeights(const hwrtool::Args &a, fwdict::Weights *w) {
    for (const std::string &item : a.GetAll("weight")) {
        hwrbase::KeyValue kv;
        long long v = 0;
        int index = -1;
        if (hwrbase::SplitKeyValue(item, &kv))
            for (int i = 0; i < fweng::kFwWeightCount; ++i)
                if (kv.key == fwdict::WeightName(i))
                    index = i;
        if (index < 0 || !hwrbase::ParseInteger(kv.value, -1000000, 1000000, &v)) {
            Usage("--weight wants NAME=NUMBER with a weight's name, not '" + item + "'");
            return false;
        }
        (*w)[index] = static_cast<int32_t>(v);
    }
    return true;
}

void PrintWeights(const fwdict::Weights &w) {
    for (int i = 0; i < fweng::kFwWeightCount; ++i)
        std::printf("%s%s=%d", i ? "," : "  weights ", fwdict::WeightName(i), w[i]);
    std::printf("\n");
}

int Check(const std::vector<std::string> &files) {
    int status = 0;
    for (const std::string &path : files) {
        std::string bytes, reason;
        if (!hwrbase::ReadFileContents(path, &bytes, &reason)) {
            std::printf("%s: %s\n", path.c_str(), reason.c_str());
            status = 1;
            continue;
        }
        fweng::FwLibraryView lib;
        fweng::WordLibraryView words;
        if (bytes.compare(0, 4, "QFWL") == 0) {
            const int p = fweng::ParseFwLibrary(bytes.data(), bytes.size(), &lib);
            std::printf("%s: fwlib.dic kind %u, %u unigrams, %u bigrams, %s\n", path.c_str(),
                        lib.kind, lib.unigramCount, lib.bigramCount,
                        p == 0 ? "valid" : ("refused (" + std::to_string(p) + ")").c_str());
            status |= p != 0;
        } else {
            const int p = fweng::ParseWordLibrary(bytes.data(), bytes.size(), &words);
            std::printf("%s: wwlib.dic %u words, %u nodes, %s\n", path.c_str(), words.wordCount,
                        words.nodeCount,
                        p == 0 ? "valid" : ("refused (" + std::to_string(p) + ")").c_str());
            status |= p != 0;
        }
    }
    return status;
}

// --out, which every command but check writes; "" after refusing a line without it.
std::string OutOf(const hwrtool::Args &a) {
    const std::string out = a.Get("out");
    if (out.empty())
        Usage("--out is needed");
    return out;
}

int NoWords(hwrtool::Args &a) {
    const std::string out = OutOf(a);
    if (out.empty())
        return 2;
    Replace(out, fwdict::WriteWordLibrary({}));
    return 0;
}

// chinese and english: the bigram model of the word list that --`list` names (its first --top
// words when `useTop`), with --weight's changes, written to --out. The status to end with;
// `words` keeps the list for what the command writes next.
int WriteBigrams(hwrtool::Args &a, const char *command, const char *list, uint16_t kind,
                 bool useTop, std::vector<fwdict::WordCount> *words) {
    const std::string out = OutOf(a);
    if (out.empty())
        return 2;
    size_t maxBigrams = 0, top = 0;
    if (!a.Integer<size_t>("max-bigrams", 300000, 0, fweng::kFwMaxBigrams, &maxBigrams) ||
        !a.Integer<size_t>("top", 40000, 1, 10000000, &top))
        return Usage(a.error().Describe());
    const bool english = kind == fweng::kFwKindLatin;
    if (!a.Has(list) || (english && !a.Has("wwlib")))
        return Usage(std::string(command) + " needs --" + list + (english ? " and --wwlib" : ""));
    *words = ReadCounts(a.Get(list), !english, useTop ? top : SIZE_MAX);
    fwdict::BigramModel m = fwdict::WordSequenceModel(*words, kind, maxBigrams);
    if (!ApplyWeights(a, &m.weights))
        return 2;
    PrintWeights(m.weights);
    Replace(out, fwdict::WriteFwLibrary(m));
    return 0;
}

int Chinese(hwrtool::Args &a) {
    std::vector<fwdict::WordCount> words;
    return WriteBigrams(a, "chinese", "jieba", fweng::kFwKindChinese, false, &words);
}

int English(hwrtool::Args &a) {
    std::vector<fwdict::WordCount> words;
    if (int status = WriteBigrams(a, "english", "words", fweng::kFwKindLatin, true, &words))
        return status;
    fwdict::WordLibraryStats stats;
    Replace(a.Get("wwlib"), fwdict::WriteWordLibrary(words, &stats));
    std::printf("word list: %zu words, %zu trie nodes, %zu spellings left out\n", stats.words,
                stats.nodes, stats.skipped);
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    // Every command accepts every option and uses those it needs.
    hwrtool::ArgSpec spec;
    spec.valued = {"jieba", "words", "out", "wwlib", "top", "max-bigrams", "weight"};
    spec.maxPositional = 0;
    hwrtool::ArgSpec files = spec;
    files.maxPositional = SIZE_MAX;
    const std::vector<hwrtool::Subcommand> commands = {
        {"chinese", spec, Chinese},
        {"english", spec, English},
        {"nowords", spec, NoWords},
        {"check", files, [](hwrtool::Args &a) { return Check(a.Positional()); }},
    };
    try {
        return hwrtool::RunSubcommand("fwdict", kUsage, argc, argv, commands);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "fwdict: %s\n", e.what());
        return 1;
    }
}
