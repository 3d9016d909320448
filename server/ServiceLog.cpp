#include "ServiceLog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace cloudd {

namespace {
std::atomic<int> g_level{kLogWarning};
}

void SetLogLevel(int level) {
    g_level = level;
}

int LogLevel() {
    return g_level;
}

void Log(int level, const char *format, ...) {
    if (level > g_level || level <= 0)
        return;
    static const char *const kNames[] = {"", "error: ", "warning: ", ""};
    char text[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // One write per line, so that lines of several threads do not interleave.
    const std::string line =
        std::string("hwr-cloudd: ") + kNames[level < 4 ? level : 3] + text + "\n";
    fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace cloudd
