// Little-endian reads and writes of the kit's resource formats, safe at any alignment.
#pragma once

#include <cstdint>
#include <vector>

namespace hwrbase {

// The low byte comes first: bytes 34 12 read as 0x1234.
inline uint16_t ReadU16(const uint8_t *p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline int16_t ReadI16(const uint8_t *p) {
    // The same bits read as a two's-complement value: bytes FE FF give -2.
    return static_cast<int16_t>(ReadU16(p));
}
inline uint32_t ReadU32(const uint8_t *p) {
    // Each byte is widened before shifting, so p[3] << 24 cannot overflow a signed int.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

inline void PutU16(uint8_t *p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
// Byte i gets bits 8i..8i+7, so 0x12345678 is stored as 78 56 34 12.
inline void PutU32(uint8_t *p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

inline void AppendU16(std::vector<uint8_t> *out, uint16_t v) {
    out->push_back(static_cast<uint8_t>(v));
    out->push_back(static_cast<uint8_t>(v >> 8));
}
inline void AppendU32(std::vector<uint8_t> *out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace hwrbase
