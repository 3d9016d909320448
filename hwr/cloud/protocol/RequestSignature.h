// The signature of a cloud request: x-request-date is the sender's local time written
// "YYYY-MM-DD hh:mm:ss", and x-session-key the MD5 digest (RFC 1321) of that text followed
// directly by the developer key, as 32 lower-case hexadecimal digits.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace cloudproto {

// 32 lower-case hexadecimal digits.
std::string Md5Hex(std::string_view bytes);
std::string SessionKey(std::string_view requestDate, std::string_view developerKey);

// "%04d-%02d-%02d %02d:%02d:%02d" of a broken-down time.
std::string FormatRequestDate(const std::tm &when);
// The local time now, so written.
std::string RequestDateNow();
// Reads a date written by FormatRequestDate (nothing before or after it, every field in its
// range) as a local time; false for anything else.
bool ParseRequestDate(std::string_view text, std::time_t *out);

// Compares two texts in time that depends only on their lengths.
bool ConstantTimeEquals(std::string_view a, std::string_view b);

}  // namespace cloudproto
