/*
 * Converts between UTF-8, UTF-16 and UTF-32 by way of single code points. DecodeOne reads one
 * strict UTF-8 sequence, and DecodeAll stops the whole decode at its first refusal. DecodeAll
 * hands each code point to a sink that appends UTF-32, appends UTF-16 through AppendUtf16, or
 * discards it when only validating. ForEachCodePoint does the same for UTF-16 input, pairing
 * surrogates, and the encoders pass values through Scalar or that pairing so that only scalar
 * values are written.
 */
#include "hwrbase/Utf.h"

namespace hwrbase {
namespace {

bool IsSurrogate(char32_t cp) {
    return cp >= 0xD800 && cp <= 0xDFFF;
}

// Surrogates and values past U+10FFFF become U+FFFD, so the encoders never write a non-scalar
// value: 0xD800 and 0x110000 both give 0xFFFD.
char32_t Scalar(char32_t cp) {
    return IsSurrogate(cp) || cp > 0x10FFFF ? kReplacementChar : cp;
}

// Decodes the sequence at text[*pos]; false when it is malformed.
bool DecodeOne(std::string_view text, size_t *pos, char32_t *cp) {
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    const size_t n = text.size();
    // *pos must lie below text.size(); DecodeAll's loop condition guarantees it.
    const unsigned char lead = p[*pos];
    char32_t value;
    size_t need;
    char32_t min;
    if (lead < 0x80) {
        *cp = lead;
        ++*pos;
        return true;
    } else if ((lead & 0xE0) == 0xC0) {
        // Each branch keeps the lead's payload bits, the count of continuation bytes and the
        // smallest value that needs this length: E2 82 AC builds 0x02, then 0x82, then 0x20AC,
        // which is at least 0x800 and so accepted.
        value = lead & 0x1F, need = 1, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        value = lead & 0x0F, need = 2, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        value = lead & 0x07, need = 3, min = 0x10000;
    } else {
        return false;  // a continuation byte or 0xF8..0xFF where a sequence should begin
    }
    // The sequence needs need + 1 bytes from *pos, so fewer left means it was cut short; this also
    // keeps the loop below inside the text.
    if (n - *pos <= need)
        return false;
    for (size_t k = 1; k <= need; ++k) {
        const unsigned char c = p[*pos + k];
        if ((c & 0xC0) != 0x80)
            return false;
        value = (value << 6) | (c & 0x3F);
    }
    // Refuses overlong forms (C0 80 gives 0, under 0x80), leads F5..F7 whose values pass U+10FFFF,
    // and encoded surrogates such as ED A0 80.
    if (value < min || value > 0x10FFFF || IsSurrogate(value))
        return false;
    *cp = value;
    *pos += need + 1;
    return true;
}

void AppendUtf16(char32_t cp, std::u16string *out) {
    // cp must already be a scalar value: 0x1F600 becomes 0xF600, giving 0xD800 + 0x3D = D83D and
    // 0xDC00 + 0x200 = DE00.
    if (cp >= 0x10000) {
        cp -= 0x10000;
        out->push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out->push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
        out->push_back(static_cast<char16_t>(cp));
    }
}

// Decodes the whole text into `sink`; false at the first malformed sequence.
template <typename Sink>
bool DecodeAll(std::string_view text, Sink sink) {
    for (size_t pos = 0; pos < text.size();) {
        char32_t cp;
        if (!DecodeOne(text, &pos, &cp))
            return false;
        sink(cp);
    }
    return true;
}

// Walks UTF-16 code units, pairing surrogates; a lone one becomes U+FFFD.
template <typename Unit, typename Sink>
void ForEachCodePoint(const Unit *units, size_t count, Sink sink) {
    for (size_t i = 0; i < count; ++i) {
        char32_t cp = units[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            // A high surrogate followed by a low one combines, and ++i consumes the low unit: D83D
            // DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (units[++i] - 0xDC00);
        } else if (IsSurrogate(cp)) {
            cp = kReplacementChar;
        }
        sink(cp);
    }
}

}  // namespace

bool Utf8ToUtf32(std::string_view text, std::u32string *out) {
    out->clear();
    // A text never decodes to more code points than it has bytes, so text.size() is enough room.
    out->reserve(text.size());
    return DecodeAll(text, [&](char32_t cp) { out->push_back(cp); });
}

bool Utf8ToUtf16(std::string_view text, std::u16string *out) {
    out->clear();
    // A four-byte sequence gives two units and shorter ones one each, so units never outnumber
    // bytes.
    out->reserve(text.size());
    return DecodeAll(text, [&](char32_t cp) { AppendUtf16(cp, out); });
}

bool IsValidUtf8(std::string_view text) {
    // An empty text is valid, because the loop does not run.
    return DecodeAll(text, [](char32_t) {});
}

void AppendUtf8(char32_t cp, std::string *out) {
    // Invalid values are replaced first, so the thresholds below only see scalars up to 0x10FFFF.
    cp = Scalar(cp);
    if (cp < 0x80) {
        out->push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string Utf32ToUtf8(std::u32string_view text) {
    std::string out;
    // Only a hint: a code point can take four bytes, and the string grows past it.
    out.reserve(text.size() * 3);
    for (char32_t cp : text)
        AppendUtf8(cp, &out);
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size() * 3);
    ForEachCodePoint(text.data(), text.size(), [&](char32_t cp) { AppendUtf8(cp, &out); });
    return out;
}

std::string Utf16ToUtf8(const uint16_t *units, size_t count) {
    std::string out;
    out.reserve(count * 3);
    ForEachCodePoint(units, count, [&](char32_t cp) { AppendUtf8(cp, &out); });
    return out;
}

std::u16string Utf32ToUtf16(std::u32string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (char32_t cp : text)
        AppendUtf16(Scalar(cp), &out);
    return out;
}

std::u32string Utf16ToUtf32(std::u16string_view text) {
    std::u32string out;
    out.reserve(text.size());
    ForEachCodePoint(text.data(), text.size(), [&](char32_t cp) { out.push_back(cp); });
    return out;
}

}  // namespace hwrbase
