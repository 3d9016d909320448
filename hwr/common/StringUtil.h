// The frame's string helpers (trimming, ASCII lower-casing, splitting, numbers) under the names
// the frame has always used; they are the kit side's own, written once in hwrbase/Text.h.
#pragma once

#include "hwrbase/Text.h"

namespace qvcommon {

using hwrbase::DoubleToString;
using hwrbase::IntToString;
using hwrbase::SplitString;
using hwrbase::StartsWith;
using hwrbase::Tokenize;
using hwrbase::ToLower;
using hwrbase::Trim;

}  // namespace qvcommon
