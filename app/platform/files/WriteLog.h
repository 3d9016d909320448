// WriteLog: the program's run-time log, "word.log" in the program directory. Each line is the
// local time "YYYY-MM-DD hh:mm:ss", a tab, the text and CR CR LF - the file has always looked so.
// The log is bounded: a line that would take it past kWordLogLimit first moves the whole file to
// "word.log.1" (replacing the older one), so the two together never hold much more than twice
// the limit.
#pragma once

#include <cstdint>
#include <string_view>

// The size word.log may reach before it is rotated.
constexpr int64_t kWordLogLimit = 1 << 20;

// Appends `text` (bytes in the OEM code page) as one line; returns -1 when the file cannot be
// opened, else 0. Safe from any thread, and from other copies of the program sharing the
// directory: every line is one append, and a rotation never splits or loses a line.
int WriteLog(std::string_view text);
// The same for a Unicode text, converted to the OEM code page first.
int WriteLog(std::u16string_view text);
