// The strict UTF-8 decoder: every form agrees on what is valid, and valid text survives the
// round trip through UTF-32 and UTF-16 byte for byte.
#include <cstdlib>
#include <string>

#include "hwrbase/Utf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);
    std::u32string wide;
    std::u16string units;
    const bool valid = hwrbase::Utf8ToUtf32(text, &wide);
    if (hwrbase::Utf8ToUtf16(text, &units) != valid || hwrbase::IsValidUtf8(text) != valid)
        std::abort();
    if (valid && (hwrbase::Utf32ToUtf8(wide) != text || hwrbase::Utf16ToUtf8(units) != text ||
                  hwrbase::Utf16ToUtf32(units) != wide))
        std::abort();
    // Whatever the input, what the encoders write is valid.
    if (!hwrbase::IsValidUtf8(hwrbase::Utf32ToUtf8(std::u32string(wide.begin(), wide.end()))))
        std::abort();
    return 0;
}
