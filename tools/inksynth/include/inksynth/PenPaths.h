// Pen paths as the synthesiser builds them: float points in strokes, in the order the pen wrote
// them. They become the tools' ink (hwrtool::Ink, whole-number points) and so the kit's stroke
// data; raw stroke files are read and written through the tools' one ink reader.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hwrtool/Ink.h"

namespace inksynth {

struct Point {
    float x = 0;
    float y = 0;
};

using Stroke = std::vector<Point>;

// A writing: strokes in the order the pen wrote them. y grows downwards, as on a screen.
struct PenPaths {
    std::vector<Stroke> strokes;
};

struct Box {
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool empty = true;
    float Width() const { return empty ? 0 : maxX - minX; }
    float Height() const { return empty ? 0 : maxY - minY; }
    void Add(Point p);
};

Box BoundsOf(const PenPaths &ink);
Box BoundsOf(const Stroke &stroke);

// Moves the ink so that its box starts at (margin, margin).
void MoveToOrigin(PenPaths &ink, float margin);

// Whole-number ink: points rounded and clamped to 0..32767, consecutive duplicates dropped,
// empty strokes left out. And back.
hwrtool::Ink ToInk(const PenPaths &paths);
PenPaths FromInk(const hwrtool::Ink &ink);

// Raw stroke data (hwrtool::ToStrokeData of ToInk): each stroke closed by its stroke end and the
// writing by the writing end; nothing for a writing without points.
std::vector<int16_t> ToRawStrokes(const PenPaths &ink);

// The reverse, of a whole writing only (hwrtool::StrokeForm::kWhole); returns false (and leaves
// `ink` partial) on a sequence the kit would refuse.
bool FromRawStrokes(const int16_t *pairs, size_t pairCount, PenPaths &ink);

// Little-endian raw stroke file: exactly the bytes the kit's recogniser call receives.
bool WriteRawStrokeFile(const std::string &path, const PenPaths &ink);
bool ReadRawStrokeFile(const std::string &path, PenPaths &ink, std::string *error);

}  // namespace inksynth
