// The confirmation form's escaping: ASCII letters and digits stay, every other byte becomes '%'
// and two upper-case hexadecimal digits (a blank is %20; each byte of a UTF-8 character is
// escaped on its own).
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace cloudproto {

std::string EscapeFormValue(std::string_view bytes);
// Reverses the escaping, and the wider form rules a sender may use ('+' for a blank, unescaped
// punctuation). False for a '%' not followed by two hexadecimal digits.
bool UnescapeFormValue(std::string_view text, std::string *out);
// "name=value&name=value" with escaped names and values; a later field replaces an earlier one
// of the same name. False when a piece does not unescape.
bool ParseForm(std::string_view body, std::map<std::string, std::string> *fields);

}  // namespace cloudproto
