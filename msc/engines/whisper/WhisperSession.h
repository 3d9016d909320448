// WhisperSession: one recognition session on a whisper model. Written audio is kept and watched
// by our own voice-activity decision as it arrives; a thread of the session decodes it:
//   - at the end of the audio (the last block, or the end of speech after "vad_eos" ms of
//     silence): the phrase, cut to its speech, once, for the final result;
//   - with "dwa = wpgs", while speech goes on: the growing phrase again, at most once a second of
//     new audio and never while a decode runs, for pieces that replace the previous one.
// A session that heard no speech decodes nothing and gives no text (whisper invents words in
// silence). Chinese results are in simplified characters.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Engine.h"
#include "SessionResults.h"
#include "VoiceActivity.h"
#include "WhisperModel.h"

namespace msc {

struct WhisperSessionOptions {
    bool json = false;         // result_type = json
    bool progressive = false;  // dwa = wpgs: re-decoded partial phrases as replacing pieces
    bool punctuate = true;     // ptt = 1 keeps whisper's punctuation, ptt = 0 takes it out
    long endSilenceMs = 2000;  // vad_eos; 0: no end-of-speech detection
    std::string language;      // whisper's code: "zh", "yue", "en", ...
    bool chinese = false;      // results in simplified characters
};

// Reads the options from a session's parameters for `model`; false for values it cannot use.
bool ReadWhisperOptions(const Params &params, const WhisperModel &model,
                        WhisperSessionOptions *out);

// The text of a decode as the session hands it out: segments joined, simplified for Chinese,
// without punctuation unless asked for.
std::string ShapeWhisperText(const std::vector<std::string> &segments,
                             const WhisperSessionOptions &options);

class WhisperSession : public RecognitionSession {
  public:
    WhisperSession(std::shared_ptr<WhisperModel> model, WhisperSessionOptions options);
    ~WhisperSession() override;

    int Write(const char *data, size_t length, int audioStatus, int *endpoint,
              int *recognition) override;
    int GetResult(std::string *text, bool *hasText, int *recognition) override;

  private:
    void DecodeLoop();
    // The audio from just before the first speech to just after the last (caller holds m_mutex).
    std::vector<float> PhraseAudio() const;
    std::string PieceJson(const std::string &text, bool last);

    const std::shared_ptr<WhisperModel> m_model;
    const WhisperSessionOptions m_options;

    std::thread m_thread;
    std::atomic<bool> m_quit{false};         // the session is going away: stop any decode
    std::atomic<bool> m_stopPartial{false};  // a partial decode is no longer wanted
    std::mutex m_mutex;                      // guards everything below
    std::condition_variable m_wake;
    std::vector<int16_t> m_audio;  // everything written (up to a limit)
    VoiceActivity m_vad;
    size_t m_partialAt = 0;     // audio length at the last partial decode
    bool m_audioEnded = false;  // the last block, or the end of speech
    bool m_endOfSpeech = false;
    bool m_ended = false;  // the final result is queued (or there is none)
    int m_error = 0;
    SessionResults m_results;   // final results and the newest partial text, not fetched yet
    std::string m_lastPartial;  // the last partial text handed out
    int m_pieces = 0;           // JSON pieces handed out ("sn")
};

}  // namespace msc
