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
    const double db = 20.0 * std::log10(std::sqrt(energy / kFrameSamples) / 32768.0 + 1e-9);
    m_position += kFrameSamples;
    m_recentDb[m_frames % kFloorFrames] = db;
    ++m_frames;
    const double floorDb =
        *std::min_element(m_recentDb, m_recentDb + std::min(m_frames, kFloorFrames));
    const bool loud = db > floorDb + kAboveFloorDb && db > kMinSpeechDb;

    if (!loud) {
        m_run = 0;
        if (HeardSpeech())
            ++m_silentFrames;
        return;
    }
    ++m_run;
    const long needed = HeardSpeech() ? kResumeFrames : kOnsetFrames;
    if (m_run < needed) {
        if (HeardSpeech())
            ++m_silentFrames;  // not speech yet: the pause goes on
        return;
    }
    if (m_run == needed) {  // the run becomes speech from its first frame
        if (!HeardSpeech())
            m_speechBegin = m_position - needed * kFrameSamples;
        m_speechFrames += needed;
    } else {
        ++m_speechFrames;
    }
    m_silentFrames = 0;
    m_speechEnd = m_position;
}

}  // namespace msc
