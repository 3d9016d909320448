/*
 * Encodes and decodes base64url text without padding. The encoder turns each 3 bytes into 4
 * alphabet characters, and a 1- or 2-byte tail into 2 or 3 characters. The decoder feeds 6 bits
 * per character into an accumulator and emits a byte whenever 8 are held. It refuses any text the
 * encoder could not have produced.
 */
#include "Base64Url.h"

#include <cstdint>

namespace cloudd {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

int Value(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '-')
        return 62;
    if (c == '_')
        return 63;
    return -1;
}

}  // namespace

std::string Base64UrlEncode(std::string_view bytes) {
    std::string out;
    // This is enough for the padded length, and the unpadded text is never longer.
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const uint32_t v = static_cast<uint8_t>(bytes[i]) << 16 |
                           static_cast<uint8_t>(bytes[i + 1]) << 8 |
                           static_cast<uint8_t>(bytes[i + 2]);
        out.push_back(kAlphabet[v >> 18]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        out.push_back(kAlphabet[(v >> 6) & 63]);
        out.push_back(kAlphabet[v & 63]);
    }
    const size_t rest = bytes.size() - i;
    if (rest == 1) {
        // One byte left needs two characters for its 8 bits: "M" (0x4D) gives "TQ".
        const uint32_t v = static_cast<uint8_t>(bytes[i]) << 16;
        out.push_back(kAlphabet[v >> 18]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
    } else if (rest == 2) {
        const uint32_t v = static_cast<uint8_t>(bytes[i]) << 16 | static_cast<uint8_t>(bytes[i + 1])
                                                                      << 8;
        out.push_back(kAlphabet[v >> 18]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        out.push_back(kAlphabet[(v >> 6) & 63]);
    }
    return out;
}

bool Base64UrlDecode(std::string_view text, std::string *out) {
    // A single leftover character carries only 6 bits, less than one byte, so no encoding ends
    // that way.
    if (text.size() % 4 == 1)
        return false;
    std::string bytes;
    bytes.reserve(text.size() / 4 * 3 + 2);
    uint32_t acc = 0;
    int bits = 0;
    for (char c : text) {
        const int v = Value(c);
        if (v < 0)
            return false;
        // acc keeps shifting, and its high bits fall off the unsigned value. Only the low bits+8
        // bits are ever read.
        acc = (acc << 6) | static_cast<uint32_t>(v);
        bits += 6;
        // For "TQ", T (19) and Q (16) hold 12 bits. One byte, 0x4D, comes out and 4 bits stay, all
        // zero. "TR" would leave a 1 there and is refused below.
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<char>((acc >> bits) & 0xFF));
        }
    }
    // The bits left over must be zero, or another text would decode to the same bytes.
    if (bits > 0 && (acc & ((1u << bits) - 1)) != 0)
        return false;
    *out = std::move(bytes);
    return true;
}

}  // namespace cloudd
