// WhisperModelFile: checks a ggml whisper model file before whisper.cpp reads it.
//
// whisper.cpp's loader trusts the file: a truncated one loads with garbage in its last tensor, a
// damaged count makes it allocate without bound, and odd dimensions reach asserts that abort the
// process. This reader walks the layout that whisper.cpp's convert-pt-to-ggml.py writes and
// refuses anything else:
//   int32 magic 0x67676d6c ("ggml")
//   int32 n_vocab, n_audio_ctx, n_audio_state, n_audio_head, n_audio_layer,
//         n_text_ctx, n_text_state, n_text_head, n_text_layer, n_mels, ftype
//   int32 n_mel, n_fft; float32 filters[n_mel * n_fft]
//   int32 n_tokens; then n_tokens times { int32 length; bytes[length] }
//   tensors to the end of the file, each { int32 n_dims, name_length, type;
//         int32 ne[n_dims] (innermost first); name bytes; data (ggml's size for type and ne) }
// All integers little-endian. Only the dimensions of the published whisper models are taken
// (30 s audio windows, 448 text positions, 80 or 128 mel bands, their three vocabularies), and
// float16 or quantised weights (whisper.cpp aborts on float32 ones).
#pragma once

#include <cstdint>
#include <string>

namespace msc {

struct WhisperModelInfo {
    int32_t nVocab = 0;
    int32_t nAudioLayer = 0;
    int32_t nTextLayer = 0;
    int32_t nState = 0;
    int32_t nMels = 0;
    int32_t tensors = 0;
    bool multilingual = false;
};

// Names a file layout constant once.
constexpr uint32_t kGgmlMagic = 0x67676d6c;
constexpr int32_t kWhisperAudioCtx = 1500;  // 30 s of 10 ms mel frames, halved by the conv stride
constexpr int32_t kWhisperTextCtx = 448;
constexpr int32_t kWhisperVocabEnglish = 51864;
constexpr int32_t kWhisperVocabMultilingual = 51865;
constexpr int32_t kWhisperVocabV3 = 51866;  // one language more (Cantonese)

// Reads the file's structure (not its weights). Returns true and fills *info, or false with a
// reason in *error.
bool CheckWhisperModelFile(const std::string &path, WhisperModelInfo *info, std::string *error);

}  // namespace msc
