// Writing of several characters for the freestylus tests and benchmark: held-out character
// samples (tests/local/ink/fw, one writer each) read from their stroke files and laid out side by
// side on a line with chosen gaps, or one over another in one box, with the index of each
// character's first stroke so that a test knows where the characters begin.
#pragma once

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "vra_hwr.h"

namespace fw_test {

struct InkPoint {
    int x, y;
};
using CharStrokes = std::vector<std::vector<InkPoint>>;

// The strokes of a stroke file (the bytes vra_hwr_recog takes).
inline CharStrokes ReadCharacter(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CharStrokes out(1);
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
        auto value = [&](size_t at) {
            return static_cast<int16_t>(static_cast<uint8_t>(bytes[at]) |
                                        static_cast<uint8_t>(bytes[at + 1]) << 8);
        };
        const int16_t x = value(i), y = value(i + 2);
        if (hwr_point_ends_writing(x, y))
            break;
        if (hwr_point_ends_stroke(x, y)) {
            if (!out.back().empty())
                out.emplace_back();
            continue;
        }
        out.back().push_back({x, y});
    }
    if (out.back().empty())
        out.pop_back();
    return out;
}

// The fixture character of `code` (tests/local/ink/fw/uXXXX.raw).
inline CharStrokes Character(const std::string &inkDir, char16_t code) {
    char name[16];
    std::snprintf(name, sizeof name, "/u%04x.raw", static_cast<unsigned>(code));
    return ReadCharacter(inkDir + name);
}

struct Composed {
    std::vector<int16_t> data;        // stroke data with its markers, ending the writing
    std::vector<uint16_t> firstStroke;  // per character, the index of its first stroke
    int strokes = 0;
};

// Each character scaled to `size` pixels (its longer side) and set down at its place.
inline void Place(const CharStrokes &c, double size, double left, double top, Composed *out) {
    int x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
    for (const auto &s : c)
        for (const InkPoint &p : s) {
            x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
            x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
        }
    const double scale = size / std::max({x1 - x0, y1 - y0, 1});
    out->firstStroke.push_back(static_cast<uint16_t>(out->strokes));
    for (const auto &s : c) {
        for (const InkPoint &p : s) {
            out->data.push_back(static_cast<int16_t>(left + (p.x - x0) * scale));
            out->data.push_back(static_cast<int16_t>(top + (p.y - y0) * scale));
        }
        out->data.insert(out->data.end(), {HWR_MARK_X, HWR_STROKE_END_Y});
        ++out->strokes;
    }
}

// Characters side by side: gaps[i] (in 1/100 of the size, negative for overlapping boxes) after
// character i, tops moved by drift[i] pixels (a baseline that wanders), sizes scaled by
// sizes[i] percent (100 when absent).
inline Composed Line(const std::vector<CharStrokes> &chars, const std::vector<int> &gaps,
                     const std::vector<int> &drift = {}, const std::vector<int> &sizes = {},
                     double size = 100) {
    Composed out;
    double x = 20;
    for (size_t i = 0; i < chars.size(); ++i) {
        const double s = size * (i < sizes.size() ? sizes[i] : 100) / 100.0;
        const double top = 20 + (i < drift.size() ? drift[i] : 0) + (size - s) / 2;
        Place(chars[i], s, x, top, &out);
        int x1 = 0;
        for (size_t k = 0; k < out.data.size(); k += 2)
            if (out.data[k] >= 0)
                x1 = std::max<int>(x1, out.data[k]);
        x = x1 + size * (i < gaps.size() ? gaps[i] : 20) / 100.0;
    }
    out.data.insert(out.data.end(), {HWR_MARK_X, HWR_WRITING_END_Y});
    return out;
}

// Characters written one over another in one box of `size` pixels, each moved a little
// (offsets[i] pixels right and down).
inline Composed Overlap(const std::vector<CharStrokes> &chars, const std::vector<int> &offsets = {},
                        double size = 100) {
    Composed out;
    for (size_t i = 0; i < chars.size(); ++i) {
        const int off = i < offsets.size() ? offsets[i] : 0;
        Place(chars[i], size, 20 + off, 20 + off, &out);
    }
    out.data.insert(out.data.end(), {HWR_MARK_X, HWR_WRITING_END_Y});
    return out;
}

}  // namespace fw_test
