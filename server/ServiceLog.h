// The service's own log: one line a message on stderr ("hwr-cloudd: warning: ..."), which the
// journal collects when systemd runs the service. The kit's lines go through the system library's
// log (--sys loglevel=...,logfile=...).
#pragma once

namespace cloudd {

inline constexpr int kLogFailure = 1;
inline constexpr int kLogWarning = 2;
inline constexpr int kLogInfo = 3;

// Lines above this level are dropped; 0 writes nothing.
void SetLogLevel(int level);
int LogLevel();
void Log(int level, const char *format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace cloudd
