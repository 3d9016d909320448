/*
 * Geometry helpers for PenPaths and the bridge to hwrtool's integer ink. Box grows a bounding box
 * point by point, and BoundsOf and MoveToOrigin are built on it. ToInk and FromInk convert between
 * float strokes and hwrtool::Ink, and the raw stroke data and stroke file functions go through
 * that conversion.
 */
#include "inksynth/PenPaths.h"

#include <algorithm>
#include <cmath>

#include "hwrtool/InkFile.h"

namespace inksynth {

// A new Box is empty; the first point sets both corners and later points only widen them, so
// callers must check empty before reading the bounds.
void Box::Add(Point p) {
    if (empty) {
        minX = maxX = p.x;
        minY = maxY = p.y;
        empty = false;
        return;
    }
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
}

Box BoundsOf(const Stroke &stroke) {
    Box box;
    for (const Point &p : stroke)
        box.Add(p);
    return box;
}

Box BoundsOf(const PenPaths &ink) {
    Box box;
    for (const Stroke &s : ink.strokes)
        for (const Point &p : s)
            box.Add(p);
    return box;
}

// Shifts every point so the ink's top-left corner sits at (margin, margin); empty ink is left as
// is.
void MoveToOrigin(PenPaths &ink, float margin) {
    Box box = BoundsOf(ink);
    if (box.empty)
        return;
    for (Stroke &s : ink.strokes)
        for (Point &p : s) {
            p.x += margin - box.minX;
            p.y += margin - box.minY;
        }
}

static int Coordinate(float v) {
    return static_cast<int>(std::clamp(std::lround(v), 0L, 32767L));
}

hwrtool::Ink ToInk(const PenPaths &paths) {
    hwrtool::Ink ink;
    for (const Stroke &s : paths.strokes) {
        hwrtool::InkStroke stroke;
        for (const Point &p : s) {
            const hwrtool::InkPoint q{Coordinate(p.x), Coordinate(p.y)};
            // Rounding and clamping can merge neighbouring points, so a repeat of the previous
            // point is dropped, and strokes left empty are not emitted.
            if (!stroke.empty() && stroke.back().x == q.x && stroke.back().y == q.y)
                continue;
            stroke.push_back(q);
        }
        if (!stroke.empty())
            ink.strokes.push_back(std::move(stroke));
    }
    return ink;
}

// Keeps every stroke, empty ones included, converting the coordinates to float.
PenPaths FromInk(const hwrtool::Ink &ink) {
    PenPaths paths;
    for (const hwrtool::InkStroke &s : ink.strokes) {
        Stroke stroke;
        for (const hwrtool::InkPoint &p : s)
            stroke.push_back({float(p.x), float(p.y)});
        paths.strokes.push_back(std::move(stroke));
    }
    return paths;
}

std::vector<int16_t> ToRawStrokes(const PenPaths &ink) {
    return hwrtool::ToStrokeData(ToInk(ink));
}

// The ink is replaced with whatever was read even when reading fails; the error text is discarded,
// so only the returned bool tells the caller.
bool FromRawStrokes(const int16_t *pairs, size_t pairCount, PenPaths &ink) {
    hwrtool::Ink read;
    std::string error;
    const bool ok =
        hwrtool::FromStrokeData(pairs, pairCount, read, error, hwrtool::StrokeForm::kWhole);
    ink = FromInk(read);
    return ok;
}

// The error text from the writer is discarded; only the bool reports failure.
bool WriteRawStrokeFile(const std::string &path, const PenPaths &ink) {
    std::string error;
    return hwrtool::WriteStrokeFile(path, ToRawStrokes(ink), error);
}

bool ReadRawStrokeFile(const std::string &path, PenPaths &ink, std::string *error) {
    hwrtool::Ink read;
    std::string why;
    if (!hwrtool::LoadInk(path, hwrtool::InkFormat::Raw, read, why, hwrtool::StrokeForm::kWhole)) {
        if (error)
            *error = why;
        return false;
    }
    ink = FromInk(read);
    return true;
}

}  // namespace inksynth
