// Small text helpers of the program and its speech library: trimming, ASCII lower-casing and
// "key = value" items. Bytes outside ASCII (UTF-8, GBK) pass through untouched.
#pragma once

#include <string>
#include <string_view>

namespace appbase {

// Without leading and trailing space, tab, carriage return and line feed.
std::string_view Trim(std::string_view text);
// Each ASCII capital in lower case (or each small letter in upper case); every other byte as it
// was.
std::string ToLowerAscii(std::string_view text);
std::string ToUpperAscii(std::string_view text);
// Whether the texts are the same but for the case of ASCII letters.
bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b);

// One "key = value" item, split at its first '=' and trimmed on both sides. False when there is
// no '=' or the key is empty.
bool SplitKeyValue(std::string_view item, std::string_view *key, std::string_view *value);

}  // namespace appbase
