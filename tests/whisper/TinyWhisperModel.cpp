/*
 * Writes a model file in whisper.cpp's layout with seeded random weights. WriteTinyWhisperModel
 * streams the header, a random mel filter bank, the text-token strings from TokenText and then
 * every tensor, all through one Writer whose failure flag is read only at the end. The tensor,
 * norm, attention and mlp lambdas share that Writer and one mt19937, so the order of the tensor
 * calls decides which random numbers each tensor gets. On one standard library, the same seed
 * gives the same weights. Half packs the float16 tensors.
 */
#include "TinyWhisperModel.h"

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace qvtest {

namespace {

constexpr int32_t kMagic = 0x67676d6c;
// kMels by kFft floats make the filter bank: 80 × 201 = 16080 floats, or 64320 bytes, a size
// WhisperEngineTest adds up to find the vocabulary count.
constexpr int32_t kAudioCtx = 1500, kTextCtx = 448, kMels = 80, kFft = 201;
constexpr int32_t kState = 16, kHeads = 2, kLayers = 1;
// Text tokens: ids below whisper.cpp's end-of-text token (50256 in English-only vocabularies,
// 50257 in multilingual ones).
// whisper.cpp looks the blank up by its text (the GPT-2 vocabulary has it at 220).
constexpr int32_t kBlankToken = 220;
// Only ids below these counts get a string, and this number, not the header's vocab, is the count
// written before them; the token embedding still has a row for every id up to vocab.
constexpr int32_t kTextTokensEnglish = 50256, kTextTokensMultilingual = 50257;

// IEEE half precision of a float in the normal range of halves (or zero), rounded to nearest.
uint16_t Half(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    const uint16_t sign = static_cast<uint16_t>((bits >> 16) & 0x8000);
    // Rebiases float's exponent (bias 127) to the half's (bias 15): 0.5f has bits 0x3F000000, an
    // exponent field of 126, giving 14.
    const int exponent = static_cast<int>((bits >> 23) & 0xFF) - 127 + 15;
    if (exponent <= 0)
        return sign;                                 // too small for a normal half: zero
    uint32_t mantissa = (bits & 0x7FFFFF) + 0x1000;  // round at the 13th bit
    uint32_t e = static_cast<uint32_t>(exponent);
    // The rounding carried out of the 23 mantissa bits, e.g. 0x7FF000 + 0x1000 reaches bit 23: the
    // value is then the next power of two, so the mantissa is cleared and the exponent raised.
    if (mantissa & 0x800000) {
        mantissa = 0;
        ++e;
    }
    // The top 10 mantissa bits go under the 5-bit exponent, so 0.5f comes out as 0x3800. The
    // values given here are random weights in [-0.5, 0.5), so the exponent stays inside the half's
    // range.
    return static_cast<uint16_t>(sign | (e << 10) | (mantissa >> 13));
}

// Writes to a FILE it does not own, since the caller closes it, and remembers whether every write
// so far succeeded.
class Writer {
  public:
    explicit Writer(FILE *f) : m_file(f) {}
    // Little-endian by shifting, whatever the host order: 51865 (0xCA99) goes out as 99 CA 00 00.
    void Int(int32_t v) {
        const unsigned char b[4] = {
            static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
            static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
        Bytes(b, 4);
    }
    void Floats(const std::vector<float> &v) { Bytes(v.data(), v.size() * sizeof(float)); }
    void Halves(const std::vector<float> &v) {
        std::vector<uint16_t> h(v.size());
        for (size_t i = 0; i < v.size(); ++i)
            h[i] = Half(v[i]);
        Bytes(h.data(), h.size() * sizeof(uint16_t));
    }
    // Once a write fails, m_ok stays false and the && skips every later fwrite, so a failure
    // midway leaves a short file and Ok() reports false.
    void Bytes(const void *p, size_t n) { m_ok = m_ok && std::fwrite(p, 1, n, m_file) == n; }
    bool Ok() const { return m_ok; }

  private:
    FILE *m_file;
    bool m_ok = true;
};

// A token's text: common Chinese characters and short Latin words, all of them whole UTF-8.
std::string TokenText(int32_t id) {
    if (id == kBlankToken)
        return " ";
    // Every third id is a Latin word: a blank, then the base-26 digits of id / 3 + 1, lowest
    // first, with at most five letters. Id 3 gives v = 2 and so " c", and id 0 gives " b".
    if (id % 3 == 0) {
        std::string w = " ";
        for (int32_t v = id / 3 + 1; v > 0 && w.size() < 6; v /= 26)
            w += static_cast<char>('a' + v % 26);
        return w;
    }
    // Every other id is a character from 0x4E00 to 0x9FA4, which is always three UTF-8 bytes: id 1
    // gives U+4E07, the bytes E4 B8 87.
    const uint32_t cp = 0x4E00 + static_cast<uint32_t>(id) * 7u % 0x51A5;
    std::string s;
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
    return s;
}

}  // namespace

bool WriteTinyWhisperModel(const std::string &path, TinyWhisperModelOptions options) {
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    Writer out(f);
    // One generator serves the filter bank and every random tensor, in call order.
    std::mt19937 rng(options.seed);
    std::uniform_real_distribution<float> weight(-0.5f, 0.5f);
    // A multilingual vocabulary has one token more than an English-only one, and the end-of-text
    // id (textTokens) moves by the same one.
    const int32_t vocab = options.multilingual ? 51865 : 51864;
    const int32_t textTokens = options.multilingual ? kTextTokensMultilingual : kTextTokensEnglish;

    out.Int(kMagic);
    // Eleven ints follow the magic: the encoder's context, state, heads and layers, then the
    // decoder's, the mel count and the float16 type. WhisperEngineTest patches the last of these
    // at byte 4 + 10 × 4.
    for (int32_t v : {vocab, kAudioCtx, kState, kHeads, kLayers, kTextCtx, kState, kHeads, kLayers,
                      kMels, int32_t{1} /* float16 */})
        out.Int(v);
    out.Int(kMels);
    out.Int(kFft);
    std::vector<float> filters(kMels * kFft);
    for (float &x : filters)
        x = (weight(rng) + 0.5f) * 0.02f;
    out.Floats(filters);
    out.Int(textTokens);
    for (int32_t id = 0; id < textTokens; ++id) {
        const std::string t = TokenText(id);
        out.Int(static_cast<int32_t>(t.size()));
        out.Bytes(t.data(), t.size());
    }

    // One tensor: dims innermost first, as ggml counts them. As in the conversion script, the
    // matrices are float16 and the vectors, the convolutions' biases and the positional
    // embeddings float32.
    auto tensor = [&](const std::string &name, std::vector<int32_t> ne, float fill = 2.0f) {
        // Only tensors of two or more dims that are neither a bias nor a positional embedding are
        // float16, so the convolution biases, shaped {1, kState}, stay float32.
        const bool half = ne.size() >= 2 && name.find(".bias") == std::string::npos &&
                          name.find("positional_embedding") == std::string::npos;
        out.Int(static_cast<int32_t>(ne.size()));
        out.Int(static_cast<int32_t>(name.size()));
        out.Int(half ? 1 : 0);
        size_t n = 1;
        for (int32_t d : ne) {
            out.Int(d);
            n *= static_cast<size_t>(d);
        }
        out.Bytes(name.data(), name.size());
        std::vector<float> data(n);
        // 2.0 lies outside the random range and so means "no fill": the norms pass 1.0 and 0.0,
        // and every other tensor draws from rng.
        for (float &x : data)
            x = fill < 2.0f ? fill : weight(rng);
        // Ids run in the outer dim, 16 floats a row, so the end-of-text row starts at textTokens ×
        // 16, which is 804112 in a multilingual file.
        if (name == "decoder.token_embedding.weight") {
            // The end-of-text token's row is zero, so its logit never wins against the random
            // ones: every decode says something.
            for (int32_t i = 0; i < kState; ++i)
                data[static_cast<size_t>(textTokens) * kState + i] = 0.0f;
        }
        if (half)
            out.Halves(data);
        else
            out.Floats(data);
    };
    // Layer norms start as the identity: weight 1, bias 0.
    auto norm = [&](const std::string &prefix) {
        tensor(prefix + ".weight", {kState}, 1.0f);
        tensor(prefix + ".bias", {kState}, 0.0f);
    };
    // Query and value have biases, key has none, and each matrix is kState × kState.
    auto attention = [&](const std::string &prefix) {
        tensor(prefix + ".query.weight", {kState, kState});
        tensor(prefix + ".query.bias", {kState});
        tensor(prefix + ".key.weight", {kState, kState});
        tensor(prefix + ".value.weight", {kState, kState});
        tensor(prefix + ".value.bias", {kState});
        tensor(prefix + ".out.weight", {kState, kState});
        tensor(prefix + ".out.bias", {kState});
    };
    auto mlp = [&](const std::string &prefix) {
        norm(prefix + ".mlp_ln");
        // The hidden layer is 4 × kState = 64 wide.
        tensor(prefix + ".mlp.0.weight", {kState, 4 * kState});
        tensor(prefix + ".mlp.0.bias", {4 * kState});
        tensor(prefix + ".mlp.2.weight", {4 * kState, kState});
        tensor(prefix + ".mlp.2.bias", {kState});
    };

    // The last tensor written, decoder.ln.bias (a 15-character name, 16 floats), is the one
    // WhisperEngineTest cuts off to truncate the file between tensors.
    tensor("encoder.positional_embedding", {kState, kAudioCtx});
    tensor("encoder.conv1.weight", {3, kMels, kState});
    tensor("encoder.conv1.bias", {1, kState});
    tensor("encoder.conv2.weight", {3, kState, kState});
    tensor("encoder.conv2.bias", {1, kState});
    for (int32_t i = 0; i < kLayers; ++i) {
        const std::string b = "encoder.blocks." + std::to_string(i);
        mlp(b);
        norm(b + ".attn_ln");
        attention(b + ".attn");
    }
    norm("encoder.ln_post");
    tensor("decoder.positional_embedding", {kState, kTextCtx});
    // One row per vocabulary id, special tokens included: 51865 × 16 floats in a multilingual
    // file.
    tensor("decoder.token_embedding.weight", {kState, vocab});
    for (int32_t i = 0; i < kLayers; ++i) {
        const std::string b = "decoder.blocks." + std::to_string(i);
        mlp(b);
        norm(b + ".attn_ln");
        attention(b + ".attn");
        norm(b + ".cross_attn_ln");
        attention(b + ".cross_attn");
    }
    norm("decoder.ln");
    const bool ok = out.Ok();
    // fclose runs before ok is looked at, so the file is closed even after a failed write, and a
    // failed close also returns false.
    return std::fclose(f) == 0 && ok;
}

}  // namespace qvtest
