/*
 * Formats each message once and writes it to stdout and the open log file, flushing both.
 */
#include "ProgressLog.h"

#include <cstdarg>

namespace v7train {

void ProgressLog::Say(const char *format, ...) {
    char buf[1024];
    va_list args;
    va_start(args, format);
    // Longer output is cut to fit buf.
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    std::fputs(buf, stdout);
    std::fflush(stdout);
    if (file_) {
        std::fputs(buf, file_);
        std::fflush(file_);
    }
}

}  // namespace v7train
