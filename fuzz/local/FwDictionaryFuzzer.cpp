// Random bytes through the two readers of the multi-character engine's resources (fwlib.dic and
// wwlib.dic), with lookups on every image they accept. Byte 0 picks the reader; the image is an
// exact-size copy of the rest, so that a read past its end is caught.
#include <cstdint>
#include <cstring>
#include <memory>

#include "FwLibrary.h"
#include "WordLibrary.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    const size_t n = size - 1;
    std::unique_ptr<uint8_t[]> image(new uint8_t[n ? n : 1]);
    std::memcpy(image.get(), data + 1, n);
    if (data[0] & 1) {
        fweng::FwLibraryView lib;
        if (fweng::ParseFwLibrary(image.get(), n, &lib) != fweng::kFwLibOk)
            return 0;
        for (int a : {0, 0x61, 0x4E2D, 0xFFFF})
            for (int b : {0x61, 0x7A, 0x56FD, 0xFFFF})
                fweng::BigramCost(lib, static_cast<uint16_t>(a), static_cast<uint16_t>(b));
        return 0;
    }
    fweng::WordLibraryView words;
    if (fweng::ParseWordLibrary(image.get(), n, &words) != fweng::kWwLibOk)
        return 0;
    // Walk every path of a few letters, as the word search does.
    const char letters[] = "etaoin'";
    uint32_t frontier[64] = {0};
    int count = 1;
    for (int depth = 0; depth < 3; ++depth) {
        uint32_t next[64];
        int nextCount = 0;
        for (int i = 0; i < count; ++i) {
            const fweng::WordNode node = fweng::ReadWordNode(words, frontier[i]);
            for (const char *c = letters; *c && nextCount < 64; ++c) {
                uint32_t child = 0;
                if (fweng::WordChild(words, node, static_cast<uint8_t>(*c), &child))
                    next[nextCount++] = child;
            }
        }
        std::memcpy(frontier, next, sizeof(uint32_t) * nextCount);
        count = nextCount;
    }
    return 0;
}
