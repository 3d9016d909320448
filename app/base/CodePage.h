// Text conversions between Unicode (UTF-16 units), UTF-8 and the program's ANSI/OEM code page,
// Simplified Chinese (936, GBK). Characters the target cannot hold and undecodable bytes become
// '?', as the platform's converters do.
#pragma once

#include <string>
#include <string_view>

// The code points of UTF-16 text, a character outside the BMP one item. A surrogate without its
// partner becomes U+FFFD, the replacement character, which code points can hold.
std::u32string WideToUtf32(std::u16string_view text);

std::string WideToOem(std::u16string_view text);
std::u16string AnsiToWide(std::string_view text);
std::string Utf8ToAnsi(std::string_view text);
std::string WideToUtf8(std::u16string_view text);
std::u16string Utf8ToWide(std::string_view text);

// UTF-8 and code points, for code that works on whole characters (the semantic matcher). Decoded
// strictly (no overlong forms, surrogates or values past U+10FFFF); each undecodable byte becomes
// '?'. Encoding writes '?' for a value that is no character.
std::u32string Utf8ToUtf32(std::string_view text);
std::string Utf32ToUtf8(std::u32string_view text);
