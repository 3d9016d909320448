/*
 * Makes synthetic handwriting samples. FaceLibrary resolves face names to StrokeFace objects,
 * loading each lazily from the .jhf, outline, SVG or handfonts.txt sources and caching it.
 * ParseFaceMix turns a "name:weight,..." list into weighted face choices. SampleMaker derives
 * every sample from seed_ and its index alone by seeding a generator from the two: DrawWriter
 * picks the style, the rarer traits and a Hand, and Build or MakePage compose text with
 * TextComposer into pen paths.
 */
#include "inksynth/SampleMaker.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "inksynth/Hand.h"
#include "inksynth/OutlineFace.h"
#include "inksynth/SvgFace.h"
#include "inksynth/TextComposer.h"

namespace inksynth {

namespace {

// One built-in face: the name it is selected by, its file relative to the source's folder, whether
// its letters are joined (applied only to the .jhf faces), and whether it serves capitals only
// (applied only to outline faces).
struct FaceSource {
    const char *name;
    const char *file;
    bool joined;
    bool capitalsOnly = false;
};

// Faces in the .jhf text format, read from hersheyDir_.
constexpr FaceSource kHersheyFaces[] = {
    {"futural", "futural.jhf", false},
    {"scripts", "scripts.jhf", false},
    {"cursive", "cursive.jhf", true},
};

// Handwriting outline fonts of Debian's font packages, under the fonts folder. Faces whose
// lower case are small capitals serve capitals only; outlined letters or hairlines that break
// when thinned (femkeklaver, Ecolier, some of the BecauseWe faces) are left out: their centre
// lines would teach wrong shapes. So are TypoScript (no usable metrics) and Leckerli One (too
// bold: its thinned bowls come out as other letters).
constexpr FaceSource kOutlineFaces[] = {
    {"dkg", "truetype/fifthhorseman/dkg.ttf", false},  // fonts-dkg-handwriting
    {"dkg-italic", "truetype/fifthhorseman/dkgIt.ttf", false},
    {"rufscript", "truetype/rufscript/Rufscript010.ttf", false},        // fonts-rufscript
    {"comicneue", "opentype/comic-neue/ComicNeue-Regular.otf", false},  // fonts-comic-neue
    {"comicneue-italic", "opentype/comic-neue/ComicNeue-Italic.otf", false},
    {"breip", "truetype/breip/Breip.ttf", false},          // fonts-breip
    {"delphine", "truetype/sjfonts/Delphine.ttf", false},  // fonts-sjfonts
    {"stevehand", "truetype/sjfonts/SteveHand.ttf", false},
    {"dancingscript", "opentype/dancingscript/DancingScript-Regular.otf",
     false},                                                                 // fonts-dancingscript
    {"kristi", "truetype/kristi/Kristi.ttf", false},                         // fonts-kristi
    {"klee", "truetype/klee/KleeOne-Regular.ttf", false},                    // fonts-klee
    {"kaushan", "opentype/kaushanscript/KaushanScript-Regular.otf", false},  // fonts-kaushanscript
    {"yusei", "truetype/yusei-magic/YuseiMagic-Regular.ttf", false},         // fonts-yusei-magic
    {"havana", "opentype/havana/Havana-Regular.otf", false},                 // fonts-havana
    {"kiloji", "truetype/kiloji/kiloji.ttf", false},                         // fonts-kiloji
    {"chancery", "opentype/urw-base35/Z003-MediumItalic.otf", false},        // fonts-urw-base35
    {"seto", "truetype/seto/setofont.ttf", false},                           // fonts-seto
    {"lobster", "opentype/lobster/lobster.otf", false},                      // fonts-lobster
    {"tomson", "truetype/tomsontalks/TomsonTalks.ttf", false, true},         // fonts-tomsontalks
    {"humorsans", "truetype/humor-sans/Humor-Sans.ttf", false, true},        // fonts-humor-sans
    {"bwlearn", "opentype/bwht/BecauseWeLearn-Regular.otf", false, true},    // fonts-bwht
    {"bwmentor", "opentype/bwht/BecauseWeMentor-Regular.otf", false, true},
};

// Single-line SVG fonts of Debian's inkscape (OFL), drawn from handwriting and lettering: the
// pen paths themselves, no thinning.
constexpr FaceSource kSvgFaces[] = {
    {"ems-tech", "EMSTech.svg", false},
    {"ems-allure", "EMSAllure.svg", false},
    {"ems-felix", "EMSFelix.svg", false},
    {"ems-elfin", "EMSElfin.svg", false},
    {"ems-nixish", "EMSNixish.svg", false},
    {"ems-nixish-italic", "EMSNixishItalic.svg", false},
    {"ems-osmotron", "EMSOsmotron.svg", false},
    {"ems-readability", "EMSReadability.svg", false},
    {"ems-readability-italic", "EMSReadabilityItalic.svg", false},
};

// Rendering size of outline glyphs: fine enough for the thinning to keep thin strokes whole.
constexpr int kOutlinePixels = 72;

// SplitMix64 step: spreads (seed, index) over the generator's whole state space.
uint64_t Mix(uint64_t x) {
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

}  // namespace

// Reads handfonts.txt from handFontsDir_ on every call. Text after '#' is dropped, blank lines are
// skipped, the first word names a font, and a second word "capitals" marks it capitals-only. A
// missing file yields no fonts.
std::vector<FaceLibrary::HandFont> FaceLibrary::HandFonts() const {
    std::vector<HandFont> fonts;
    std::ifstream in(handFontsDir_ + "/handfonts.txt");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line.substr(0, line.find('#')));
        std::string name, flag;
        if (words >> name)
            fonts.push_back({name, words >> flag && flag == "capitals"});
    }
    return fonts;
}

