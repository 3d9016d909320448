/*
 * Reads and writes the sectioned container. IsValid checks the header, the key terminator, the
 * area length and the byte-sum checksum. Section walks the chain of length-prefixed records from
 * the start of the area to the wanted index, and Build lays the records out, pads them and fills
 * in the header. Section calls IsValid itself, so every lookup sums the whole area again before it
 * walks.
 */
#include "SectionedResource.h"

#include <algorithm>
#include <cstring>

#include "hwrbase/KeyedScramble.h"
#include "hwrbase/LittleEndian.h"

namespace v7 {

using hwrbase::AppendU32;
using hwrbase::PutU32;
using hwrbase::ReadU32;

namespace {

// A plain 32-bit sum of the bytes that wraps on overflow; Build sums the stored (possibly
// scrambled) bytes, so IsValid can check them without the key.
uint32_t Checksum(const unsigned char *area, size_t length) {
    uint32_t sum = 0;
    for (size_t i = 0; i < length; ++i)
        sum += area[i];
    return sum;
}

}  // namespace

bool SectionedResource::IsValid(const void *image, size_t size) {
    const auto *b = static_cast<const unsigned char *>(image);
    if (!b || size < kHeaderSize || b[0] != 1)
        return false;
    // The key must end with a NUL inside its 99 bytes, so readers such as Key's strnlen and a
    // later c_str stay inside the header.
    if (!std::memchr(b + kKeyOffset, 0, kMaxKey))
        return false;
    const uint32_t area = ReadU32(b + 164);
    // size is at least kHeaderSize here, so the subtraction cannot wrap.
    if (area == 0 || area > size - kHeaderSize)
        return false;
    return Checksum(b + kHeaderSize, area) == ReadU32(b + 168);
}

std::string SectionedResource::Key(const void *image) {
    const auto *b = static_cast<const unsigned char *>(image);
    return std::string(reinterpret_cast<const char *>(b + kKeyOffset),
                       strnlen(reinterpret_cast<const char *>(b + kKeyOffset), kMaxKey));
}

bool SectionedResource::Section(const void *image, size_t size, int index,
                                const unsigned char **data, uint32_t *length) {
    if (!IsValid(image, size) || index < 0)
        return false;
    const auto *b = static_cast<const unsigned char *>(image);
    // 64-bit positions keep at + record from wrapping when a record length is near 2^32.
    const uint64_t area = ReadU32(b + 164);
    const unsigned char *start = b + kHeaderSize;
    uint64_t at = 0;
    for (int i = 0;; ++i) {
        if (at + 8 > area)
            return false;
        const uint64_t record = ReadU32(start + at), dataLength = ReadU32(start + at + 4);
        // A record shorter than its 8-byte head would never advance the walk, and the data must
        // fit inside its own record.
        if (record < 8 || at + record > area || dataLength > record - 8)
            return false;
        if (i == index) {
            *data = start + at + 8;
            *length = static_cast<uint32_t>(dataLength);
            return true;
        }
        at += record;
    }
}

std::vector<unsigned char> SectionedResource::Build(
    const std::vector<std::vector<unsigned char>> &sections, const std::string &key) {
    std::vector<unsigned char> area;
    for (const auto &s : sections) {
        // For example, a 5-byte section pads to 8, which gives a record length of 16 and a data
        // length of 5.
        const size_t padded = (s.size() + 3) / 4 * 4;
        AppendU32(&area, static_cast<uint32_t>(8 + padded));
        AppendU32(&area, static_cast<uint32_t>(s.size()));
        const size_t at = area.size();
        area.insert(area.end(), s.begin(), s.end());
        // Only the data bytes are scrambled; the zero padding is stored as it is.
        if (!key.empty())
            hwrbase::KeyedScramble(&area[at], s.size(), key.c_str());
        area.resize(at + padded, 0);
    }
    std::vector<unsigned char> out(kHeaderSize + area.size(), 0);
    out[0] = 1;
    // At most 98 key bytes are copied, so the zeroed header always keeps the terminating NUL that
    // IsValid requires.
    std::memcpy(&out[kKeyOffset], key.data(), std::min(key.size(), kMaxKey - 1));
    PutU32(&out[164], static_cast<uint32_t>(area.size()));
    PutU32(&out[168], Checksum(area.data(), area.size()));
    if (!area.empty())
        std::memcpy(&out[kHeaderSize], area.data(), area.size());
    return out;
}

}  // namespace v7
