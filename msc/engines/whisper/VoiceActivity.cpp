/*
 * Feed cuts the stream into 320-sample frames and carries a partial frame across calls. Frame
 * measures each frame's level in decibels, keeps the quietest of the last 100 as the floor, and
 * records whether the frame is loud. The onset and resume windows over those flags decide speech,
 * which moves the begin, end and silence counts.
 */
#include "VoiceActivity.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace msc {

void VoiceActivity::Feed(const int16_t *samples, size_t count) {
    while (count > 0) {
        const size_t take = std::min(count, kFrameSamples - m_partialCount);
        std::memcpy(m_partial + m_partialCount, samples, take * sizeof(int16_t));
        m_partialCount += take;
        samples += take;
        count -= take;
        if (m_partialCount == kFrameSamples) {
            Frame(m_partial);
            m_partialCount = 0;
        }
    }
}

void VoiceActivity::Frame(const int16_t *frame) {
    double energy = 0;
    for (size_t i = 0; i < kFrameSamples; ++i)
        energy += double(frame[i]) * frame[i];
    // For example, an RMS of 3277 gives about -20 dB; pure silence gives about -180 dB through the
    // 1e-9.
    const double db = 20.0 * std::log10(std::sqrt(energy / kFrameSamples) / 32768.0 + 1e-9);
    m_position += kFrameSamples;
    m_recentDb[m_frames % kFloorFrames] = db;
    ++m_frames;
    const double floorDb =
        *std::min_element(m_recentDb, m_recentDb + std::min(m_frames, kFloorFrames));
    const bool loud = db > floorDb + kAboveFloorDb && db > kMinSpeechDb;
    m_loud[(m_frames - 1) % kHistory] = loud;

    // Before speech, 8 of the last 15 frames must be loud; afterwards, the frame itself must be
    // loud and 3 of the last 5.
    const bool speech = HeardSpeech() ? loud && LoudIn(kResumeWindow) >= kResumeLoud
                                      : LoudIn(kOnsetWindow) >= kOnsetLoud;
    if (!speech) {
        if (HeardSpeech())
            ++m_silentFrames;
        return;
    }
    if (!HeardSpeech()) {  // speech from the first loud frame of the window
        // Looks for the oldest loud frame in the window: if it lies 10 frames back, speech begins
        // 3200 samples before m_position.
        int first = kOnsetWindow;
        while (first > 1 && !m_loud[(m_frames - first) % kHistory])
            --first;
        m_speechBegin = m_position - static_cast<size_t>(first) * kFrameSamples;
        // The onset's loud frames are counted as speech at once.
        m_speechFrames = kOnsetLoud;
    } else {
        ++m_speechFrames;
    }
    m_silentFrames = 0;
    m_speechEnd = m_position;
}

int VoiceActivity::LoudIn(int window) const {
    int n = 0;
    for (int i = 1; i <= window && i <= m_frames; ++i)
        n += m_loud[(m_frames - i) % kHistory];
    return n;
}

}  // namespace msc
