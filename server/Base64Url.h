// Base64 with the URL- and file-safe alphabet ('-' and '_'), without padding (RFC 4648 §5).
#pragma once

#include <string>
#include <string_view>

namespace cloudd {

std::string Base64UrlEncode(std::string_view bytes);
// Strict: only the alphabet, no padding, no length that no encoding produces, no stray bits.
bool Base64UrlDecode(std::string_view text, std::string *out);

}  // namespace cloudd
