// Conversion between UTF-8, UTF-16 and UTF-32: the one converter of the kit, its tools and its
// tests.
//
// Policy for invalid input, the same everywhere:
// - Decoding UTF-8 is strict. Overlong forms, surrogate code points, values past U+10FFFF, stray
//   continuation bytes and sequences cut short are refused: the call returns false and the caller
//   reports the text as malformed (a tool names the file and line). Nothing is guessed.
// - Encoding never fails. A lone surrogate in UTF-16, or a UTF-32 value that is no code point
//   (a surrogate, or past U+10FFFF), is written as U+FFFD.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace hwrbase {

inline constexpr char32_t kReplacementChar = 0xFFFD;

// Strict decoding; on false *out holds the code units decoded before the fault.
bool Utf8ToUtf32(std::string_view text, std::u32string *out);
bool Utf8ToUtf16(std::string_view text, std::u16string *out);
bool IsValidUtf8(std::string_view text);

// The UTF-8 form of one code point, appended.
void AppendUtf8(char32_t cp, std::string *out);
std::string Utf32ToUtf8(std::u32string_view text);
std::string Utf16ToUtf8(std::u16string_view text);
// The recognisers' 16-bit code units, as the engine cores hand them out.
std::string Utf16ToUtf8(const uint16_t *units, size_t count);

std::u16string Utf32ToUtf16(std::u32string_view text);
std::u32string Utf16ToUtf32(std::u16string_view text);

}  // namespace hwrbase
