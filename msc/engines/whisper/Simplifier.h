// Simplifier: Chinese text in simplified characters. whisper often writes traditional ones; the
// conversion is OpenCC's with Debian's tables (t2s: phrases first, then single characters).
#pragma once

#include <string>

namespace msc {

// `text` (UTF-8) with traditional characters made simplified; text without Chinese passes
// unchanged, and so does everything when OpenCC's tables cannot be opened. Thread-safe.
std::string ToSimplified(const std::string &text);

}  // namespace msc
