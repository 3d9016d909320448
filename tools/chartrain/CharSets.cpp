/*
 * Builds the class lists that the trainer turns into dictionaries: a Latin set, a Chinese set and
 * a gesture set. Each class carries an output code, two alternative codes, a template group and
 * clean drawings. Latin classes take each printable ASCII character from every listed face that
 * has it. The Chinese set adds GB2312 characters decoded with iconv, maps their codes through two
 * OpenCC tables and draws them from stroke-median files. Gesture classes take their drawings from
 * the gesture code, and any class left with no drawing is dropped.
 */
#include "CharSets.h"

#include <iconv.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "hwrbase/Utf.h"
#include "inksynth/SampleMaker.h"
#include "inksynth/StrokeFace.h"

namespace chartrain {

std::vector<std::string> HersheyTrainingFonts() {
    return {"futural", "rowmans", "scripts", "timesr", "timesi", "scriptc", "rowmand", "futuram"};
}

// Starts from the eight Hershey fonts, then appends each name the face library knows, in the
// library's order, unless it is already listed or held out.
std::vector<std::string> TrainingFonts(const SourcePaths &paths) {
    std::vector<std::string> fonts = HersheyTrainingFonts();
    const std::vector<std::string> heldOut = HeldOutFonts();
    inksynth::FaceLibrary library(paths.hersheyDir, paths.handFontsDir);
    for (const std::string &name : library.KnownNames())
        if (std::find(fonts.begin(), fonts.end(), name) == fonts.end() &&
            std::find(heldOut.begin(), heldOut.end(), name) == heldOut.end())
            fonts.push_back(name);
    return fonts;
}
std::vector<std::string> HeldOutFonts() {
    return {"cursive", "ems-felix"};
}

namespace {

struct LatinGroup {
    int group;
    const char *chars;
};
// Characters are taken in this order, so classes come out in group order; the group numbers become
// the classes' template groups.
const LatinGroup kLatinGroups[] = {
    {0, "0123456789"},         {1, "ABCDEFGHIJKLMNOPQRSTUVWXYZ"}, {2, "abcdefghijklmnopqrstuvwxyz"},
    {3, ".,;:!?'\"()[]{}-_`"}, {4, "+=*/\\@#$%&^~|<>"},
};

// The printable glyphs of a face as ink, indexed by character (empty: none). A name with a
// Hershey file of its own is read from it; others are inksynth's faces. The lower case of a
// face that repeats its capitals there is left out.
std::vector<Drawing> FaceGlyphs(const std::string &name, const SourcePaths &paths,
                                inksynth::FaceLibrary &library) {
    std::string error;
    const std::string hershey = paths.hersheyDir + "/" + name + ".jhf";
    // `own` keeps a face read from its own file alive while `face` points into it.
    std::optional<inksynth::StrokeFace> own;
    const inksynth::StrokeFace *face = nullptr;
    if (std::filesystem::exists(hershey)) {
        own = inksynth::LoadHersheyFace(hershey, &error);
        face = own ? &*own : nullptr;
    } else {
        face = library.Get(name, &error);
    }
    if (!face)
        throw std::runtime_error("cannot read face " + name + ": " + error);
    // Indexed by ASCII code; entries 0..32 and 127 stay empty, as do characters the face lacks.
    std::vector<Drawing> glyphs(128);
    for (int c = 33; c < 127; ++c) {
        if (face->capitalsOnly && c >= 'a' && c <= 'z')
            continue;
        if (const inksynth::Glyph *g = face->Find(static_cast<char>(c)))
            glyphs[c] = g->strokes;
    }
    return glyphs;
}

void AddLatin(CharSet &set, const SourcePaths &paths, const std::vector<std::string> &fonts,
              bool mnist) {
    inksynth::FaceLibrary library(paths.hersheyDir, paths.handFontsDir);
    // Every face is loaded before any class is built, so an unreadable face throws before the set
    // is touched.
    std::vector<std::vector<Drawing>> loaded;
    for (const std::string &f : fonts)
        loaded.push_back(FaceGlyphs(f, paths, library));
    for (const LatinGroup &g : kLatinGroups) {
        for (const char *p = g.chars; *p; ++p) {
            ClassDef c;
            c.code = static_cast<uint8_t>(*p);
            // '!' (0x21) maps to 0xFF01, and 'A' (0x41) maps to 0xFF21.
            c.traditional = static_cast<uint16_t>(0xFF01 + (c.code - 0x21));  // full width
            c.simplified = c.code;
            c.group = g.group;
            for (const std::vector<Drawing> &glyphs : loaded)
                if (!glyphs[static_cast<unsigned char>(*p)].empty())
                    c.drawings.push_back(glyphs[static_cast<unsigned char>(*p)]);
            // A count of -kMnistHeldOut takes every image of the digit except the last 100.
            if (mnist && g.group == 0)
                c.writerDrawings = MnistDigits(paths.mnistDir, *p - '0', 0, -kMnistHeldOut);
            // A character that no face has is left out, so the set can hold fewer than the 94
            // listed characters.
            if (!c.drawings.empty())
                set.classes.push_back(std::move(c));
        }
    }
}

}  // namespace

char32_t Gb2312Char(int row, int cell) {
    // GB2312 bytes in EUC form: row and cell are each offset by 0xA0, so row 16, cell 1 gives 0xB0
    // 0xA1.
    char in[3] = {static_cast<char>(0xA0 + row), static_cast<char>(0xA0 + cell), 0};
    char out[8] = {};
    // A converter is opened and closed for each character; a failed open yields 0, just like an
    // unassigned code.
    iconv_t cd = iconv_open("UTF-8", "GB2312");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return 0;
    char *ip = in, *op = out;
    // One byte of the zero-filled `out` is held back so the text stays terminated for the UTF-8
    // decode.
    size_t il = 2, ol = sizeof out - 1;
    const size_t r = iconv(cd, &ip, &il, &op, &ol);
    iconv_close(cd);
    std::u32string decoded;
    if (r == static_cast<size_t>(-1) || !hwrbase::Utf8ToUtf32(out, &decoded) || decoded.empty())
        return 0;
    return decoded[0];
}

std::map<char32_t, char32_t> LoadOpenccMap(const std::string &path) {
    std::map<char32_t, char32_t> map;
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("cannot read " + path + " (dump it with opencc_dict)");
    std::string line;
    for (int lineNo = 1; std::getline(in, line); ++lineNo) {
        const size_t tab = line.find('\t');
        // Skips lines without a tab, lines with an empty key and lines with nothing after the tab.
        if (tab == std::string::npos || tab == 0 || tab + 1 >= line.size())
            continue;
        std::u32string key, values;
        if (!hwrbase::Utf8ToUtf32(std::string_view(line).substr(0, tab), &key) ||
            !hwrbase::Utf8ToUtf32(std::string_view(line).substr(tab + 1), &values))
            throw std::runtime_error(path + ":" + std::to_string(lineNo) + ": not UTF-8 text");
        // Only single-character keys are kept; the value's first character is taken as its first
        // mapping.
        if (key.size() != 1)
            continue;  // phrases
        // Codes are 16-bit, so mappings from or to characters beyond the BMP are dropped; emplace
        // keeps the first line for a repeated key.
        if (key[0] < 0x10000 && values[0] < 0x10000)
            map.emplace(key[0], values[0]);
    }
    return map;
}

CharSet LatinSet(const SourcePaths &paths, const std::vector<std::string> &fonts, bool mnist) {
    CharSet set;
    set.name = "latin";
    AddLatin(set, paths, fonts, mnist);
    return set;
}

CharSet ChineseSet(const SourcePaths &paths, const std::vector<std::string> &fonts, bool level2) {
    CharSet set;
    set.name = level2 ? "gb2312" : "gb2312-1";
    AddLatin(set, paths, fonts, false);
    const auto st = LoadOpenccMap(paths.openccDir + "/STCharacters.txt");
    const auto ts = LoadOpenccMap(paths.openccDir + "/TSCharacters.txt");
    const int lastRow = level2 ? 87 : 55;
    for (int row = 16; row <= lastRow; ++row) {
        for (int cell = 1; cell <= 94; ++cell) {
            const char32_t ch = Gb2312Char(row, cell);
            if (ch == 0 || ch >= 0x10000)
                continue;
            ClassDef c;
            c.code = static_cast<uint16_t>(ch);
            // The ST table fills the traditional code and the TS table the simplified one; a
            // character with no entry keeps its own code.
            const auto t = st.find(ch);
            c.traditional = t != st.end() ? static_cast<uint16_t>(t->second) : c.code;
            const auto s = ts.find(ch);
            c.simplified = s != ts.end() ? static_cast<uint16_t>(s->second) : c.code;
            c.group = row <= 55 ? 6 : 7;
            Drawing ink;
            // A character without a stroke-median file is dropped after its codes have been worked
            // out.
            if (!LoadHanziMedians(paths.hanziDir, hwrbase::Utf32ToUtf8(std::u32string(1, ch)),
                                  &ink))
                continue;
            c.drawings.push_back(std::move(ink));
            set.classes.push_back(std::move(c));
        }
    }
    return set;
}

CharSet GestureSet() {
    CharSet set;
    set.name = "gesture";
    for (int i = 0; i < kGestureCount; ++i) {
        ClassDef c;
        // Classes follow the order of the gesture table.
        c.code = static_cast<uint16_t>(GestureTable()[i].code);
        c.traditional = c.simplified = c.code;
        c.group = 5;
        c.gesture = true;
        c.keepsDirection = GestureKeepsDirection(c.code);
        c.drawings = GestureVariants(c.code);
        set.classes.push_back(std::move(c));
    }
    return set;
}

}  // namespace chartrain
