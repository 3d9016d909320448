// The result token the service hands out with a recognition: everything a later confirmation
// needs (which recognition, of which application, the ink and the candidates), compressed and
// signed with HMAC-SHA-256 under the service's secret. Any instance that holds the secret
// confirms any recognition without asking the one that made it, and nothing is stored before a
// confirmation. The client treats the token as opaque text.
//
// Form: "1." + base64url(zlib(content)) + "." + base64url(HMAC-SHA-256(secret, everything before
// the second '.')). Content, little-endian: 16 bytes recognition id, u64 time of issue (ms since
// 1970, UTC), then the texts application key, capability key, task configuration (each u32 length
// and bytes), u32 candidate count and per candidate its text and u32 count of u16 values, and
// last the ink (u32 length and bytes).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cloudd {

struct TokenCandidate {
    std::string text;
    std::vector<uint16_t> values;
};

struct TokenContent {
    std::array<uint8_t, 16> id{};
    int64_t issuedMs = 0;
    std::string appKey;
    std::string capkey;
    std::string taskConfig;
    std::vector<TokenCandidate> candidates;
    std::string ink;

    // The recognition id as 32 lower-case hexadecimal digits.
    std::string IdText() const;
};

class TokenSigner {
  public:
    // Content larger than this, uncompressed, is refused when a token is opened.
    static constexpr size_t kMaxContent = 1 << 20;
    // Shorter secrets are refused by the service's start.
    static constexpr size_t kMinSecret = 32;

    explicit TokenSigner(std::string secret) : secret_(std::move(secret)) {}

    std::string Sign(const TokenContent &content) const;
    // False for anything but a token this secret signed, whole and unchanged.
    bool Open(std::string_view token, TokenContent *content) const;

  private:
    std::string Mac(std::string_view signedPart) const;

    std::string secret_;
};

// A fresh recognition id from the system's random source.
std::array<uint8_t, 16> NewRecognitionId();

}  // namespace cloudd
