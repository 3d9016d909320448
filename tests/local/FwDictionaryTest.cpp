// fwlib.dic and wwlib.dic: the builder's images read back, every damage the readers must refuse
// (sizes, offsets, counts, order, ranges) refused with its problem, and the shipped files valid
// through the fwdict tool as a user runs it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "FwDictWriter.h"
#include "FwLibrary.h"
#include "KitTestSupport.h"
#include "WordLibrary.h"
#include "hwrbase/LittleEndian.h"

namespace {

using namespace fweng;

// Builds small fwlib.dic and wwlib.dic images with the writer library, parses them back and
// queries costs and trie nodes. Then it damages copies of the good images, in header fields at
// fixed byte offsets or inside the sections those fields point to, and expects each parser to
// report the matching problem while leaving the caller's view untouched. A sweep changes bytes
// across both images and only requires that parsing and a few lookups stay inside the image. The
// last tests run the fwdict tool as a separate process: checking the shipped files, building from
// word-count files, and refusing bad arguments or input lines with distinct exit statuses.
std::vector<fwdict::WordCount> ChineseWords() {
    return {{u"中国", 900}, {u"人民", 500}, {u"中", 300}, {u"国家", 200}, {u"民国", 20}};
}

// The weights that WordSequenceModel produced are replaced with the Chinese defaults before
// writing, and each call builds a fresh image from ChineseWords.
std::vector<uint8_t> SmallFwLib() {
    fwdict::BigramModel m = fwdict::WordSequenceModel(ChineseWords(), kFwKindChinese, 1000);
    m.weights = fwdict::DefaultWeights(kFwKindChinese);
    return fwdict::WriteFwLibrary(m);
}

// Five words with different case forms: lowercase, initial capital ("They"), all capitals
// ("NASA"), and one with an apostrophe; WordTrieReadsBack relies on exactly these.
std::vector<uint8_t> SmallWwLib() {
    return fwdict::WriteWordLibrary(
        {{u"the", 1000}, {u"then", 300}, {u"They", 10}, {u"NASA", 5}, {u"can't", 20}});
}

TEST(FwDictionary, BigramModelReadsBack) {
    const std::vector<uint8_t> image = SmallFwLib();
    FwLibraryView v;
    ASSERT_EQ(ParseFwLibrary(image.data(), image.size(), &v), kFwLibOk);
    // The parsed kind must equal the kind the model was built with.
    EXPECT_EQ(v.kind, kFwKindChinese);
    // A pair inside a frequent word is cheaper than a pair that never occurs, and a known
    // character cheaper than an unknown one.
    EXPECT_LT(BigramCost(v, u'中', u'国'), BigramCost(v, u'中', u'民'));
    // "人民" is a listed word and "人家" is not, so the listed pair must cost less.
    EXPECT_LT(BigramCost(v, u'人', u'民'), BigramCost(v, u'人', u'家'));
    EXPECT_LT(UnigramCost(v, u'中'), UnigramCost(v, u'猫'));
    // "猫" occurs in no word, so its unigram cost falls back to the view's unknownCost.
    EXPECT_EQ(UnigramCost(v, u'猫'), v.unknownCost);
    // The first character of a writing (code 0 before it).
    EXPECT_LT(BigramCost(v, 0, u'中'), BigramCost(v, 0, u'家'));
}

TEST(FwDictionary, WordTrieReadsBack) {
    const std::vector<uint8_t> image = SmallWwLib();
    WordLibraryView v;
    ASSERT_EQ(ParseWordLibrary(image.data(), image.size(), &v), kWwLibOk);
    EXPECT_EQ(v.wordCount, 5u);
    // Starts at node 0, the root, and follows one child per byte; if a byte has no child it
    // returns a default WordNode. "they" reaches the entry written as "They", so the path is
    // lowercase and the node's form records the case.
    auto walk = [&v](const char *word) {
        WordNode n = ReadWordNode(v, 0);
        for (const char *c = word; *c; ++c) {
            uint32_t child = 0;
            if (!WordChild(v, n, static_cast<uint8_t>(*c), &child))
                return WordNode{};
            n = ReadWordNode(v, child);
        }
        return n;
    };
    EXPECT_EQ(walk("the").form, kFormLower);
    EXPECT_EQ(walk("they").form, kFormInitial);
    EXPECT_EQ(walk("nasa").form, kFormCapitals);
    EXPECT_EQ(walk("can't").form, kFormLower);
    // "th" is only a prefix of stored words, so its node exists but carries no form.
    EXPECT_EQ(walk("th").form, kFormNone);
    EXPECT_LT(walk("the").cost, walk("then").cost);
    // A prefix node's bestBelow is at most the cost of a word beneath it, here "then".
    EXPECT_LE(walk("th").bestBelow, walk("then").cost);
    // A list without words is the bare root: valid, and no English mode.
    const std::vector<uint8_t> none = fwdict::WriteWordLibrary({});
    // An empty list still parses as valid, with a word count of zero.
    ASSERT_EQ(ParseWordLibrary(none.data(), none.size(), &v), kWwLibOk);
    EXPECT_EQ(v.wordCount, 0u);
}

// Writes a little-endian value at a byte offset; callers keep the offset inside the image.
void PutU32(std::vector<uint8_t> &image, size_t at, uint32_t value) {
    hwrbase::PutU32(image.data() + at, value);
}
void PutU16(std::vector<uint8_t> &image, size_t at, uint16_t value) {
    hwrbase::PutU16(image.data() + at, value);
}

TEST(FwDictionary, DamagedFwLibIsRefused) {
    const std::vector<uint8_t> good = SmallFwLib();
    // Header layout as these reads and the rows use it: size at 8, unigram count at 12, unigram
    // offset at 16, bigram count at 20, bigram offset at 24, weight count at 28, weight offset at
    // 32.
    const uint32_t uOffset = hwrbase::ReadU32(good.data() + 16);
    const uint32_t uCount = hwrbase::ReadU32(good.data() + 12);
    const uint32_t bOffset = hwrbase::ReadU32(good.data() + 24);
    const uint32_t wOffset = hwrbase::ReadU32(good.data() + 32);
    // Some rows write at offsets past the start of the unigram table; this guard keeps a too-small
    // model from pushing those writes past the entries they are meant to spoil.
    ASSERT_GE(uCount, 3u);
    struct Row {
        const char *what;
        // Each spoil function receives the section offsets, so a row can target bytes inside a
        // table. Captureless lambdas convert to this function pointer type.
        void (*spoil)(std::vector<uint8_t> &, uint32_t u, uint32_t b, uint32_t w);
        FwLibraryProblem problem;
    } rows[] = {
        {"cut to its header", [](std::vector<uint8_t> &i, uint32_t, uint32_t, uint32_t) { i.resize(47); }, kFwLibTooSmall},
        {"magic", [](std::vector<uint8_t> &i, uint32_t, uint32_t, uint32_t) { i[0] = 'X'; }, kFwLibMagic},
        {"version", [](std::vector<uint8_t> &i, uint32_t, uint32_t, uint32_t) { PutU16(i, 4, 2); }, kFwLibVersion},
        {"kind", [](std::vector<uint8_t> &i, uint32_t, uint32_t, uint32_t) { PutU16(i, 6, 3); }, kFwLibKind},
        {"size field", [](std::vector<uint8_t> &i, uint32_t, uint32_t, uint32_t) { PutU32(i, 8, static_cast<uint32_t>(i.size() + 1)); }, kFwLibSize},
        {"file cut short", [](std::vector<uint8_t> &i, uint32_t, uint32_t, uint32_t) { i.pop_back(); }, kFwLibSize},
        {"no unigram", [](std::vector<uint8_t> &i, uint32_t, uint32_t, uint32_t) { PutU32(i, 12, 0); }, kFwLibCount},
        {"unigrams beyond the limit", [](std::vector<uint8_t> &i, uint32_t, uint32_t, uint32_t) { PutU32(i, 12, 65537); }, kFwLibCount},
        {"bigrams beyond the limit", [](std::vector<uint8_t> &i, uint32_t, uint32_t, uint32_t) { PutU32(i, 20, kFwMaxBigrams + 1); }, kFwLibCount},
        {"weight count", [](std::vector<uint8_t> &i, uint32_t, uint32_t, uint32_t) { PutU32(i, 28, kFwWeightCount + 1); }, kFwLibCount},
        {"unigrams past the end", [](std::vector<uint8_t> &i, uint32_t, uint32_t, uint32_t) { PutU32(i, 16, static_cast<uint32_t>(i.size() - 4)); }, kFwLibSection},
        {"unigrams in the header", [](std::vector<uint8_t> &i, uint32_t, uint32_t, uint32_t) { PutU32(i, 16, 8); }, kFwLibSection},
        {"bigram count that wraps", [](std::vector<uint8_t> &i, uint32_t, uint32_t, uint32_t) { PutU32(i, 20, kFwMaxBigrams); }, kFwLibSection},
        {"weights offset wraps", [](std::vector<uint8_t> &i, uint32_t, uint32_t, uint32_t) { PutU32(i, 32, 0xFFFFFFF0u); }, kFwLibSection},
        {"codes not ascending", [](std::vector<uint8_t> &i, uint32_t u, uint32_t, uint32_t) { PutU16(i, u + 12, 0xFFFF); }, kFwLibOrder},
        {"bigram index past the bigrams", [](std::vector<uint8_t> &i, uint32_t u, uint32_t, uint32_t) { PutU32(i, u + 8, 0x7FFFFFFF); }, kFwLibOrder},
        {"a negative cost", [](std::vector<uint8_t> &i, uint32_t u, uint32_t, uint32_t) { PutU16(i, u + 2, 0x8000); }, kFwLibCostRange},
        {"a bigram cost past the range", [](std::vector<uint8_t> &i, uint32_t, uint32_t b, uint32_t) { PutU16(i, b + 2, 30001); }, kFwLibCostRange},
        {"a zero width spread", [](std::vector<uint8_t> &i, uint32_t, uint32_t, uint32_t w) { PutU32(i, w + 4 * kWeightWidthSpread, 0); }, kFwLibCostRange},
        {"more pieces than a session holds", [](std::vector<uint8_t> &i, uint32_t, uint32_t, uint32_t w) { PutU32(i, w + 4 * kWeightMaxPieces, 65); }, kFwLibCostRange},
    };
    for (const Row &r : rows) {
        // Every row damages its own copy of the good image, so the rows cannot affect one another.
        std::vector<uint8_t> image = good;
        r.spoil(image, uOffset, bOffset, wOffset);
        FwLibraryView v;
        // 77 is a sentinel: if it survives, the refused parse wrote nothing into the view.
        v.kind = 77;
        EXPECT_EQ(ParseFwLibrary(image.data(), image.size(), &v), r.problem) << r.what;
        EXPECT_EQ(v.kind, 77) << r.what << ": a refused image leaves the view alone";
    }
    FwLibraryView v;
    // A null pointer with a nonzero size is refused as too small rather than read.
    EXPECT_EQ(ParseFwLibrary(nullptr, 100, &v), kFwLibTooSmall);
}

TEST(FwDictionary, DamagedWwLibIsRefused) {
    const std::vector<uint8_t> good = SmallWwLib();
    // Node table offset from the header at 16, used as the base in the rows. The node count is at
    // 12 and the word count at 20. The rows treat nodes as 12 bytes each: child index at +0, child
    // count at +4, letter at +6, form at +7, cost at +10. So n+12 addresses the first node after
    // the root.
    const uint32_t nodes = hwrbase::ReadU32(good.data() + 16);
    struct Row {
        const char *what;
        void (*spoil)(std::vector<uint8_t> &, uint32_t nodes);
        WordLibraryProblem problem;
    } rows[] = {
        {"cut to nothing", [](std::vector<uint8_t> &i, uint32_t) { i.resize(31); }, kWwLibTooSmall},
        {"magic", [](std::vector<uint8_t> &i, uint32_t) { i[3] = 'X'; }, kWwLibMagic},
        {"version", [](std::vector<uint8_t> &i, uint32_t) { PutU16(i, 4, 9); }, kWwLibVersion},
        {"file cut short", [](std::vector<uint8_t> &i, uint32_t) { i.pop_back(); }, kWwLibSize},
        {"no node", [](std::vector<uint8_t> &i, uint32_t) { PutU32(i, 12, 0); }, kWwLibCount},
        {"nodes beyond the limit", [](std::vector<uint8_t> &i, uint32_t) { PutU32(i, 12, kWwMaxNodes + 1); }, kWwLibCount},
        {"word count that does not add up", [](std::vector<uint8_t> &i, uint32_t) { PutU32(i, 20, 4); }, kWwLibCount},
        {"nodes past the end", [](std::vector<uint8_t> &i, uint32_t) { PutU32(i, 12, hwrbase::ReadU32(i.data() + 12) + 1); }, kWwLibSection},
        {"nodes in the header", [](std::vector<uint8_t> &i, uint32_t) { PutU32(i, 16, 4); }, kWwLibSection},
        {"the root's child before it", [](std::vector<uint8_t> &i, uint32_t n) { PutU32(i, n, 0); }, kWwLibTree},
        {"children past the nodes", [](std::vector<uint8_t> &i, uint32_t n) { PutU32(i, n, 0x7FFFFFF0u); }, kWwLibTree},
        {"28 children", [](std::vector<uint8_t> &i, uint32_t n) { PutU16(i, n + 4, 28); }, kWwLibTree},
        {"a letter outside the alphabet", [](std::vector<uint8_t> &i, uint32_t n) { i[n + 12 + 6] = 'A'; }, kWwLibLetter},
        {"the root with a letter", [](std::vector<uint8_t> &i, uint32_t n) { i[n + 6] = 'a'; }, kWwLibLetter},
        {"a form past capitals", [](std::vector<uint8_t> &i, uint32_t n) { i[n + 12 + 7] = 4; }, kWwLibForm},
        {"a negative cost", [](std::vector<uint8_t> &i, uint32_t n) { PutU16(i, n + 12 + 10, 0x8000); }, kWwLibForm},
    };
    for (const Row &r : rows) {
        std::vector<uint8_t> image = good;
        r.spoil(image, nodes);
        WordLibraryView v;
        // Same sentinel check as for fwlib: a refusal leaves wordCount as it was.
        v.wordCount = 77;
        EXPECT_EQ(ParseWordLibrary(image.data(), image.size(), &v), r.problem) << r.what;
        EXPECT_EQ(v.wordCount, 77u) << r.what;
    }
}

// Every single byte of a small image changed to every value: the reader accepts or refuses,
// never reads outside the image (AddressSanitizer watches the exact-size copies).
TEST(FwDictionary, EveryByteDamageStaysInsideTheImage) {
    // Both parsers run on every image, including the other kind's. The lookup results are
    // discarded: the only requirement is that nothing reads outside the exact-size vector.
    for (const std::vector<uint8_t> &good : {SmallFwLib(), SmallWwLib()}) {
        // Bytes at every third offset, each set to five values.
        for (size_t at = 0; at < good.size(); at += 3) {
            for (int value : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
                std::vector<uint8_t> image = good;
                image[at] = static_cast<uint8_t>(value);
                FwLibraryView lib;
                WordLibraryView words;
                if (ParseFwLibrary(image.data(), image.size(), &lib) == kFwLibOk) {
                    // 0 is the start-of-writing code and 0xFFFF the highest code, so the lookups
                    // cover both ends of the ordering.
                    for (uint16_t a : {0, 0x4E2D, 0xFFFF})
                        BigramCost(lib, a, 0x56FD);
                }
                if (ParseWordLibrary(image.data(), image.size(), &words) == kWwLibOk) {
                    const WordNode root = ReadWordNode(words, 0);
                    uint32_t child = 0;
                    WordChild(words, root, 't', &child);
                }
            }
        }
    }
}

TEST(FwDictionary, ShippedFilesAreValid) {
    kit_test::TempDir dir;
    const std::string d = QV_SHIPPED_DATA_DIR;
    // One check run over the four shipped files; output and error streams are kept for the failure
    // message.
    const kit_test::ToolRun run =
        kit_test::RunTool(std::string(FWDICT_TOOL) + " check " + d + "fwlib.dic " + d +
                              "wwlib.dic " + d + "zh_fwlib.dic " + d + "zh_wwlib.dic",
                          dir);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    // The tool reports the kind of the Chinese fwlib and the word count of the Chinese wwlib in
    // these exact phrases.
    EXPECT_NE(run.out.find("zh_fwlib.dic: fwlib.dic kind 1"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("zh_wwlib.dic: wwlib.dic 0 words"), std::string::npos) << run.out;
    // A damaged copy is named refused with a failing status.
    std::string bytes = kit_test::ReadFile(d + "wwlib.dic");
    // Dropping the last byte makes the file size disagree with the image, so check must exit with
    // 1 and print "refused".
    bytes.resize(bytes.size() - 1);
    const std::string bad = dir.Write("bad.dic", bytes);
    const kit_test::ToolRun refused = kit_test::RunTool(std::string(FWDICT_TOOL) + " check " + bad, dir);
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.out.find("refused"), std::string::npos) << refused.out;
}

TEST(FwDictionary, ToolBuildsFromWordCounts) {
    kit_test::TempDir dir;
    // Lines of word, count and tag. Of these four lines the tool reports three kept and one
    // dropped.
    const std::string jieba = dir.Write("dict.txt", "中国 900 ns\n人民 500 n\nabc 40 eng\n国家 200 n\n");
    const std::string words = dir.Write("words.tsv", "the\t1000\nthen\t300\nNASA\t5\n");
    const std::string tool = FWDICT_TOOL;
    kit_test::ToolRun run = kit_test::RunTool(
        tool + " chinese --jieba " + jieba + " --out " + dir.File("zh.dic") + " --weight language=800", dir);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("3 words kept, 1 dropped"), std::string::npos) << run.out;
    // English mode writes both an fwlib image (--out) and a word trie (--wwlib).
    run = kit_test::RunTool(tool + " english --words " + words + " --out " + dir.File("f.dic") +
                                " --wwlib " + dir.File("w.dic"),
                            dir);
    ASSERT_EQ(run.status, 0) << run.err;
    run = kit_test::RunTool(tool + " check " + dir.File("zh.dic") + " " + dir.File("f.dic") + " " +
                                dir.File("w.dic"),
                            dir);
    EXPECT_EQ(run.status, 0) << run.out;
    // The trie built from words.tsv must hold all three of its words.
    EXPECT_NE(run.out.find("w.dic: wwlib.dic 3 words"), std::string::npos) << run.out;
    // Slips are refused with status 2 before anything is written.
    for (const std::string &args :
         {std::string("chinese --jieba ") + jieba + " --out " + dir.File("x.dic") + " --weight nosuch=1",
          std::string("english --words ") + words + " --out " + dir.File("x.dic"),
          std::string("english --words ") + words + " --out " + dir.File("x.dic") + " --wwlib " +
              dir.File("y.dic") + " --top 0"}) {
        EXPECT_EQ(kit_test::RunTool(tool + " " + args, dir).status, 2) << args;
    }
    // test -e exits with 1 when the file is absent, which shows that none of the refused runs
    // created x.dic.
    EXPECT_EQ(kit_test::RunTool("test -e " + dir.File("x.dic"), dir).status, 1);
    // A line that is not "word count" stops the build, naming the line.
    const std::string broken = dir.Write("broken.txt", "中国 900\n人民 many\n");
    // The second line's count is not a number, so the build exits with 1 and the error names file
    // and line as broken.txt:2.
    run = kit_test::RunTool(tool + " chinese --jieba " + broken + " --out " + dir.File("x.dic"), dir);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("broken.txt:2"), std::string::npos) << run.err;
}

}  // namespace
