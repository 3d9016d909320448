// Writes a whole file so that it is never left half-written: the bytes go to a new file beside
// it, are flushed to disk, and the new file is renamed over the old one. A crash or a full disk
// while writing leaves the previous file as it was.
//
// The new file is named after the one it replaces: "<file>.XXXXXX", six letters and digits, mode
// 0600. Its writer holds an exclusive flock(2) on it from creation to the rename, so a temporary
// that nobody holds was left by a writer that died (kill -9, a power cut). Each write first removes
// such temporaries of the same file: regular files of this name pattern, owned by this user, with
// mode 0600, that no live writer holds. (A file of the user's own that matches all of that, such as
// a "wa.user.dct.backup" made with mode 0600, would be taken for one.)
#pragma once

#include <cstddef>
#include <string>

namespace wa {

struct WriteFailure {
    enum Stage { kNone, kCreate, kWrite } stage = kNone;
    int error = 0;  // errno of the failed step
};

// True when `path` now holds exactly the `size` bytes; else *failure tells what went wrong
// (kCreate: the new file could not be made; kWrite: writing, flushing or renaming failed).
bool WriteReplacing(const std::string &path, const void *data, size_t size, WriteFailure *failure);

// Removes the temporaries of `path` that dead writers left behind (see above); returns how many.
// WriteReplacing does this before it writes.
int RemoveStaleTemporaries(const std::string &path);

}  // namespace wa
