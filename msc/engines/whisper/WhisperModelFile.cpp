/*
 * Checks a ggml whisper model file's structure by walking it from start to end without reading any
 * weights: header, mel filter bank, vocabulary, then tensor headers, skipping each data block. All
 * reads go through Reader, which knows the file size from opening and refuses any read or skip
 * past it. Every count or size taken from the file is range-checked before it drives a skip, so a
 * damaged value ends in a message rather than a huge seek. Tensor names are gathered in a set,
 * which refuses duplicates and is compared with the count implied by the layer numbers. On success
 * WhisperModelInfo is filled; on any failure only *error is set.
 */
#include "WhisperModelFile.h"

#include <ggml.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>

namespace msc {

namespace {

// Bounds on values read from the file; anything outside them counts as damage before it reaches a
// size computation or a skip.
constexpr int32_t kMaxLayers = 64;
constexpr int32_t kMaxState = 4096;
constexpr int32_t kMaxFilterSide = 1024;
constexpr int32_t kMaxTokenBytes = 1024;
constexpr int32_t kMaxNameBytes = 256;
constexpr int kMaxDims = 4;

struct FileCloser {
    void operator()(FILE *f) const { std::fclose(f); }
};

// Tracks its offset m_at against the size fixed at construction, and m_at never passes m_size, so
// m_size - m_at cannot underflow.
class Reader {
  public:
    Reader(FILE *f, uint64_t size) : m_file(f), m_size(size) {}
    bool Int(int32_t *out) {
        unsigned char b[4];
        if (!Bytes(b, 4))
            return false;
        *out = static_cast<int32_t>(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 |
                                    uint32_t(b[3]) << 24);
        return true;
    }
    bool Bytes(void *out, size_t n) {
        // Comparing n with the bytes left, rather than m_at + n with m_size, keeps a huge n from
        // wrapping around.
        if (n > m_size - m_at || std::fread(out, 1, n, m_file) != n)
            return false;
        m_at += n;
        return true;
    }
    bool Skip(uint64_t n) {
        // Seeks to an absolute offset taken from m_at, so this offset and the FILE's position stay
        // in step only while nothing else moves the FILE.
        if (n > m_size - m_at || fseeko(m_file, static_cast<off_t>(m_at + n), SEEK_SET) != 0)
            return false;
        m_at += n;
        return true;
    }
    bool AtEnd() const { return m_at == m_size; }
    uint64_t Left() const { return m_size - m_at; }

  private:
    FILE *m_file;
    uint64_t m_size;
    uint64_t m_at = 0;
};

bool InRange(int32_t v, int32_t lo, int32_t hi) {
    return v >= lo && v <= hi;
}

}  // namespace

bool CheckWhisperModelFile(const std::string &path, WhisperModelInfo *info, std::string *error) {
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        *error = std::string("cannot open it: ") + std::strerror(errno);
        return false;
    }
    if (fseeko(file.get(), 0, SEEK_END) != 0) {
        *error = "cannot seek in it";
        return false;
    }
    const off_t size = ftello(file.get());
    // Measuring the size leaves the FILE at its end; Reader starts counting from zero, so it must
    // start there.
    std::rewind(file.get());
    if (size < 0) {
        *error = "cannot tell its size";
        return false;
    }
    Reader in(file.get(), static_cast<uint64_t>(size));
    auto truncated = [&](const char *where) {
        *error = std::string("truncated (") + where + ")";
        return false;
    };

    int32_t magic = 0;
    if (!in.Int(&magic))
        return truncated("header");
    if (static_cast<uint32_t>(magic) != kGgmlMagic) {
        *error = "not a ggml whisper model (bad magic)";
        return false;
    }
    // The eleven header integers, in the order the named constants below take them.
    int32_t h[11];
    for (int32_t &v : h)
        if (!in.Int(&v))
            return truncated("header");
    const int32_t nVocab = h[0], nAudioCtx = h[1], nAudioState = h[2], nAudioHead = h[3],
                  nAudioLayer = h[4], nTextCtx = h[5], nTextState = h[6], nTextHead = h[7],
                  nTextLayer = h[8], nMels = h[9], ftype = h[10];
    // Only one state width is kept in WhisperModelInfo, so the text state must equal the audio
    // state.
    if ((nVocab != kWhisperVocabEnglish && nVocab != kWhisperVocabMultilingual &&
         nVocab != kWhisperVocabV3) ||
        nAudioCtx != kWhisperAudioCtx || nTextCtx != kWhisperTextCtx ||
        (nMels != 80 && nMels != 128) || !InRange(nAudioState, 1, kMaxState) ||
        nTextState != nAudioState || !InRange(nAudioHead, 1, nAudioState) ||
        nAudioState % nAudioHead != 0 || !InRange(nTextHead, 1, nTextState) ||
        nTextState % nTextHead != 0 || !InRange(nAudioLayer, 1, kMaxLayers) ||
        !InRange(nTextLayer, 1, kMaxLayers)) {
        *error = "dimensions that are not a whisper model's";
        return false;
    }
    // The file's ftype may carry a quantisation version as a multiple of GGML_QNT_VERSION_FACTOR;
    // the remainder is the weight type checked here.
    const int32_t baseFtype = ftype % GGML_QNT_VERSION_FACTOR;
    if (ftype < 0 ||
        ggml_ftype_to_ggml_type(static_cast<ggml_ftype>(baseFtype)) == GGML_TYPE_COUNT) {
        *error = "an unknown weight type " + std::to_string(ftype);
        return false;
    }
    // The encoder's convolutions run through ggml's 16-bit im2col, which aborts the process on
    // float32 kernels: whisper.cpp 1.9.1 cannot run a float32 model.
    if (baseFtype == GGML_FTYPE_ALL_F32) {
        *error = "float32 weights, which whisper.cpp cannot run (use a float16 or quantised model)";
        return false;
    }

