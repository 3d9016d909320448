// Makes labelled synthetic samples: for sample i of a seed, a writer, a face and a text, all
// drawn from a random source seeded by (seed, i) alone, so any sample can be made again on its
// own and a data set is the same whatever order or chunks it is made in.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "inksynth/Hand.h"
#include "inksynth/PenPaths.h"
#include "inksynth/StrokeFace.h"
#include "inksynth/TextSampler.h"
#include "inksynth/WriterStyle.h"

namespace inksynth {

// The faces the synthesiser knows, by name: Hershey faces ("futural" print, "scripts" script
// letters written one by one, "cursive" the same letters joined) found in `hersheyDir`,
// handwriting outline fonts of Debian's packages ("dkg", "rufscript", "comicneue", ...) under
// `fontsDir`, and the npm registry's handwriting faces that tools/inksynth/fetch-handfonts.sh
// put into `handFontsDir` (named in its handfonts.txt), and the single-line EMS faces of
// Debian's inkscape ("ems-tech", "ems-allure", ...: SVG fonts, true pen paths) in `svgFontsDir`.
// Each sample's writer forms letters mostly as one face does, some as others (see Hand).
class FaceLibrary {
  public:
    static constexpr const char *kHandFontsDir = "build/handfonts";
    static constexpr const char *kSvgFontsDir = "/usr/share/inkscape/extensions/svg_fonts";
    explicit FaceLibrary(std::string hersheyDir, std::string handFontsDir = kHandFontsDir,
                         std::string fontsDir = "/usr/share/fonts",
                         std::string svgFontsDir = kSvgFontsDir)
        : hersheyDir_(std::move(hersheyDir)),
          handFontsDir_(std::move(handFontsDir)),
          fontsDir_(std::move(fontsDir)),
          svgFontsDir_(std::move(svgFontsDir)) {}
    // Loads (once) and returns the face; null with `error` set when it cannot be had.
    const StrokeFace *Get(const std::string &name, std::string *error);
    // The built-in names, then those of handFontsDir's list (none when it has no list).
    std::vector<std::string> KnownNames() const;

  private:
    struct HandFont {
        std::string name;
        bool capitalsOnly;
    };
    // handfonts.txt of handFontsDir: "NAME [capitals]" lines, '#' comments.
    std::vector<HandFont> HandFonts() const;
    const StrokeFace *LoadOutline(const std::string &name, const std::string &path,
                                  bool capitalsOnly, std::string *error);
    // A face that loaded, kept under `name` for the library's life; nullptr for one that did not.
    const StrokeFace *Keep(std::optional<StrokeFace> face, const std::string &name);
    std::string hersheyDir_, handFontsDir_, fontsDir_, svgFontsDir_;
    std::vector<std::unique_ptr<StrokeFace>> faces_;
};

struct Sample {
    PenPaths ink;
    std::string text;
    std::string face;
    WriterStyle style;
};

// A page as full as a call may hold: lines of text, one under the other, each as long as the
// page is wide, until the raw stroke data would pass a byte limit (the kit takes 65,536 bytes a
// call). What the largest real writing looks like to a recogniser.
struct PageFill {
    int lines = 1;            // lines at most, written from the top
    float width = 0;          // longest line in tablet pixels; 0 = as long as the bytes allow
    float penStep = 0;        // the writer's pen travel between samples; 0 = the writer's own
    float linePitch = 3.2f;   // from one baseline to the next, in x-heights (ruled paper)
    size_t maxBytes = 65536;  // of the whole page's raw stroke data
};

class SampleMaker {
  public:
    struct FaceChoice {
        const StrokeFace *face;
        float weight;
    };
    // `fallback` writes the characters a face lacks; every pointer must outlive the maker.
    SampleMaker(std::vector<FaceChoice> faces, const StrokeFace *fallback, const TextSampler &texts,
                TextMix mix, uint64_t seed)
        : faces_(std::move(faces)), fallback_(fallback), texts_(texts), mix_(mix), seed_(seed) {}

    Sample Make(uint64_t index) const;
    // The same writer, with a text drawn from another mix (a curriculum changes it over time).
    Sample Make(uint64_t index, const TextMix &mix) const;
    // The same writer and face as Make(index) would use, writing a given text.
    Sample MakeWithText(uint64_t index, const std::string &text) const;
    // The same writer and face as Make(index) would use (at `fill.penStep` when it is set),
    // filling a page with texts of the mix; the text has the lines joined by spaces. Empty when
    // not even one text fits.
    Sample MakePage(uint64_t index, const PageFill &fill) const;
    // Chance that a sample's writer has long loops (WriterStyle::LengthenLoops). The choice has
    // a random source of its own: at 0 every sample is exactly what it was without it.
    void SetLongLoops(float chance) { longLoops_ = chance; }
    // Chance that a sample's writer has rough letter shapes (WriterStyle::RoughenShapes), with
    // a random source of its own as for long loops.
    void SetRoughShapes(float chance) { roughShapes_ = chance; }
    // Chance that a sample's writer is hurried (WriterStyle::Hurry: pen speed, hooks), and that
    // the writing comes from a coarse digitiser (WriterStyle::UseCoarseDigitiser: staircase
    // steps); each with a random source of its own as for long loops.
    void SetHurried(float chance) { hurried_ = chance; }
    void SetCoarseDigitiser(float chance) { coarseDigitiser_ = chance; }

  private:
    // Sample index's writer and hand, drawn from `rng` in the order every sample draws them.
    Hand DrawWriter(uint64_t index, Random &rng, Sample *s) const;
    Sample Build(uint64_t index, const std::string *text, const TextMix &mix) const;
    std::vector<FaceChoice> faces_;
    const StrokeFace *fallback_;
    const TextSampler &texts_;
    TextMix mix_;
    uint64_t seed_;
    float longLoops_ = 0;
    float roughShapes_ = 0;
    float hurried_ = 0;
    float coarseDigitiser_ = 0;
};

// The faces of a "NAME[:WEIGHT],..." list, as the tools take it (weight 1 when absent; empty
// items are skipped), loaded from `library`; false with `error` set for a face that cannot be
// had, a weight that is not a number above 0, or a list without any face.
bool ParseFaceMix(const std::string &list, FaceLibrary &library,
                  std::vector<SampleMaker::FaceChoice> *out, std::string *error);

}  // namespace inksynth
