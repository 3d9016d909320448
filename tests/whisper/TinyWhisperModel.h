// TinyWhisperModel: writes a whisper model file with random weights and the smallest dimensions
// whisper.cpp's file layout and our loader take, so that the whisper engine runs end to end on
// a machine without a real model. What it says is meaningless; that it says something, when,
// and how the session hands it out is what the tests look at.
//
// The layout is the one of whisper.cpp's models/convert-pt-to-ggml.py (see
// msc/engines/whisper/WhisperModelFile.h): the header with the published models' context sizes
// (1500 audio positions, 448 text positions, 80 mel bands, the multilingual vocabulary of 51865),
// a mel filter bank, 50257 vocabulary entries (whisper.cpp adds the special tokens after them),
// then every tensor, innermost dimension first (matrices float16, the rest float32), with a state
// of 16, two heads and one layer each in the encoder and the decoder.
#pragma once

#include <cstdint>
#include <string>

namespace qvtest {

struct TinyWhisperModelOptions {
    uint32_t seed = 24;
    bool multilingual = true;  // false: the English-only vocabulary (51864)
};

// Writes the model to `path`; false when the file cannot be written.
bool WriteTinyWhisperModel(const std::string &path, TinyWhisperModelOptions options = {});

}  // namespace qvtest
