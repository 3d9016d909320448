// Text files the tools read a line at a time (n-gram counts, weight listings): each line handed
// over with its number, and the first line that is wrong reported as "line N: what is wrong".
#pragma once

#include <functional>
#include <string>

namespace hwrtool {

// Calls `read` on each line of `text` (a line ends at LF, which the line does not include; a CR
// before it stays, and a last line without LF counts). When `read` returns false with what is
// wrong in *what, reading stops: false, with "line N: " and that in *error.
bool ReadNumberedLines(const std::string &text,
                       const std::function<bool(const std::string &line, std::string *what)> &read,
                       std::string *error);

}  // namespace hwrtool
