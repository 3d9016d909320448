// inkgen: writes reproducible synthetic handwriting data sets and renders samples to PNG (the
// commands and their options: kUsage).
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "hwrtool/Args.h"
#include "hwrtool/LabelSet.h"
#include "hwrtool/Subcommands.h"
#include "inksynth/InkPng.h"
#include "inksynth/SampleMaker.h"

using namespace inksynth;

namespace {

// Shown with every usage error (through UsageError) and handed to RunSubcommand. The options each
// command actually accepts come from the table in main, not from this text, so a new option has to
// be added to both.
const char kUsage[] =
    "usage:\n"
    "  inkgen generate --out DIR --count N --seed S [--first I] [--png K] [WRITERS]\n"
    "      writes DIR/NNNNNN.raw (the kit's raw stroke data) and DIR/labels.txt;\n"
    "      --first starts at sample I (to add to a set), --png K also renders the first K\n"
    "  inkgen show --seed S --png OUT.png [--index I] [--text TEXT] [WRITERS]\n"
    "      renders one sample of a seed (with another text if given)\n"
    "  inkgen sheet --seed S --count N --png OUT.png [--first I] [--text TEXT] [WRITERS]\n"
    "      renders samples I..I+N-1 one under the other (a look at many writers at once)\n"
    "  inkgen fill --out DIR --count N --seed S [--first I] [--lines K] [--width PX]\n"
    "              [--pen-step PX] [--bytes B] [WRITERS]\n"
    "      writes N pages as full as a call may hold: up to K lines (default 1) of texts, each\n"
    "      line at most PX wide (default: no limit), while the raw data stays within B bytes\n"
    "      (default 65536); --pen-step makes every writer sample at PX pixels of travel\n"
    "  inkgen render IN.raw OUT.png\n"
    "  inkgen faces [--hershey DIR] [--hand-fonts DIR]\n"
    "      lists every face that can be had\n"
    "WRITERS: [--faces NAME[:WEIGHT],...] [--words FILE] [--mix lines|words] [--hershey DIR]\n"
    "         [--hand-fonts DIR] [--long-loops P] [--rough-shapes P] [--hurried P]\n"
    "         [--coarse-digitiser P]\n"
    "  --words FILE      \"word<TAB>count\" lines to draw texts from (default: random letters)\n"
    "  --mix words       single dictionary words as written (default lines: words and lines)\n"
    "  --hershey DIR     the Hershey fonts (default /usr/share/hershey-fonts)\n"
    "  --hand-fonts DIR  the npm registry's faces (default build/handfonts)\n"
    "  --long-loops P    a writer has long ascenders and descenders with chance P\n"
    "  --rough-shapes P  a writer's letters depart far from the faces, chance P\n"
    "  --hurried P       a writer has a fast pen, with hooks where it lands and leaves, chance P\n"
    "  --coarse-digitiser P  the writing comes from a low-resolution tablet (staircase steps),\n"
    "                    chance P\n"
    "faces: futural (print), scripts (script letters one by one), cursive (joined); outline\n"
    "  fonts thinned to centre lines: dkg dkg-italic rufscript comicneue comicneue-italic\n"
    "  breip delphine stevehand dancingscript kristi klee kaushan yusei havana kiloji chancery\n"
    "  seto lobster; capitals only: tomson humorsans bwlearn bwmentor; single-line EMS faces\n"
    "  of inkscape: ems-tech ems-allure ems-felix ems-elfin ems-nixish ems-nixish-italic\n"
    "  ems-osmotron ems-readability ems-readability-italic; and those of\n"
    "  tools/inksynth/handfonts.txt once tools/inksynth/fetch-handfonts.sh DIR has fetched them\n";

// The options of each command; WRITERS are those that choose the writers and texts.
const std::vector<std::string> kFaceOptions = {"hershey", "hand-fonts"};
// The writer options are accepted by generate, show, sheet and fill, appended to their own lists
// in main with Plus. faces takes only kFaceOptions, and render takes no options.
const std::vector<std::string> kWriterOptions = {"faces",        "words",      "mix",
                                                 "hershey",      "hand-fonts", "long-loops",
                                                 "rough-shapes", "hurried",    "coarse-digitiser"};

// Takes `a` by value, so the concatenation is built in the copy and the caller's vectors stay
// unchanged.
std::vector<std::string> Plus(std::vector<std::string> a, const std::vector<std::string> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Refuses the command line with the usage text attached. ValueError below reports the reason the
// Args parser recorded, without the usage.
int UsageError(const std::string &message) {
    return hwrtool::RefuseCommandLine("inkgen", message, kUsage);
}

int ValueError(const hwrtool::Args &a) {
    return hwrtool::RefuseCommandLine("inkgen", a.error().Describe());
}

// "COMMAND needs --a and --b" when a required option is missing, else "".
std::string Missing(const hwrtool::Args &a, const char *command,
                    const std::vector<std::string> &required) {
    // The whole list is named even when only one option is absent. For {"out", "count", "seed"}
    // the loop builds "--out", then ", --count", then " and --seed", because i + 1 == size at the
    // last item. For two items it builds "--seed and --png".
    std::string list;
    bool missing = false;
    for (size_t i = 0; i < required.size(); ++i) {
        missing = missing || a.Get(required[i]).empty();
        list += (i == 0 ? "--" : i + 1 == required.size() ? " and --" : ", --") + required[i];
    }
    return missing ? std::string(command) + " needs " + list : "";
}

// Whole-number options, 0 when absent; false (error() says why) for one that does not read.
bool Counts(hwrtool::Args &a, std::initializer_list<std::pair<const char *, uint64_t *>> counts) {
    // Each option is read as a whole number in [0, UINT64_MAX], with 0 as the default. The loop
    // stops at the first option that does not read, so later outputs keep their initial values.
    for (const auto &[name, out] : counts)
        if (!a.Integer<uint64_t>(name, 0, 0, UINT64_MAX, out))
            return false;
    return true;
}

// Shared by every command. The constructor opens the face library from --hershey and --hand-fonts,
// Prepare fills the other fields, and Maker turns them into a SampleMaker. Maker dereferences
// `texts`, so it needs a Prepare that returned 0.
struct Setup {
    FaceLibrary faces;
    std::vector<SampleMaker::FaceChoice> choices;
    const StrokeFace *fallback = nullptr;
    std::optional<TextSampler> texts;
    TextMix mix;
    double longLoops = 0;
    double roughShapes = 0;
    double hurried = 0;
    double coarseDigitiser = 0;
    explicit Setup(const hwrtool::Args &a)
        : faces(a.Get("hershey", "/usr/share/hershey-fonts"),
                a.Get("hand-fonts", FaceLibrary::kHandFontsDir)) {}

    // The four probabilities, read as doubles by Prepare, are narrowed to float here. Everything
    // else the maker is given comes from Prepare's fields and the seed.
    SampleMaker Maker(uint64_t seed) const {
        SampleMaker maker(choices, fallback, *texts, mix, seed);
        maker.SetLongLoops(float(longLoops));
        maker.SetRoughShapes(float(roughShapes));
        maker.SetHurried(float(hurried));
        maker.SetCoarseDigitiser(float(coarseDigitiser));
        return maker;
    }
};

// The writers and texts of the WRITERS options. The status to end with on failure (2 for a
// value that does not read, 1 for a face or word list that cannot be had), else 0.
int Prepare(hwrtool::Args &a, Setup &s) {
    // `mix` receives the index of the --mix choice: 0 for lines (the default) and 1 for words.
    // Each probability option must lie in [0, 1] and defaults to 0.
    size_t mix = 0;
    if (!a.Real("long-loops", 0, 0, 1, &s.longLoops) ||
        !a.Real("rough-shapes", 0, 0, 1, &s.roughShapes) ||
        !a.Real("hurried", 0, 0, 1, &s.hurried) ||
        !a.Real("coarse-digitiser", 0, 0, 1, &s.coarseDigitiser) ||
        !a.Choice("mix", {"lines", "words"}, 0, &mix))
        return ValueError(a);
    std::string err;
    // Without --faces, the three faces futural, scripts and cursive are mixed with equal weight 1.
    if (!ParseFaceMix(a.Get("faces", "futural:1,scripts:1,cursive:1"), s.faces, &s.choices, &err)) {
        std::fprintf(stderr, "inkgen: %s\n", err.c_str());
        return 1;
    }
    // futural is loaded as the fallback whatever --faces names. If futural cannot be had, every
    // writing command stops, even when futural is not in the mix.
    s.fallback = s.faces.Get("futural", &err);
    if (!s.fallback) {
        std::fprintf(stderr, "inkgen: %s\n", err.c_str());
        return 1;
    }
    const std::string words = a.Get("words");
    // Without --words, the sampler holds the single word "a" with count 1. randomLetters is then
    // set to 1 further down.
    if (words.empty()) {
        // Without a word list the texts are random letter strings.
        s.texts = TextSampler::FromWords({"a"}, {1}, 0.5f);
    } else {
        s.texts = TextSampler::Load(words, &err);
        if (!s.texts) {
            std::fprintf(stderr, "inkgen: %s\n", err.c_str());
            return 1;
        }
    }
    // This runs before the check below, so with no word list randomLetters goes back to 1 even
    // under --mix words.
    if (mix == 1) {
        // Dictionary words alone, as written: what the word model is measured on.
        s.mix.singleWord = 1;
        s.mix.randomLetters = s.mix.punctuation = s.mix.number = s.mix.upperCase = 0;
    }
    if (words.empty())
        s.mix.randomLetters = 1;
    return 0;
}

// Writes samples first..first+count-1 of `make` to DIR/NNNNNN.raw and lists them in
// DIR/labels.txt, after the samples it lists already when `first` is past 0 (a set grown in
// steps); `wrote` sees each sample once its file is written, `total` gets the size of the list.
// The status to end with: 1 when a file cannot be read or written, else 0.
int WriteSet(const std::string &out, uint64_t first, uint64_t count,
             const std::function<Sample(uint64_t)> &make,
             const std::function<void(uint64_t, const std::string &, const Sample &)> &wrote,
             size_t *total = nullptr) {
    ::mkdir(out.c_str(), 0777);
    // The mkdir above also returns an error when DIR already exists, and its result is not used. A
    // directory that really cannot be made surfaces as the first raw file failing to write.
    const std::string labels = hwrtool::LabelFileOf(out);
    std::vector<hwrtool::LabelledItem> items;
    std::string err;
    // With first == 0 the list starts empty and any old labels.txt is replaced. Past 0, the
    // existing entries are read so the rewritten file keeps them. A read failure stops before any
    // sample is made.
    if (first > 0 && !hwrtool::ReadLabelFile(labels, items, err)) {
        std::fprintf(stderr, "inkgen: %s\n", err.c_str());
        return 1;
    }
    for (uint64_t i = first; i < first + count; ++i) {
        const Sample sample = make(i);
        char name[32];
        // Names are six digits, zero-padded: sample 42 becomes 000042.raw. Indices past 999999
        // take more digits.
        std::snprintf(name, sizeof name, "%06llu.raw", (unsigned long long)i);
        if (!WriteRawStrokeFile(out + "/" + name, sample.ink)) {
            std::fprintf(stderr, "inkgen: cannot write %s/%s\n", out.c_str(), name);
            return 1;
        }
        // The label file is written only once, after the loop. A write failure part way through
        // therefore leaves the raw files of this call unlisted.
        wrote(i, name, sample);
        items.push_back({name, sample.text});
    }
    if (!hwrtool::WriteLabelFile(labels, items, err)) {
        std::fprintf(stderr, "inkgen: %s\n", err.c_str());
        return 1;
    }
    // `total` counts every listed sample, earlier ones included. Growing a set of 100 with --first
    // 100 --count 50 reports 150.
    if (total)
        *total = items.size();
    return 0;
}

int Generate(hwrtool::Args &a) {
    if (std::string m = Missing(a, "generate", {"out", "count", "seed"}); !m.empty())
        return UsageError(m);
    const std::string out = a.Get("out");
    uint64_t count = 0, seed = 0, first = 0, png = 0;
    if (!Counts(a, {{"count", &count}, {"seed", &seed}, {"first", &first}, {"png", &png}}))
        return ValueError(a);
    Setup s(a);
    if (int status = Prepare(a, s))
        return status;
    const SampleMaker maker = s.Maker(seed);
    size_t total = 0;
    const int status = WriteSet(
        out, first, count, [&](uint64_t i) { return maker.Make(i); },
        [&](uint64_t i, const std::string &name, const Sample &sample) {
            // i - first counts from 0 within this call, so --png K renders the first K samples
            // written now, not samples 0..K-1 of the set. A PNG that fails is reported but leaves
            // the status at 0.
            if (i - first < png) {
                std::string err;
                if (!WriteInkPng(out + "/" + name.substr(0, 6) + ".png", sample.ink, PngOptions{},
                                 &err))
                    std::fprintf(stderr, "inkgen: %s\n", err.c_str());
            }
            // Progress is reported every 1000 samples of this call, on stderr.
            if ((i - first + 1) % 1000 == 0)
                std::fprintf(stderr, "inkgen: %llu of %llu\n", (unsigned long long)(i - first + 1),
                             (unsigned long long)count);
        },
        &total);
    if (status == 0)
        std::fprintf(stderr, "inkgen: %zu samples in %s\n", total, out.c_str());
    return status;
}

// Pages as full as a call may hold, one writer each: the largest writings a recogniser meets.
int Fill(hwrtool::Args &a) {
    if (std::string m = Missing(a, "fill", {"out", "count", "seed"}); !m.empty())
        return UsageError(m);
    const std::string out = a.Get("out");
    uint64_t count = 0, seed = 0, first = 0;
    int lines = 1;
    uint64_t bytes = 65536;
    double width = 0, penStep = 0;
    if (!Counts(a, {{"count", &count}, {"seed", &seed}, {"first", &first}}) ||
        !a.Integer<int>("lines", 1, 1, 100, &lines) ||
        !a.Integer<uint64_t>("bytes", 65536, 16, 1 << 24, &bytes) ||
        !a.Real("width", 0, 0, 32767, &width) || !a.Real("pen-step", 0, 0, 100, &penStep))
        return ValueError(a);
    Setup s(a);
    if (int status = Prepare(a, s))
        return status;
    // The page limits reach MakePage through this PageFill. Each page index in WriteSet's loop
    // gets its own MakePage call with the same limits.
    PageFill fill;
    fill.lines = lines;
    fill.width = static_cast<float>(width);
    fill.penStep = static_cast<float>(penStep);
    fill.maxBytes = static_cast<size_t>(bytes);
    const SampleMaker maker = s.Maker(seed);
    return WriteSet(
        out, first, count, [&](uint64_t i) { return maker.MakePage(i, fill); },
        [](uint64_t, const std::string &name, const Sample &sample) {
            const Box b = BoundsOf(sample.ink);
            // Prints one line per page on stdout: the file, the face, the character count, the raw
            // size, the ink box and the writer. The raw size is counted as twice the number of
            // elements ToRawStrokes returns.
            std::printf("%s\t%s\t%zu characters, %zu bytes, %.0f x %.0f\t%s\n", name.c_str(),
                        sample.face.c_str(), sample.text.size(),
                        ToRawStrokes(sample.ink).size() * 2, b.Width(), b.Height(),
                        sample.style.Describe().c_str());
        });
}

int Show(hwrtool::Args &a) {
    if (std::string m = Missing(a, "show", {"seed", "png"}); !m.empty())
        return UsageError(m);
    uint64_t seed = 0, index = 0;
    if (!Counts(a, {{"seed", &seed}, {"index", &index}}))
        return ValueError(a);
    Setup s(a);
    if (int status = Prepare(a, s))
        return status;
    const SampleMaker maker = s.Maker(seed);
    const std::string text = a.Get("text");
    // --text keeps the index but writes the given text through MakeWithText instead of the drawn
    // one.
    Sample sample = text.empty() ? maker.Make(index) : maker.MakeWithText(index, text);
    std::string err;
    PngOptions o;
    // Marks the sampled points on the image as well as the lines, so the pen's sampling can be
    // seen.
    o.markPoints = true;
    if (!WriteInkPng(a.Get("png"), sample.ink, o, &err)) {
        std::fprintf(stderr, "inkgen: %s\n", err.c_str());
        return 1;
    }
    std::printf("%s\t%s\t%s\n", sample.text.c_str(), sample.face.c_str(),
                sample.style.Describe().c_str());
    return 0;
}

int Sheet(hwrtool::Args &a) {
    if (std::string m = Missing(a, "sheet", {"seed", "count", "png"}); !m.empty())
        return UsageError(m);
    uint64_t seed = 0, count = 0, first = 0;
    if (!Counts(a, {{"seed", &seed}, {"count", &count}, {"first", &first}}))
        return ValueError(a);
    Setup s(a);
    if (int status = Prepare(a, s))
        return status;
    const SampleMaker maker = s.Maker(seed);
    const std::string text = a.Get("text");
    PenPaths sheet;
    float y = 0;
    for (uint64_t i = first; i < first + count; ++i) {
        Sample sample = text.empty() ? maker.Make(i) : maker.MakeWithText(i, text);
        // Each writing scaled to a common height so that small and large writers compare.
        Box b = BoundsOf(sample.ink);
        // Heights below 20 are scaled as if they were 20, which caps the enlargement at 3x. A box
        // 120 high gets k = 0.5 (60 tall), one 10 high gets k = 3 (30 tall), and a flat one keeps
        // k = 1.
        float k = b.Height() > 0 ? 60.0f / std::max(b.Height(), 20.0f) : 1.0f;
        for (Stroke &st : sample.ink.strokes) {
            for (Point &p : st)
                p = {(p.x - b.minX) * k, (p.y - b.minY) * k + y};
            sheet.strokes.push_back(std::move(st));
        }
        // Rows advance by the scaled height, never less than 20·k, plus a 16-pixel gap. Heights of
        // 10 and of 120 both advance 76, and a flat writing advances 36.
        y += std::max(b.Height(), 20.0f) * k + 16;
        std::printf("%llu\t%s\t%s\n", (unsigned long long)i, sample.text.c_str(),
                    sample.face.c_str());
    }
    std::string err;
    if (!WriteInkPng(a.Get("png"), sheet, PngOptions{}, &err)) {
        std::fprintf(stderr, "inkgen: %s\n", err.c_str());
        return 1;
    }
    return 0;
}

int Render(hwrtool::Args &a) {
    if (a.Positional().size() != 2)
        return UsageError("render needs IN.raw and OUT.png");
    PenPaths ink;
    std::string err;
    // Reading and writing share `err`. The || skips the PNG when the read fails, so the message
    // printed is the first failure's.
    if (!ReadRawStrokeFile(a.Positional()[0], ink, &err) ||
        !WriteInkPng(a.Positional()[1], ink, PngOptions{}, &err)) {
        std::fprintf(stderr, "inkgen: %s\n", err.c_str());
        return 1;
    }
    return 0;
}

// Every face by name, with whether it loads: a face of a missing package or an unfetched npm
// face says why.
int Faces(hwrtool::Args &a) {
    // Every known name is loaded in turn, so one run tries all faces. The status is 1 when any of
    // them fails to load.
    Setup s(a);
    int missing = 0;
    for (const std::string &name : s.faces.KnownNames()) {
        std::string err;
        const StrokeFace *f = s.faces.Get(name, &err);
        if (f)
            std::printf("%s%s\n", name.c_str(), f->capitalsOnly ? "\tcapitals" : "");
        else
            std::printf("%s\tmissing: %s\n", name.c_str(), err.c_str());
        missing += !f;
    }
    return missing ? 1 : 0;
}

}  // namespace

int main(int argc, char **argv) {
    // Each entry names a command, the options it accepts and its handler. The writing commands
    // accept the writer options on top of their own.
    const std::vector<hwrtool::Subcommand> commands = {
        {"generate",
         {Plus({"out", "count", "seed", "first", "png"}, kWriterOptions), {}, {}, 0},
         Generate},
        {"show", {Plus({"seed", "png", "index", "text"}, kWriterOptions), {}, {}, 0}, Show},
        {"sheet",
         {Plus({"seed", "count", "png", "first", "text"}, kWriterOptions), {}, {}, 0},
         Sheet},
        {"render", {{}, {}, {}, 2}, Render},
        {"fill",
         {Plus({"out", "count", "seed", "first", "lines", "width", "pen-step", "bytes"},
               kWriterOptions),
          {},
          {},
          0},
         Fill},
        {"faces", {kFaceOptions, {}, {}, 0}, Faces},
    };
    // The status RunSubcommand returns becomes the process's exit status.
    return hwrtool::RunSubcommand("inkgen", kUsage, argc, argv, commands);
}
