// Files of the program's tests: a fresh folder that goes away with the test, and whole files read
// and written in one call.
#pragma once

#include <string>

namespace qvtest {

// A fresh folder "<temporary folder>/<prefix>-XXXXXX", removed with its contents at destruction.
class TempDir {
  public:
    explicit TempDir(const std::string &prefix = "qv-test");
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::string &Path() const { return path_; }
    // `name` inside the folder (no check that it exists).
    std::string File(const std::string &name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

// The whole file, bytes as they are; empty when it cannot be read.
std::string ReadFile(const std::string &path);
// Replaces the file with `bytes`; false when it cannot be written.
bool WriteFile(const std::string &path, const std::string &bytes);

}  // namespace qvtest
