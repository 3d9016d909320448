// Hands the network's output of one segment, with the stroke each output frame starts in, to
// the session's output function (parameter kWfsOutputFunction), for callers that score readings
// of their own against the network.
#pragma once

#include "V7EngineRecord.h"

namespace v7 {

// Called after the network has run on segment `line` (its frames still built) and gave
// `outFrames` output frames; the session's output function must be set.
void ReportSegmentOutput(iWFS_Session *s, int line, int outFrames);

}  // namespace v7
