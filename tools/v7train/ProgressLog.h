// The progress lines of a training run: on stdout and appended to the state folder's
// "progress.log", each flushed as it is written.
#pragma once

#include <cstdio>
#include <string>

namespace v7train {

class ProgressLog {
  public:
    // A log that cannot be opened leaves stdout alone.
    explicit ProgressLog(const std::string &path) : file_(std::fopen(path.c_str(), "a")) {}
    ~ProgressLog() {
        if (file_)
            std::fclose(file_);
    }
    ProgressLog(const ProgressLog &) = delete;
    ProgressLog &operator=(const ProgressLog &) = delete;

    // printf-style; a line is at most 1023 bytes.
    void Say(const char *format, ...) __attribute__((format(printf, 2, 3)));

  private:
    FILE *file_;
};

}  // namespace v7train