// Built-in names come first in table order, then the hand fonts; duplicates are not removed, and
// Get resolves a duplicated name to the first source that has it.
std::vector<std::string> FaceLibrary::KnownNames() const {
    std::vector<std::string> names;
    for (const FaceSource &f : kHersheyFaces)
        names.push_back(f.name);
    for (const FaceSource &f : kOutlineFaces)
        names.push_back(f.name);
    for (const FaceSource &f : kSvgFaces)
        names.push_back(f.name);
    for (const HandFont &f : HandFonts())
        names.push_back(f.name);
    return names;
}

// Outline faces are rendered at kOutlinePixels; a failed load reaches Keep as an empty optional
// and comes back as nullptr.
const StrokeFace *FaceLibrary::LoadOutline(const std::string &name, const std::string &path,
                                           bool capitalsOnly, std::string *error) {
    auto face = LoadOutlineFace(path, kOutlinePixels, error);
    if (face)
        face->capitalsOnly = capitalsOnly;
    return Keep(std::move(face), name);
}

// Takes ownership of a loaded face and renames it to the requested name. It is stored behind a
// unique_ptr, so the returned pointer stays valid while the face stays in faces_, even as more
// faces are added.
const StrokeFace *FaceLibrary::Keep(std::optional<StrokeFace> face, const std::string &name) {
    if (!face)
        return nullptr;
    face->name = name;
    faces_.push_back(std::make_unique<StrokeFace>(std::move(*face)));
    return faces_.back().get();
}

