// Replaces a small file of the program (settings, the autostart entry, a model's cepstral mean)
// so that it is never seen half-written: the bytes go to "<path>.new", which is flushed to disk
// and renamed over the file, and the folder is flushed too. A crash leaves the old file; the
// program runs once per session, so the next write simply takes the ".new" name over again.
// The replaced file keeps its permission bits; a new one gets `mode` (less the umask).
#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>

namespace appbase {

// 0, or the errno of the step that failed (the old file is then as it was).
int ReplaceFile(const std::string &path, std::string_view bytes, mode_t mode = 0644);

}  // namespace appbase
