/*
 * Converts between Ink's stroke lists and the flat int16 stroke data used by the recogniser
 * interface. That data holds an x,y pair per point, a marker pair after each stroke and another
 * marker pair after the whole writing. ToRawBytes and FromRawBytes move that data to and from
 * bytes through hwrbase's little-endian helpers. FromStrokeData checks marker order strictly in
 * kWhole form and otherwise tolerates missing markers and empty strokes.
 */
#include "hwrtool/Ink.h"

#include "hwrbase/LittleEndian.h"
#include "vra_hwr.h"

namespace hwrtool {

size_t Ink::PointCount() const {
    size_t n = 0;
    for (const InkStroke &s : strokes)
        n += s.size();
    return n;
}

std::vector<int16_t> ToStrokeData(const Ink &ink) {
    std::vector<int16_t> out;
    // Two values per point, plus one marker pair per stroke, plus the final end pair.
    out.reserve(2 * (ink.PointCount() + ink.strokes.size() + 1));
    for (const InkStroke &stroke : ink.strokes) {
        // Empty strokes are skipped, so the output never holds a stroke-end marker with no points
        // before it.
        if (stroke.empty())
            continue;
        for (const InkPoint &p : stroke) {
            out.push_back(static_cast<int16_t>(p.x));
            out.push_back(static_cast<int16_t>(p.y));
        }
        out.push_back(HWR_MARK_X);
        out.push_back(HWR_STROKE_END_Y);
    }
    // Empty ink gives empty data, without an end-of-writing marker.
    if (!out.empty()) {
        out.push_back(HWR_MARK_X);
        out.push_back(HWR_WRITING_END_Y);
    }
    return out;
}

bool FromStrokeData(const int16_t *data, size_t pointCount, Ink &ink, std::string &error,
                    StrokeForm form) {
    const bool whole = form == StrokeForm::kWhole;
    auto fail = [&](const std::string &what, size_t i) {
        error = what + " at point " + std::to_string(i);
        return false;
    };
    ink.strokes.clear();
    InkStroke current;
    bool ended = false;
    for (size_t i = 0; i < pointCount; ++i) {
        const int16_t x = data[2 * i], y = data[2 * i + 1];
        // In both forms, anything after the end marker is rejected, even another marker.
        if (ended)
            return fail("data after the end of the writing", i);
        // The marker tests run before the point checks, so a marker pair is never stored as a
        // point.
        if (hwr_point_ends_writing(x, y)) {
            if (whole && !current.empty())
                return fail("the writing ends inside a stroke", i);
            if (whole && ink.strokes.empty())
                return fail("the writing ends before any stroke", i);
            ended = true;
        } else if (hwr_point_ends_stroke(x, y)) {
            if (whole && current.empty())
                return fail("empty stroke", i);
            // In the lenient form an empty stroke is silently dropped.
            if (!current.empty())
                ink.strokes.push_back(std::move(current));
            current.clear();
        } else if (x < 0 || y < 0) {
            return fail("invalid point (" + std::to_string(x) + "," + std::to_string(y) + ")", i);
        } else {
            current.push_back({x, y});
        }
    }
    // In the lenient form a missing end marker is accepted, and a last unterminated stroke is
    // still kept.
    if (whole && !ended) {
        error = "no end of the writing";
        return false;
    }
    if (!current.empty())
        ink.strokes.push_back(std::move(current));
    return true;
}

std::string ToRawBytes(const std::vector<int16_t> &data) {
    std::string out(data.size() * 2, '\0');
    for (size_t i = 0; i < data.size(); ++i)
        hwrbase::PutU16(reinterpret_cast<uint8_t *>(&out[2 * i]), static_cast<uint16_t>(data[i]));
    return out;
}

std::vector<int16_t> FromRawBytes(std::string_view bytes) {
    // An odd byte count adds one element, which holds the lone last byte as its value.
    std::vector<int16_t> out(bytes.size() / 2 + bytes.size() % 2);
    const auto *b = reinterpret_cast<const uint8_t *>(bytes.data());
    for (size_t i = 0; i < bytes.size() / 2; ++i)
        out[i] = hwrbase::ReadI16(b + 2 * i);
    if (bytes.size() % 2)
        out.back() = static_cast<int16_t>(b[bytes.size() - 1]);
    return out;
}

}  // namespace hwrtool
