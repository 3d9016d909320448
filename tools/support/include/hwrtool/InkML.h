// InkML: reading the traces of a document into ink, with the transcription it may carry, and
// writing ink as a plain document.
#pragma once

#include <string>

#include "hwrtool/Ink.h"

namespace hwrtool {

// Parses InkML: every <trace> (inside <traceGroup>s too) in document order, pen-up traces
// skipped; the X and Y channels of the first <traceFormat> (default X, Y first); explicit, first-
// and second-difference values ('!', '\'', '"'). Coordinates are then fitted to the stroke range:
// shifted so that none is negative, scaled down when wider than 32000, and fractional ink
// narrower than 256 units (millimetres, inches) scaled up to 1000 so that it keeps its precision;
// whole-number ink otherwise stays as written.
// `truth`, when given, receives the text of the first <annotation> whose type is "truth" or
// "transcription" (entities and character references decoded, runs of white space made one
// space, ends trimmed), or "" when there is none.
bool ParseInkML(const std::string &text, Ink &ink, std::string &error,
                std::string *truth = nullptr);
std::string WriteInkML(const Ink &ink);

}  // namespace hwrtool
