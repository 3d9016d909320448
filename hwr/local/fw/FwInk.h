// The writing as the multi-character engine reads it: strokes cut into pieces (whole strokes
// for Chinese; for Latin letters also at the bottoms of joined writing, where one letter runs
// into the next), the pieces put in reading order, and the size of a character.
//
// Everything lives in fixed arrays inside the session buffer.
#pragma once

#include <cstdint>

namespace fweng {

inline constexpr int kMaxPoints = 16384;  // 65,536 bytes of stroke data
inline constexpr int kMaxPieces = 320;    // pieces of one writing
inline constexpr int kMaxStrokes = kMaxPieces;

struct Box {
    int32_t x0, y0, x1, y1;  // inclusive
    int32_t Width() const { return x1 - x0 + 1; }
    int32_t Height() const { return y1 - y0 + 1; }
};

struct Piece {
    int32_t first;   // index of its first point in FwInk::points
    int32_t count;   // points
    int32_t stroke;  // the stroke it belongs to, 0-based in writing order
    Box box;
    uint64_t hash;   // of its points and stroke index: the same piece in a grown writing
};

struct FwInk {
    int16_t points[kMaxPoints][2];
    int32_t pointCount;
    int32_t strokeCount;
    Piece pieces[kMaxPieces];  // in reading order
    int32_t pieceCount;
    Box box;       // the whole writing
    int32_t size;  // a character's size (height of a line character, side of the box)
};

enum InkCode { kInkOk = 0, kInkEmpty, kInkTooLarge, kInkBadPoint };

enum CutRule {
    kCutStrokes,      // a piece is a stroke (Chinese)
    kCutJoinedWriting // strokes are also cut at the bottoms of joined letters (Latin)
};

enum Order {
    kOrderWritten,  // as written (overlap mode, single characters)
    kOrderLine      // as written, except that late small strokes (dots, bars) join the ink
                    // they were written over
};

// Reads `count` points of stroke data into `ink` and cuts and orders its pieces. A stroke is
// the run of points before a stroke end; a writing end (or the data's end) ends the writing.
InkCode ReadInk(const int16_t *points, int32_t count, CutRule cut, Order order, FwInk *ink);

// The union box of pieces [begin, end) of the reading order.
Box PiecesBox(const FwInk &ink, int32_t begin, int32_t end);

}  // namespace fweng