// Cached faces are searched first, so a name that loads is loaded once; failed loads are not
// stored and are tried again on the next request.
const StrokeFace *FaceLibrary::Get(const std::string &name, std::string *error) {
    for (const auto &f : faces_)
        if (f->name == name)
            return f.get();
    for (const FaceSource &src : kHersheyFaces) {
        if (name != src.name)
            continue;
        auto face = LoadHersheyFace(hersheyDir_ + "/" + src.file, error);
        if (face)
            face->joined = src.joined;
        return Keep(std::move(face), name);
    }
    for (const FaceSource &src : kOutlineFaces)
        if (name == src.name)
            return LoadOutline(name, fontsDir_ + "/" + src.file, src.capitalsOnly, error);
    for (const FaceSource &src : kSvgFaces)
        if (name == src.name)
            return Keep(LoadSvgFace(svgFontsDir_ + "/" + src.file, error), name);
    for (const HandFont &f : HandFonts())
        if (name == f.name)
            return LoadOutline(name, handFontsDir_ + "/" + name + ".woff", f.capitalsOnly, error);
    if (error)
        *error = "unknown face '" + name +
                 "' (faces of the npm registry come with "
                 "tools/inksynth/fetch-handfonts.sh " +
                 handFontsDir_ + ")";
    return nullptr;
}

// Items are comma-separated and empty ones are skipped; "name" weighs 1 and "name:2.5" weighs 2.5.
// A weight must parse completely as a finite number above 0, so "a:0", "a:-1", "a:2x" and "a:" are
// rejected. The first bad item ends the parse, with out holding the items before it. error must
// not be null here.
bool ParseFaceMix(const std::string &list, FaceLibrary &library,
                  std::vector<SampleMaker::FaceChoice> *out, std::string *error) {
    out->clear();
    std::stringstream items(list);
    std::string item;
    while (std::getline(items, item, ',')) {
        if (item.empty())
            continue;
        const size_t colon = item.find(':');
        float weight = 1;
        if (colon != std::string::npos) {
            const std::string text = item.substr(colon + 1);
            char *end = nullptr;
            weight = std::strtof(text.c_str(), &end);
            if (text.empty() || *end != '\0' || !std::isfinite(weight) || !(weight > 0)) {
                *error = "face weight '" + text + "' in '" + item + "' is not a number above 0";
                return false;
            }
        }
        // With no colon, npos makes substr take the whole item as the name.
        const StrokeFace *face = library.Get(item.substr(0, colon), error);
        if (!face)
            return false;
        out->push_back({face, weight});
    }
    // An empty list, or one of only commas, yields no faces and fails.
    if (out->empty()) {
        *error = "no faces in '" + list + "'";
        return false;
    }
    return true;
}

// Draws from rng in a fixed order (style, then the hand) and the sample's later draws follow on
// from it, so any draw added here changes the rest of that sample for the same seed and index.
Hand SampleMaker::DrawWriter(uint64_t index, Random &rng, Sample *s) const {
    s->style = WriterStyle::Draw(rng);
    // The rarer traits, each drawn from a stream of its own (the seed, a tag, the index) so that
    // turning one on leaves every other writer of the set as it was.
    struct Trait {
        float SampleMaker::*chance;
        uint64_t stream;
        void (WriterStyle::*apply)(Random &);
    };
    // Each entry pairs a chance member of SampleMaker with the style method it triggers; a chance
    // of 0 or less skips the trait without drawing anything.
    static const Trait kTraits[] = {
        {&SampleMaker::longLoops_, 0x6c6f6f7073ULL, &WriterStyle::LengthenLoops},
        {&SampleMaker::roughShapes_, 0x726f756768ULL, &WriterStyle::RoughenShapes},
        {&SampleMaker::hurried_, 0x6875727279ULL, &WriterStyle::Hurry},
        {&SampleMaker::coarseDigitiser_, 0x67726964ULL, &WriterStyle::UseCoarseDigitiser},
    };
    for (const Trait &trait : kTraits) {
        const float chance = this->*trait.chance;
        if (chance <= 0)
            continue;
        // Built from seed_, the trait's tag and index, never from rng, so whether a trait fires
        // leaves the sample's main sequence untouched; the same r then feeds the trait's own
        // choices.
        Random r(Mix(Mix(seed_ ^ trait.stream) ^ index));
        if (r.Chance(chance))
            (s->style.*trait.apply)(r);
    }
    // Every configured face becomes a weighted source for Hand::Draw, which also gets fallback_.
    std::vector<Hand::Source> sources;
    for (const FaceChoice &f : faces_)
        sources.push_back({f.face, f.weight});
    Hand hand = Hand::Draw(sources, fallback_, s->style, rng);
    s->face = hand.name();
    return hand;
}

