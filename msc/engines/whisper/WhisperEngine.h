// WhisperEngine: the speech library's whisper recogniser (whisper.cpp with ggml models that the
// user installs, scripts/fetch-speech-model.sh), and the offline engine that picks, language by
// language, whisper or pocketsphinx.
//
// Models by language: login items "model.LANGUAGE = FILE" or "model.LANGUAGE.ACCENT = FILE" (the
// accent-specific one wins), FILE a ggml whisper model; one multilingual model may serve several
// languages and is loaded once. Models are loaded at login and stay loaded; a missing, damaged or
// foreign file fails the login with MSC_ERROR_ENGINE_SETUP and a line on stderr. A session for a
// language without a model fails with MSC_ERROR_NO_LANGUAGE. The session's language and accent
// choose whisper's language ("zh", "yue" for Cantonese where the model has it, "en").
#pragma once

#include <memory>

#include "Engine.h"

namespace msc {

// engine = whisper: whisper models only.
int CreateWhisperEngine(const LoginContext &login, std::unique_ptr<Engine> *engine);

// The default offline engine: a model item naming a file (or a "*.bin" name) is a whisper model,
// one naming a folder a pocketsphinx model. A session's language goes to whisper where its model
// item is a whisper model, else to pocketsphinx as before (US English built in,
// MSC_ERROR_NO_LANGUAGE for a language without any model). Without whisper model items it is
// pocketsphinx itself.
int CreateOfflineEngine(const LoginContext &login, std::unique_ptr<Engine> *engine);

}  // namespace msc
