// The whisper engine's model-file check on arbitrary bytes: it refuses with a reason or accepts
// a structure whose counts it vouches for, and never reads past the file.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "engines/whisper/WhisperModelFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const int fd = memfd_create("model", 0);
    if (fd < 0 || write(fd, data, size) != static_cast<ssize_t>(size)) {
        if (fd >= 0)
            close(fd);
        return 0;
    }
    msc::WhisperModelInfo info;
    std::string error;
    const bool ok =
        msc::CheckWhisperModelFile("/proc/self/fd/" + std::to_string(fd), &info, &error);
    close(fd);
    if (ok ? info.tensors != 11 + 15 * info.nAudioLayer + 24 * info.nTextLayer : error.empty())
        __builtin_trap();
    return 0;
}
