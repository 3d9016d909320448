// make_tiny_whisper_model FILE [--english]: writes the random-weight whisper model of the tests
// (see TinyWhisperModel.h), e.g. to try the program's whisper engine without a real model.
#include <cstdio>
#include <cstring>

#include "TinyWhisperModel.h"

int main(int argc, char **argv) {
    if (argc < 2 || argc > 3 || (argc == 3 && std::strcmp(argv[2], "--english") != 0)) {
        std::fprintf(stderr, "usage: make_tiny_whisper_model FILE [--english]\n");
        return 2;
    }
    qvtest::TinyWhisperModelOptions options;
    options.multilingual = argc == 2;
    if (!qvtest::WriteTinyWhisperModel(argv[1], options)) {
        std::fprintf(stderr, "make_tiny_whisper_model: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
