// Pen ink as the kit's tools read and write it: strokes of whole-number points, and the kit's
// stroke data (16-bit x, y pairs: a stroke's points, then (HWR_MARK_X, HWR_STROKE_END_Y); the
// writing closed by (HWR_MARK_X, HWR_WRITING_END_Y) — see vra_hwr.h) in both directions. The
// synthesiser's float pen paths (inksynth/PenPaths.h) are another thing and convert to this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hwrtool {

struct InkPoint {
    int x;
    int y;
};
using InkStroke = std::vector<InkPoint>;

struct Ink {
    std::vector<InkStroke> strokes;
    size_t PointCount() const;
};

// Stroke data for vra_hwr_recog: each non-empty stroke's points and its stroke-end marker, then
// the writing-end marker; nothing at all for ink without points. Points must already lie in
// 0..32767.
std::vector<int16_t> ToStrokeData(const Ink &ink);

// How much of the form a reader of stroke data insists on. Always refused: a negative point
// other than the two markers, and anything after the writing-end marker.
enum class StrokeForm {
    // Ink as people hand it over: a missing last stroke end or writing end is supplied, empty
    // strokes (two stroke ends in a row) are passed over.
    kLenient,
    // A whole writing as vra_hwr_recog takes it: every stroke closed by its marker, the last by
    // the writing end too, no empty stroke, at least one stroke.
    kWhole,
};

// Reads `pointCount` points of stroke data into strokes. False with a message naming the point.
bool FromStrokeData(const int16_t *data, size_t pointCount, Ink &ink, std::string &error,
                    StrokeForm form = StrokeForm::kLenient);

// Raw stroke bytes: the values as little-endian 16-bit integers, and back (a last odd byte is
// padded with zero).
std::string ToRawBytes(const std::vector<int16_t> &data);
std::vector<int16_t> FromRawBytes(std::string_view bytes);

}  // namespace hwrtool
