/*
 * Hands text to a callback one line at a time, numbered from 1, and stops at the first line
 * refused, as "line N: WHAT".
 */
#include "hwrtool/TextLines.h"

#include <sstream>

namespace hwrtool {

bool ReadNumberedLines(const std::string &text,
                       const std::function<bool(const std::string &line, std::string *what)> &read,
                       std::string *error) {
    std::istringstream in(text);
    std::string line, what;
    // getline drops the LF but keeps any CR, and it still reads a last line that has no LF.
    for (int number = 1; std::getline(in, line); ++number)
        if (!read(line, &what)) {
            *error = "line " + std::to_string(number) + ": " + what;
            return false;
        }
    return true;
}

}  // namespace hwrtool
