// Ink files: InkML documents (with their transcription) and raw stroke data in both forms.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "hwrtool/Ink.h"
#include "hwrtool/InkML.h"

// Runs three checks on the same bytes, and each runs whatever the one before found: InkML parsing
// with a round trip through stroke data, a whole-form read of the raw values that must write back
// unchanged, and a lenient read whose output must read again as a whole writing.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string text(reinterpret_cast<const char *>(data), size);
    hwrtool::Ink ink;
    std::string error, truth;
    if (hwrtool::ParseInkML(text, ink, error, &truth)) {
        for (const auto &stroke : ink.strokes) {
            for (const auto &p : stroke) {
                // InkML points must lie in 0..32767 on both axes, the non-negative range of
                // int16_t that stroke data holds.
                if (p.x < 0 || p.y < 0 || p.x > 32767 || p.y > 32767)
                    abort();
            }
        }
        // What InkML gives is a whole writing.
        std::vector<int16_t> strokes = hwrtool::ToStrokeData(ink);
        hwrtool::Ink back;
        if (!hwrtool::FromStrokeData(strokes.data(), strokes.size() / 2, back, error,
                                     hwrtool::StrokeForm::kWhole) ||
            back.strokes.size() != ink.strokes.size())
            abort();
    }
    const std::vector<int16_t> raw = hwrtool::FromRawBytes(text);
    // The pair count is raw.size() / 2, so an odd trailing value is never read; this read reuses
    // ink from the InkML check.
    if (hwrtool::FromStrokeData(raw.data(), raw.size() / 2, ink, error,
                                hwrtool::StrokeForm::kWhole)) {
        // A whole writing writes back to exactly the data it was read from.
        std::vector<int16_t> again = hwrtool::ToStrokeData(ink);
        // With 7 raw values only 3 pairs are read, so again must hold exactly 6 values equal to
        // the first 6 of raw.
        if (again.size() != (raw.size() / 2) * 2 ||
            !std::equal(again.begin(), again.end(), raw.begin()))
            abort();
    }
    hwrtool::Ink lenient;
    if (hwrtool::FromStrokeData(raw.data(), raw.size() / 2, lenient, error)) {
        std::vector<int16_t> again = hwrtool::ToStrokeData(lenient);
        hwrtool::Ink twice;
        // The lenient form may accept data the whole form refuses, yet what it writes back must
        // read as whole; a lenient result with no strokes is let through.
        if (!hwrtool::FromStrokeData(again.data(), again.size() / 2, twice, error,
                                     hwrtool::StrokeForm::kWhole) &&
            !lenient.strokes.empty())
            abort();
    }
    return 0;
}
