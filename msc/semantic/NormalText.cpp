#include "NormalText.h"

#include "CodePage.h"

namespace msc::semantic {

bool IsAsciiAlnum(char32_t c) {
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9');
}

bool IsAsciiDigit(char32_t c) {
    return c >= U'0' && c <= U'9';
}

bool IsHan(char32_t c) {
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x3134F) || c == 0x3007;
}

namespace {

// Characters that stay part of a word: letters and digits of any script, and the few signs that
// names are written with (c++, c#, r&b).
bool IsWordChar(char32_t c) {
    if (c < 0x80)
        return IsAsciiAlnum(c) || c == U'+' || c == U'#' || c == U'&';
    if (IsHan(c))
        return true;
    // Latin letters with marks, Greek, Cyrillic, kana and hangul are kept as they are.
    return (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7) || (c >= 0x370 && c <= 0x52F) ||
           (c >= 0x3040 && c <= 0x30FF) || (c >= 0xAC00 && c <= 0xD7AF);
}

char32_t FoldWidth(char32_t c) {
    if (c >= 0xFF01 && c <= 0xFF5E)
        return c - 0xFEE0;
    if (c == 0x3000)
        return U' ';
    return c;
}

char32_t Lower(char32_t c) {
    return c >= U'A' && c <= U'Z' ? c - U'A' + U'a' : c;
}

}  // namespace

NormalText Normalise(std::string_view utf8) {
    const std::u32string in = Utf8ToUtf32(utf8);
    // First pass: word characters kept, everything else a blank; an apostrophe inside a word
    // disappears (what's -> whats) and a point between digits stays (3.5).
    std::u32string words;
    words.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        const char32_t c = FoldWidth(in[i]);
        const char32_t prev = i > 0 ? FoldWidth(in[i - 1]) : U' ';
        const char32_t next = i + 1 < in.size() ? FoldWidth(in[i + 1]) : U' ';
        if (IsWordChar(c))
            words += c;
        else if ((c == U'\'' || c == 0x2019) && IsAsciiAlnum(prev) && IsAsciiAlnum(next))
            continue;
        else if (c == U'.' && IsAsciiDigit(prev) && IsAsciiDigit(next))
            words += c;
        else
            words += U' ';
    }
    // Second pass: one blank between two ASCII words, none next to anything else.
    NormalText out;
    out.display.reserve(words.size());
    for (size_t i = 0; i < words.size(); ++i) {
        const char32_t c = words[i];
        if (c != U' ') {
            out.display += c;
            continue;
        }
        if (out.display.empty() || out.display.back() == U' ' || out.display.back() >= 0x80)
            continue;
        size_t j = i;
        while (j < words.size() && words[j] == U' ')
            ++j;
        if (j < words.size() && words[j] < 0x80)
            out.display += U' ';
        i = j - 1;
    }
    out.text.resize(out.display.size());
    for (size_t i = 0; i < out.display.size(); ++i)
        out.text[i] = Lower(out.display[i]);
    return out;
}

std::u32string NormalisePhrase(std::string_view utf8) {
    return Normalise(utf8).text;
}

void TextUnitCount::Add(char32_t c) {
    if (c < 0x80) {
        if (c != U' ' && !inWord_)
            units_ += 1.5f;
        inWord_ = c != U' ';
    } else {
        units_ += 1;
        inWord_ = false;
    }
}

float TextUnits(std::u32string_view text) {
    TextUnitCount count;
    for (char32_t c : text)
        count.Add(c);
    return count.Units();
}

}  // namespace msc::semantic
