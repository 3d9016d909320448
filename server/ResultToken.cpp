/*
 * Builds and opens the result tokens. Sign lays the content out as little-endian fields and
 * compresses them with zlib behind a 4-byte uncompressed length. It base64url-encodes that after
 * the version prefix and appends an HMAC-SHA-256 of the prefix and text. Open walks the same path
 * backwards and checks the MAC before it decompresses or parses anything, so only bytes this
 * secret signed reach the Reader. The Reader bounds every read by what is left, and Open accepts
 * the content only when it is used up exactly.
 */
#include "ResultToken.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <zlib.h>

#include <cstring>

#include "Base64Url.h"
#include "hwrbase/LittleEndian.h"
#include "protocol/RequestSignature.h"

namespace cloudd {

namespace {

// Open refuses any token that does not start with these two characters before it decodes anything.
constexpr char kVersion[] = "1.";

void PutText(std::vector<uint8_t> *out, std::string_view text) {
    hwrbase::AppendU32(out, static_cast<uint32_t>(text.size()));
    out->insert(out->end(), text.begin(), text.end());
}

// The low 32 bits go first, so the whole u64 is little-endian; Reader::U64 reads the halves back
// in the same order.
void PutU64(std::vector<uint8_t> *out, uint64_t v) {
    hwrbase::AppendU32(out, static_cast<uint32_t>(v));
    hwrbase::AppendU32(out, static_cast<uint32_t>(v >> 32));
}

// A cursor over the content that refuses to read past its end.
class Reader {
  public:
    explicit Reader(std::string_view bytes) : p_(bytes.data()), left_(bytes.size()) {}

    bool Bytes(void *out, size_t n) {
        if (n > left_)
            return false;
        memcpy(out, p_, n);
        p_ += n;
        left_ -= n;
        return true;
    }
    bool U32(uint32_t *v) {
        uint8_t b[4];
        if (!Bytes(b, 4))
            return false;
        *v = hwrbase::ReadU32(b);
        return true;
    }
    bool U16(uint16_t *v) {
        uint8_t b[2];
        if (!Bytes(b, 2))
            return false;
        *v = hwrbase::ReadU16(b);
        return true;
    }
    bool U64(uint64_t *v) {
        uint32_t lo, hi;
        if (!U32(&lo) || !U32(&hi))
            return false;
        *v = static_cast<uint64_t>(hi) << 32 | lo;
        return true;
    }
    // The length is checked against what is left before anything is copied, so a stated length of
    // 4000 with 10 bytes left fails instead of reading past the end.
    bool Text(std::string *out) {
        uint32_t n;
        if (!U32(&n) || n > left_)
            return false;
        out->assign(p_, n);
        p_ += n;
        left_ -= n;
        return true;
    }
    size_t Left() const { return left_; }

