/*
 * Converts text between UTF-16, UTF-32, UTF-8 and code page 936. Most conversions go through
 * Convert, which runs an iconv descriptor over a fixed buffer. When a piece will not convert,
 * Convert skips it by CharLength and appends a replacement that is already in the target encoding.
 * ToWide, ToUtf32 and AsBytes reinterpret the byte strings that iconv reads and writes as
 * native-endian code units. UTF-8 to and from UTF-32 is coded by hand, with strict decoding.
 */
#include "CodePage.h"

#include <iconv.h>

#include <bit>
#include <cerrno>
#include <cstring>

namespace {

constexpr const char *kCodePage936 = "CP936";
// Native byte order, so the units that AsBytes and ToWide reinterpret as bytes match what iconv
// reads and writes, with no byte order mark.
constexpr const char *kUtf16 = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
constexpr const char *kUtf8 = "UTF-8";
constexpr const char *kUtf32 = std::endian::native == std::endian::little ? "UTF-32LE" : "UTF-32BE";

// How a failing source is cut into pieces to skip: single bytes for code page 936, so a bad GBK
// pair is skipped one byte at a time; UTF-8 sequences; or UTF-16 units.
enum class Unit { kByteCode, kUtf8, kUtf16 };

// Bytes of the character (or undecodable piece) at the start of `in`, to skip over it.
size_t CharLength(Unit unit, const char *in, size_t left) {
    // For UTF-8, n counts the lead byte plus the continuation bytes (10xxxxxx) that follow it, at
    // most 4. For example, E4 B8 AD gives 3.
    size_t n = 1;
    if (unit == Unit::kUtf8) {
        while (n < left && n < 4 && (static_cast<unsigned char>(in[n]) & 0xC0) == 0x80)
            ++n;
    } else if (unit == Unit::kUtf16) {
        // A unit is two bytes. A high surrogate followed by a low one, such as D83D DE00, is
        // skipped together as four.
        n = 2;
        char16_t first;
        if (left >= 4) {
            std::memcpy(&first, in, 2);
            char16_t second;
            std::memcpy(&second, in + 2, 2);
            if (first >= 0xD800 && first < 0xDC00 && second >= 0xDC00 && second < 0xE000)
                n = 4;
        }
    }
    // Never more than what remains, so a lone trailing byte of UTF-16 gives 1.
    return n < left ? n : left;
}

// Converts `in`; anything that does not convert becomes `replacement` (already in the target).
std::string Convert(const char *from, const char *to, Unit unit, std::string_view in,
                    std::string_view replacement) {
    // iconv_open takes the target first. If it fails, the result is an empty string.
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {};
    std::string out;
    out.reserve(in.size() * 2);
    char buffer[4096];
    char *src = const_cast<char *>(in.data());
    size_t left = in.size();
    while (left > 0) {
        char *dst = buffer;
        size_t room = sizeof buffer;
        // iconv advances src, left, dst and room. What it wrote before stopping is appended on
        // every pass, and an E2BIG stop (buffer full) simply loops for more.
        size_t rc = iconv(cd, &src, &left, &dst, &room);
        out.append(buffer, static_cast<size_t>(dst - buffer));
        if (rc == static_cast<size_t>(-1) && errno != E2BIG) {
            // EINVAL is an incomplete sequence at the end, so the whole rest becomes one
            // replacement. Other errors skip one piece: a lone surrogate D800 before 'A' skips 2
            // bytes, then 'A' converts.
            size_t skip = errno == EINVAL ? left : CharLength(unit, src, left);
            src += skip;
            left -= skip;
            out += replacement;
        }
    }
    iconv_close(cd);
    return out;
}

std::u16string ToWide(const std::string &bytes) {
    // An odd trailing byte is dropped.
    std::u16string out(bytes.size() / 2, u'\0');
    std::memcpy(out.data(), bytes.data(), out.size() * 2);
    return out;
}

std::string_view AsBytes(std::u16string_view text) {
    return {reinterpret_cast<const char *>(text.data()), text.size() * 2};
}

std::u32string ToUtf32(const std::string &bytes) {
    std::u32string out(bytes.size() / 4, U'\0');
    std::memcpy(out.data(), bytes.data(), out.size() * 4);
    return out;
}

}  // namespace

std::u32string WideToUtf32(std::u16string_view text) {
    // The replacement is passed as its own four native-order UTF-32 bytes.
    const char32_t replacement = U'\uFFFD';
    return ToUtf32(Convert(kUtf16, kUtf32, Unit::kUtf16, AsBytes(text),
                           {reinterpret_cast<const char *>(&replacement), sizeof replacement}));
}

std::string WideToOem(std::u16string_view text) {
    return Convert(kUtf16, kCodePage936, Unit::kUtf16, AsBytes(text), "?");
}

std::u16string AnsiToWide(std::string_view text) {
    // The replacement must be in the target encoding, hence "?" as UTF-16 bytes.
    return ToWide(Convert(kCodePage936, kUtf16, Unit::kByteCode, text, AsBytes(u"?")));
}

std::string Utf8ToAnsi(std::string_view text) {
    return Convert(kUtf8, kCodePage936, Unit::kUtf8, text, "?");
}

std::string WideToUtf8(std::u16string_view text) {
    return Convert(kUtf16, kUtf8, Unit::kUtf16, AsBytes(text), "?");
}

std::u16string Utf8ToWide(std::string_view text) {
    return ToWide(Convert(kUtf8, kUtf16, Unit::kUtf8, text, AsBytes(u"?")));
}

std::u32string Utf8ToUtf32(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        size_t length = 0;
        char32_t c = 0, least = 0;
        if (lead < 0x80) {
            out += lead;
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead < 0xE0) {
            length = 2, c = lead & 0x1F, least = 0x80;
        } else if (lead >= 0xE0 && lead < 0xF0) {
            length = 3, c = lead & 0x0F, least = 0x800;
        } else if (lead >= 0xF0 && lead < 0xF5) {
            length = 4, c = lead & 0x07, least = 0x10000;
        }
        // length stays 0 for a continuation byte or a bad lead, and a sequence cut off by the end
        // also fails.
        bool ok = length > 0 && i + length <= text.size();
        for (size_t k = 1; ok && k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            ok = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        // least rejects overlong forms. E0 80 80 decodes to 0, below 0x800, so it fails.
        if (ok && c >= least && c <= 0x10FFFF && !(c >= 0xD800 && c < 0xE000)) {
            out += c;
            i += length;
        } else {
            out += U'?';
            // Only the lead is skipped, and later bytes are read afresh. E4 B8 41 gives '?', then
            // '?' for B8, then 'A'.
            ++i;
        }
    }
    return out;
}

std::string Utf32ToUtf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size() * 3);
    for (char32_t c : text) {
        // Surrogates and values past U+10FFFF become '?'. The branches below are the standard
        // encoding: 0x4E2D becomes E4 B8 AD.
        if (c > 0x10FFFF || (c >= 0xD800 && c < 0xE000))
            c = U'?';
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}