// A given text replaces the drawn one, so no text draw is taken from rng; the composer therefore
// sees a different random stream than a drawn-text sample of the same index.
Sample SampleMaker::Build(uint64_t index, const std::string *text, const TextMix &mix) const {
    // Mixing the index into an already mixed seed gives each index its own reproducible generator,
    // so samples can be made in any order.
    Random rng(Mix(Mix(seed_) ^ index));
    Sample s;
    const Hand hand = DrawWriter(index, rng, &s);
    s.text = text ? *text : texts_.Text(rng, mix);
    s.ink = TextComposer(hand).Write(s.text, s.style, rng);
    return s;
}

// Writes up to fill.lines lines in one writer's hand. Each line grows text by text until it gets
// wider than fill.width (when that is positive) or until the whole page's raw stroke data would
// pass fill.maxBytes. The page stops at the first line where not even one text fits.
Sample SampleMaker::MakePage(uint64_t index, const PageFill &fill) const {
    Random rng(Mix(Mix(seed_) ^ index));
    Sample s;
    const Hand hand = DrawWriter(index, rng, &s);
    // Applied after DrawWriter, so only the pen step departs from the drawn style.
    if (fill.penStep > 0)
        s.style.penStep = fill.penStep;
    const TextComposer composer(hand);
    float top = 0;
    for (int line = 0; line < fill.lines; ++line) {
        // Each try writes the whole line again, from the line's own seed, with one more text,
        // until it no longer fits; the last one that fitted stays.
        const uint64_t lineSeed = rng.Next();
        std::string text;
        PenPaths written;
        for (;;) {
            const std::string more = texts_.Text(rng, mix_);
            const std::string longer = text.empty() ? more : text + " " + more;
            Random pen(lineSeed);
            PenPaths ink = composer.Write(longer, s.style, pen);
            // Width is checked on the line alone; the size check below needs the whole page.
            if (fill.width > 0 && BoundsOf(ink).Width() > fill.width)
                break;
            // A trial page: the lines kept so far plus this try shifted down to top, so the byte
            // limit covers everything written.
            PenPaths page = s.ink;
            for (Stroke &st : ink.strokes) {
                for (Point &p : st)
                    p.y += top;
                page.strokes.push_back(st);
            }
            // ToRawStrokes yields int16 values of two bytes each, hence the doubling before
            // comparing with fill.maxBytes.
            if (ToRawStrokes(page).size() * 2 > fill.maxBytes)
                break;
            text = longer;
            written = std::move(ink);
        }
        // Nothing fitted on this line, so the page ends here.
        if (text.empty())
            break;
        for (Stroke &st : written.strokes) {
            for (Point &p : st)
                p.y += top;
            s.ink.strokes.push_back(std::move(st));
        }
        s.text += (s.text.empty() ? "" : " ") + text;
        // The next line starts fill.linePitch x-heights lower; linePitch 3 with xHeight 20 gives
        // 60 units.
        top += fill.linePitch * s.style.xHeight;
    }
    return s;
}

// Make uses the maker's own text mix, the overload below a caller's mix, and MakeWithText a fixed
// text; all three go through Build with the same per-index seeding.
Sample SampleMaker::Make(uint64_t index) const {
    return Build(index, nullptr, mix_);
}

Sample SampleMaker::Make(uint64_t index, const TextMix &mix) const {
    return Build(index, nullptr, mix);
}

Sample SampleMaker::MakeWithText(uint64_t index, const std::string &text) const {
    return Build(index, &text, mix_);
}

}  // namespace inksynth
