// Small text helpers of the kit side: trimming, ASCII lower-casing, splitting, "key = value"
// items and strict number reading. Bytes outside ASCII (UTF-8 included) pass through untouched.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace hwrbase {

// Removes leading and trailing space, tab, line feed and carriage return.
std::string Trim(std::string_view text);
// Each byte through the ASCII lower-case mapping; other bytes stay.
std::string ToLower(std::string_view text);
// Pieces between the separators, empty ones included, except that an empty last piece is dropped:
// "a,,b," gives a, "", b.
std::vector<std::string> SplitString(std::string_view text, char separator);
// Maximal runs of characters that are not in `delimiters`; never an empty piece:
// "hwr..local." at "." gives hwr, local.
std::vector<std::string> Tokenize(std::string_view text, std::string_view delimiters);
bool StartsWith(std::string_view text, std::string_view prefix);

// The value of one hexadecimal digit (either case), or -1 for any other byte.
int HexDigitValue(char c);
// Integers as "%ld" writes them, doubles as "%lf" (six decimals).
std::string IntToString(long value);
std::string DoubleToString(double value);

// One "key = value" item split at its first '=', both sides trimmed; the key's case is kept.
// False when there is no '=' or the key is empty.
struct KeyValue {
    std::string key;
    std::string value;
};
bool SplitKeyValue(std::string_view item, KeyValue *out);

// Whole-text number reading: an optional sign and decimal digits (a real number also a fraction
// and an exponent), nothing before or after, the value inside [lo, hi] and finite. The locale
// does not matter. False leaves *out untouched.
bool ParseInteger(std::string_view text, long long lo, long long hi, long long *out);
bool ParseReal(std::string_view text, double lo, double hi, double *out);

}  // namespace hwrbase