  private:
    const char *p_;
    size_t left_;
};

// The first 4 bytes hold the uncompressed size, which Uncompress needs to size its buffer;
// compressBound leaves room for the worst case and the string is then cut to what compress2 used,
// at zlib's fastest level 1; gives an empty string when compress2 fails.
std::string Compress(const std::vector<uint8_t> &raw) {
    uLongf size = compressBound(raw.size());
    std::string out(4 + size, '\0');
    hwrbase::PutU32(reinterpret_cast<uint8_t *>(out.data()), static_cast<uint32_t>(raw.size()));
    if (compress2(reinterpret_cast<Bytef *>(out.data() + 4), &size, raw.data(), raw.size(), 1) !=
        Z_OK)
        return "";
    out.resize(4 + size);
    return out;
}

bool Uncompress(std::string_view packed, std::string *raw) {
    if (packed.size() < 4)
        return false;
    // The stated size is capped at kMaxContent before the buffer is allocated, and a size that
    // differs from what zlib actually yields is refused as well.
    const uint32_t size = hwrbase::ReadU32(reinterpret_cast<const uint8_t *>(packed.data()));
    if (size > TokenSigner::kMaxContent)
        return false;
    std::string out(size, '\0');
    uLongf got = size;
    if (uncompress(reinterpret_cast<Bytef *>(out.data()), &got,
                   reinterpret_cast<const Bytef *>(packed.data() + 4), packed.size() - 4) != Z_OK ||
        got != size)
        return false;
    *raw = std::move(out);
    return true;
}

}  // namespace

std::string TokenContent::IdText() const {
    static const char kHex[] = "0123456789abcdef";
    std::string s;
    for (uint8_t b : id) {
        s.push_back(kHex[b >> 4]);
        s.push_back(kHex[b & 15]);
    }
    return s;
}

// Every 16 bytes come from OpenSSL's random source, so two recognitions are told apart without any
// shared counter.
std::array<uint8_t, 16> NewRecognitionId() {
    std::array<uint8_t, 16> id{};
    if (RAND_bytes(id.data(), static_cast<int>(id.size())) != 1) {
        // The system's random source failing is not something to go on from quietly.
        abort();
    }
    return id;
}

std::string TokenSigner::Mac(std::string_view signedPart) const {
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    HMAC(EVP_sha256(), secret_.data(), static_cast<int>(secret_.size()),
         reinterpret_cast<const unsigned char *>(signedPart.data()), signedPart.size(), mac, &size);
    return std::string(reinterpret_cast<char *>(mac), size);
}

std::string TokenSigner::Sign(const TokenContent &c) const {
    std::vector<uint8_t> raw;
    raw.insert(raw.end(), c.id.begin(), c.id.end());
    PutU64(&raw, static_cast<uint64_t>(c.issuedMs));
    PutText(&raw, c.appKey);
    PutText(&raw, c.capkey);
    PutText(&raw, c.taskConfig);
    hwrbase::AppendU32(&raw, static_cast<uint32_t>(c.candidates.size()));
    for (const TokenCandidate &cand : c.candidates) {
        PutText(&raw, cand.text);
        hwrbase::AppendU32(&raw, static_cast<uint32_t>(cand.values.size()));
        for (uint16_t v : cand.values)
            hwrbase::AppendU16(&raw, v);
    }
    PutText(&raw, c.ink);
    // The MAC covers the version prefix and the encoded content, which is exactly the text before
    // the last '.' that Open recomputes it over.
    const std::string signedPart = kVersion + Base64UrlEncode(Compress(raw));
    return signedPart + "." + Base64UrlEncode(Mac(signedPart));
}

bool TokenSigner::Open(std::string_view token, TokenContent *content) const {
    // The base64url alphabet has no '.', so the last dot is the one before the MAC; dot < 2
    // refuses a dot that falls inside the prefix.
    const size_t dot = token.rfind('.');
    if (token.substr(0, 2) != kVersion || dot == std::string_view::npos || dot < 2)
        return false;
    const std::string_view signedPart = token.substr(0, dot);
    // The MAC is compared in constant time and before any decoding, so nothing unsigned is
    // decompressed.
    std::string mac;
    if (!Base64UrlDecode(token.substr(dot + 1), &mac) ||
        !cloudproto::ConstantTimeEquals(mac, Mac(signedPart)))
        return false;
    std::string packed, raw;
    if (!Base64UrlDecode(signedPart.substr(2), &packed) || !Uncompress(packed, &raw))
        return false;

    Reader r(raw);
    TokenContent c;
    uint64_t issued = 0;
    uint32_t count = 0;
    if (!r.Bytes(c.id.data(), c.id.size()) || !r.U64(&issued) || !r.Text(&c.appKey) ||
        !r.Text(&c.capkey) || !r.Text(&c.taskConfig) || !r.U32(&count))
        return false;
    c.issuedMs = static_cast<int64_t>(issued);
    // Every candidate takes at least 8 bytes: a count beyond what is left is a lie.
    if (count > r.Left() / 8)
        return false;
    // The check above bounds this resize: with 100 bytes left, at most 12 candidates can be
    // claimed.
    c.candidates.resize(count);
    for (TokenCandidate &cand : c.candidates) {
        uint32_t values = 0;
        // Each value takes 2 bytes, so a count above half of what is left is refused before the
        // resize.
        if (!r.Text(&cand.text) || !r.U32(&values) || values > r.Left() / 2)
            return false;
        cand.values.resize(values);
        for (uint16_t &v : cand.values) {
            if (!r.U16(&v))
                return false;
        }
    }
    // Bytes left over after the ink make the token invalid, so the content must match the layout
    // exactly.
    if (!r.Text(&c.ink) || r.Left() != 0)
        return false;
    *content = std::move(c);
    return true;
}

}  // namespace cloudd
