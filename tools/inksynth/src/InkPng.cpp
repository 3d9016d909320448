/*
 * Renders pen paths as an 8-bit greyscale PNG built without an image library. WriteInkPng scales
 * and shifts the strokes onto a white Canvas and draws them as chains of anti-aliased dots. It
 * then prefixes each row with a filter byte, compresses the rows with zlib, and wraps them in
 * IHDR, IDAT and IEND chunks with their CRCs. Any failure is reported through the optional error
 * string; Canvas, PutU32 and Chunk are helpers local to this routine.
 */
#include "inksynth/InkPng.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <vector>

namespace inksynth {

namespace {

// Row-major w_ by h_ buffer with one grey byte per pixel, all white (255) at first. Dot only
// lowers values, so drawing order never brightens a pixel.
class Canvas {
  public:
    Canvas(int w, int h) : w_(w), h_(h), pix_(size_t(w) * h, 255) {}
    // Anti-aliased disc of radius r: darkens, never lightens, so crossings stay black.
    void Dot(float cx, float cy, float r, int grey) {
        // The box reaches one pixel past the radius so partly covered rim pixels are visited, and
        // it is clipped to the canvas, so the parts of a dot off the picture draw nothing.
        int x0 = std::max(0, int(std::floor(cx - r - 1))), x1 = std::min(w_ - 1, int(cx + r + 1));
        int y0 = std::max(0, int(std::floor(cy - r - 1))), y1 = std::min(h_ - 1, int(cy + r + 1));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
                // Coverage ramps linearly over one pixel at the rim: full when the pixel centre is
                // half a pixel inside the radius, zero half a pixel outside; with r = 2 and d =
                // 2.2, cover is 0.3.
                float cover = std::clamp(r + 0.5f - d, 0.0f, 1.0f);
                if (cover <= 0)
                    continue;
                // Blends white toward grey by coverage; for grey 0 and cover 0.3, v = int(255 -
                // 76.5) = 178.
                int v = int(255 - cover * (255 - grey));
                uint8_t &p = pix_[size_t(y) * w_ + x];
                p = uint8_t(std::min<int>(p, v));
            }
    }
    // Stamps dots at most half a pixel apart with both ends included, so segments sharing a point
    // overlap; steps is at least 1, so a zero-length segment still gets its two end dots, and a
    // length of 3 gives 7 dots.
    void Line(Point a, Point b, float r) {
        float len = std::hypot(b.x - a.x, b.y - a.y);
        int steps = std::max(1, int(len / 0.5f));
        for (int i = 0; i <= steps; ++i) {
            float t = float(i) / steps;
            Dot(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), r, 0);
        }
    }
    int w_, h_;
    // Read directly by WriteInkPng when it builds the scanlines.
    std::vector<uint8_t> pix_;
};

// Appends v big-endian, most significant byte first, as PNG lengths, sizes and CRCs require.
void PutU32(std::vector<uint8_t> &out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8)
        out.push_back(uint8_t(v >> s));
}

// Appends one chunk: the length of data alone, the four type bytes, the data, then a CRC-32 over
// type and data only, which is why start is taken after the length is written; type must point at
// four or more characters.
void Chunk(std::vector<uint8_t> &out, const char *type, const std::vector<uint8_t> &data) {
    PutU32(out, uint32_t(data.size()));
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    uLong crc = crc32(0, out.data() + start, uInt(out.size() - start));
    PutU32(out, uint32_t(crc));
}

}  // namespace

// Fails on empty ink, on a picture over 16384 pixels in either direction, on compression failure,
// or when the stream cannot be flushed, filling error if one is given; on success the file at path
// is replaced.
bool WriteInkPng(const std::string &path, const PenPaths &ink, const PngOptions &o,
                 std::string *error) {
    Box box = BoundsOf(ink);
    if (box.empty) {
        if (error)
            *error = "the ink is empty";
        return false;
    }
    // Scaled extent rounded up, a margin on each side, plus one so a point on the far edge lands
    // inside; a width of 10 at scale 2 with margin 4 gives 20 + 8 + 1 = 29.
    int w = int(std::ceil(box.Width() * o.scale)) + 2 * o.margin + 1;
    int h = int(std::ceil(box.Height() * o.scale)) + 2 * o.margin + 1;
    // Checked before the Canvas allocates w * h bytes.
    if (w > 16384 || h > 16384) {
        if (error)
            *error = "the picture would be larger than 16384 pixels";
        return false;
    }
    Canvas canvas(w, h);
    // Moves the box's top-left corner to (margin, margin) and applies the scale.
    auto map = [&](Point p) {
        return Point{(p.x - box.minX) * o.scale + o.margin, (p.y - box.minY) * o.scale + o.margin};
    };
    float r = o.penWidth / 2;
    for (const Stroke &s : ink.strokes) {
        // A single-point stroke has no segment to draw, so it gets a dot half as large again as
        // the pen radius.
        if (s.size() == 1)
            canvas.Dot(map(s[0]).x, map(s[0]).y, r * 1.5f, 0);
        for (size_t i = 1; i < s.size(); ++i)
            canvas.Line(map(s[i - 1]), map(s[i]), r);
    }
    // Point marks come last in mid grey; because Dot only darkens, they leave black ink black and
    // only grey the pixels around it.
    if (o.markPoints)
        for (const Stroke &s : ink.strokes)
            for (const Point &p : s)
                canvas.Dot(map(p).x, map(p).y, r * 1.8f, 160);

    // Each scanline is one filter-type byte followed by w grey bytes, hence h * (w + 1).
    std::vector<uint8_t> raw;
    raw.reserve(size_t(h) * (w + 1));
    for (int y = 0; y < h; ++y) {
        raw.push_back(0);  // filter: none
        raw.insert(raw.end(), canvas.pix_.begin() + size_t(y) * w,
                   canvas.pix_.begin() + size_t(y + 1) * w);
    }
    // compressBound gives the worst-case size; compress2 lowers zlen to the bytes it used, and z
    // is then cut to that length.
    uLongf zlen = compressBound(uLong(raw.size()));
    std::vector<uint8_t> z(zlen);
    if (compress2(z.data(), &zlen, raw.data(), uLong(raw.size()), 6) != Z_OK) {
        if (error)
            *error = "compression failed";
        return false;
    }
    z.resize(zlen);
    // The fixed PNG file signature.
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<uint8_t> ihdr;
    PutU32(ihdr, uint32_t(w));
    PutU32(ihdr, uint32_t(h));
    // Bit depth 8 and colour type 0, then compression, filter and interlace methods all 0.
    ihdr.insert(ihdr.end(), {8, 0, 0, 0, 0});  // 8-bit greyscale
    Chunk(png, "IHDR", ihdr);
    Chunk(png, "IDAT", z);
    Chunk(png, "IEND", {});
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(png.data()), std::streamsize(png.size()));
    // Only the flush result is checked; a failed open or write leaves the stream in a failed
    // state, so it fails here too.
    if (!out.flush()) {
        if (error)
            *error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace inksynth
