// WhisperModel: one ggml whisper model, loaded once at login and shared by every session that
// uses it, with a pool of decoding states (a state holds one decode's caches and buffers; the
// model's weights are shared). whisper.cpp decodes with several states of one model at once.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "WhisperModelFile.h"

struct whisper_context;
struct whisper_state;

namespace msc {

// What one decode of some audio gave.
struct WhisperText {
    std::vector<std::string> segments;  // UTF-8, trimmed; annotations ("[BLANK_AUDIO]") left out
    bool aborted = false;
};

class WhisperModel {
  public:
    // Checks and loads the model file. Null with *error set when it cannot be used.
    static std::shared_ptr<WhisperModel> Load(const std::string &path, std::string *error);
    ~WhisperModel();

    // Decodes 16 kHz mono audio in `language` (a whisper code such as "zh", "en"; ignored by an
    // English-only model) on every processor. `abort`, when it becomes true, stops the decode
    // early. False when whisper.cpp failed.
    bool Transcribe(const std::vector<float> &audio, const char *language,
                    const std::atomic<bool> *abort, WhisperText *out);

    // The whisper code for a session's language and accent ("zh_cn" + "cantonese" -> "yue" when
    // the model knows Cantonese, else "zh"; "en_us" -> "en").
    std::string LanguageCode(const std::string &language, const std::string &accent) const;

    const std::string &Path() const { return m_path; }
    const WhisperModelInfo &Info() const { return m_info; }

  private:
    WhisperModel() = default;
    whisper_state *AcquireState();
    void ReleaseState(whisper_state *state);

    std::string m_path;
    WhisperModelInfo m_info;
    whisper_context *m_context = nullptr;
    std::mutex m_mutex;
    std::vector<whisper_state *> m_free;
    std::vector<whisper_state *> m_all;
};

}  // namespace msc
