// Replaces a whole file so that it is never seen half-written: the bytes go to a new file beside
// it, which is flushed to disk and renamed over the old one, and the folder is flushed too. A
// crash, a kill or a full disk while writing leaves the previous file as it was. The one way the
// kit side replaces a user's or a build's file.
//
// The new file is "<name>.new-XXXXXX" in the same folder, locked from its making to its rename. A
// writer killed half way leaves it behind; the next writer of the same file removes such
// left-overs (unlocked ones only, so never a live writer's).
// A symbolic link is followed: the file it points at is replaced, the link stays. The replaced
// file keeps its permission bits; a new one gets 0666 less the umask.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace hwrbase {

struct ReplaceFailure {
    enum Stage {
        kNone,
        kCreate,  // the new file could not be made
        kWrite,   // writing, flushing or renaming failed
    } stage = kNone;
    int error = 0;  // errno of the failed step

    // "cannot create PATH: reason" or "cannot write PATH: reason"; empty when nothing failed.
    std::string Describe(const std::string &path) const;
};

class ReplacingFile {
  public:
    explicit ReplacingFile(std::string path);
    ~ReplacingFile();  // abandons the new file unless Commit succeeded
    ReplacingFile(const ReplacingFile &) = delete;
    ReplacingFile &operator=(const ReplacingFile &) = delete;

    // Makes the new file. False (see failure()) when it cannot be made.
    bool Open();
    // Appends bytes to the new file; false once anything has failed.
    bool Write(const void *data, size_t size);
    bool Write(std::string_view bytes) { return Write(bytes.data(), bytes.size()); }
    // Flushes the new file to disk and renames it over the old one. False leaves the old file.
    bool Commit();
    // Removes the new file; the old one stays. Harmless when nothing is open.
    void Abandon();

    const std::string &path() const { return m_path; }
    const ReplaceFailure &failure() const { return m_failure; }

  private:
    bool Fail(ReplaceFailure::Stage stage, int error);

    std::string m_path;    // the file to replace (a link resolved)
    std::string m_newPath;  // the new file while it is being written
    int m_fd = -1;
    ReplaceFailure m_failure;
};

// The whole of `bytes` in place of the file at `path`; false (with *failure when given) leaves the
// old file as it was.
bool ReplaceFileContents(const std::string &path, std::string_view bytes,
                         ReplaceFailure *failure = nullptr);

// Removes new files that killed writers of `path` left behind (see above); returns how many.
// Open does this on its own; exposed for tests and for callers that never write again.
int RemoveStaleReplacements(const std::string &path);

}  // namespace hwrbase
