// VoiceActivity: the whisper engine's own decision of where speech is, from the energy of 20 ms
// frames against the background's level. whisper.cpp makes no such decision inside a session (it
// writes words into silence), so the engine uses this one for the end of speech ("vad_eos"), to
// give no text for silence, and to leave the silence around a phrase out of its decode.
#pragma once

#include <cstddef>
#include <cstdint>

namespace msc {

class VoiceActivity {
  public:
    static constexpr int kRate = 16000;
    static constexpr size_t kFrameSamples = kRate / 50;  // 20 ms

    // Takes the next samples of the stream (any count; frames are cut across calls).
    void Feed(const int16_t *samples, size_t count);

    // Whether speech has been heard, and how much of it (milliseconds of speech frames).
    bool HeardSpeech() const { return m_speechFrames > 0; }
    long SpeechMs() const { return m_speechFrames * 20; }
    // Silence since the last speech frame, in milliseconds (0 while speaking or before speech).
    long SilenceMs() const { return m_silentFrames * 20; }
    // Sample positions of the first speech frame and just past the last (0, 0 before speech).
    size_t SpeechBegin() const { return m_speechBegin; }
    size_t SpeechEnd() const { return m_speechEnd; }

  private:
    void Frame(const int16_t *frame);
    // Loud frames among the last `window` ones.
    int LoudIn(int window) const;

    // Speech starts where 160 ms of the last 300 ms are loud: a shorter burst (a click, the key
    // itself) is not speech. After that, 60 ms of the last 100 ms carry it on after a pause.
    static constexpr int kOnsetWindow = 15, kOnsetLoud = 8;
    static constexpr int kResumeWindow = 5, kResumeLoud = 3;
    static constexpr int kHistory = 32;  // loud flags kept, a power of two above both windows
    // The background's level is the quietest frame of the last two seconds: speech always dips
    // between its sounds within that time, steady noise does not.
    static constexpr int kFloorFrames = 100;
    // Speech stands this far (decibels) above the background, and above an absolute level so
    // that the hiss of a quiet room is not speech however low its floor.
    static constexpr double kAboveFloorDb = 12.0;
    static constexpr double kMinSpeechDb = -55.0;

    int16_t m_partial[kFrameSamples];
    size_t m_partialCount = 0;
    size_t m_position = 0;  // samples seen
    double m_recentDb[kFloorFrames];
    int m_frames = 0;
    bool m_loud[kHistory] = {};
    long m_speechFrames = 0;
    long m_silentFrames = 0;
    size_t m_speechBegin = 0, m_speechEnd = 0;
};

}  // namespace msc
