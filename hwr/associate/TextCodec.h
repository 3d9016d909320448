// The association's old names for its UTF-8 / UTF-16 conversion, which is hwr_base's (strict
// decoding, U+FFFD for a lone surrogate when encoding). Only the dictionary builder still calls
// them by these names; new code includes hwrbase/Utf.h.
#pragma once

#include "hwrbase/Utf.h"

namespace wa {

using hwrbase::Utf16ToUtf8;
using hwrbase::Utf8ToUtf16;

}  // namespace wa