    int32_t nMel = 0, nFft = 0;
    if (!in.Int(&nMel) || !in.Int(&nFft))
        return truncated("mel filters");
    if (!InRange(nMel, 1, kMaxFilterSide) || !InRange(nFft, 1, kMaxFilterSide)) {
        *error = "a mel filter bank of impossible size";
        return false;
    }
    // Both sides are at most 1024, so the float32 bank is at most 4 MiB, computed in 64 bits.
    if (!in.Skip(uint64_t(nMel) * uint64_t(nFft) * 4))
        return truncated("mel filters");

    int32_t nTokens = 0;
    if (!in.Int(&nTokens))
        return truncated("vocabulary");
    // A vocabulary may list fewer tokens than n_vocab, never more.
    if (!InRange(nTokens, 0, nVocab)) {
        *error = "a vocabulary larger than the model's";
        return false;
    }
    for (int32_t i = 0; i < nTokens; ++i) {
        int32_t length = 0;
        if (!in.Int(&length))
            return truncated("vocabulary");
        if (!InRange(length, 0, kMaxTokenBytes)) {
            *error = "a vocabulary entry of impossible length";
            return false;
        }
        if (!in.Skip(static_cast<uint64_t>(length)))
            return truncated("vocabulary");
    }

    // Every tensor that whisper.cpp creates for these dimensions must come exactly once.
    const int32_t expected = 11 + 15 * nAudioLayer + 24 * nTextLayer;
    // The expected count is 11 tensors plus 15 per encoder layer and 24 per decoder layer; 4 and 4
    // layers give 11 + 60 + 96 = 167.
    std::set<std::string> names;
    // Since every skip is bounded by the file size, the loop ends only at the exact end of the
    // file or on an error.
    while (!in.AtEnd()) {
        int32_t nDims = 0, nameLength = 0, type = 0;
        if (!in.Int(&nDims) || !in.Int(&nameLength) || !in.Int(&type))
            return truncated("tensor header");
        if (!InRange(nDims, 1, kMaxDims) || !InRange(nameLength, 1, kMaxNameBytes) ||
            !InRange(type, 0, GGML_TYPE_COUNT - 1)) {
            *error = "a damaged tensor header";
            return false;
        }
        const ggml_type t = static_cast<ggml_type>(type);
        const int64_t block = ggml_blck_size(t);
        const size_t typeSize = ggml_type_size(t);
        if (block <= 0 || typeSize == 0) {
            *error = "a tensor of unknown type " + std::to_string(type);
            return false;
        }
        uint64_t elements = 1;
        int32_t ne0 = 0;
        for (int d = 0; d < nDims; ++d) {
            int32_t ne = 0;
            if (!in.Int(&ne))
                return truncated("tensor header");
            // Each side is at most 2^24 and the product is capped at 2^36 below, so the byte count
            // later fits in 64 bits.
            if (!InRange(ne, 1, 1 << 24)) {
                *error = "a tensor of impossible shape";
                return false;
            }
            if (d == 0)
                ne0 = ne;
            elements *= static_cast<uint64_t>(ne);
            if (elements > (uint64_t(1) << 36)) {
                *error = "a tensor of impossible size";
                return false;
            }
        }
        // Rows are stored in whole blocks of the type; a first dimension that is not a multiple
        // would make the byte count below come out short.
        if (ne0 % block != 0) {
            *error = "a tensor whose rows do not fill its type's blocks";
            return false;
        }
        std::string name(static_cast<size_t>(nameLength), '\0');
        if (!in.Bytes(name.data(), name.size()))
            return truncated("tensor name");
        if (!names.insert(name).second) {
            *error = "the tensor " + name + " twice";
            return false;
        }
        // For example, a block of 32 with 18 bytes per block over 384 x 384 elements gives 147456
        // / 32 * 18 = 82944 bytes.
        const uint64_t bytes = elements / static_cast<uint64_t>(block) * typeSize;
        if (!in.Skip(bytes))
            return truncated(("tensor " + name).c_str());
        // Checked inside the loop so that a file of endless small tensors stops as soon as it
        // passes the count.
        if (static_cast<int32_t>(names.size()) > expected) {
            *error = "more tensors than a whisper model has";
            return false;
        }
    }
    // Fewer distinct tensors than expected is reported as truncation, with both counts.
    if (static_cast<int32_t>(names.size()) != expected) {
        *error = "truncated (" + std::to_string(names.size()) + " of " + std::to_string(expected) +
                 " tensors)";
        return false;
    }
    info->nVocab = nVocab;
    info->nAudioLayer = nAudioLayer;
    info->nTextLayer = nTextLayer;
    info->nState = nAudioState;
    info->nMels = nMels;
    info->tensors = expected;
    // Both the multilingual vocabulary and the one with Cantonese count as multilingual.
    info->multilingual = nVocab >= kWhisperVocabMultilingual;
    return true;
}

}  // namespace msc
