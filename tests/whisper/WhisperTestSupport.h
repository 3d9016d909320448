// Helpers of the whisper tests: streaming audio through the speech library's C interface the way
// the program does, and speech and noise to stream.
#pragma once

#include <chrono>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "msc.h"

namespace qvtest {

struct SessionRun {
    std::vector<std::string> results;
    bool endOfSpeech = false;
    bool sawSpeech = false;
    size_t bytesWritten = 0;
    int error = 0;
    double lastToCompleteMs = 0;  // from the last block (or the end of speech) to complete
};

// Streams `audio` in 200 ms blocks, polling after each; `paceMs` > 0 sleeps that long between
// blocks. Stops at the end of speech; otherwise sends the last block. Then polls until complete.
inline SessionRun StreamSession(const char *params, const std::vector<int16_t> &audio,
                                int paceMs = 0) {
    using Clock = std::chrono::steady_clock;
    SessionRun run;
    const char *id = QISRSessionBegin(nullptr, params, &run.error);
    if (!id)
        return run;
    int ep = 0, rec = 0, err = 0;
    auto poll = [&] {
        if (rec == MSC_REC_RESULT_READY)
            if (const char *t = QISRGetResult(id, &rec, 0, &err))
                run.results.push_back(t);
    };
    const char *bytes = reinterpret_cast<const char *>(audio.data());
    const size_t total = audio.size() * 2;
    int status = MSC_AUDIO_FIRST;
    for (size_t at = 0; at < total && ep != MSC_EP_AFTER_SPEECH; at += 6400) {
        const unsigned n = static_cast<unsigned>(std::min<size_t>(6400, total - at));
        run.error = QISRAudioWrite(id, bytes + at, n, status, &ep, &rec);
        if (run.error)
            break;
        status = MSC_AUDIO_CONTINUE;
        run.bytesWritten += n;
        run.sawSpeech = run.sawSpeech || ep == MSC_EP_IN_SPEECH;
        poll();
        if (paceMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(paceMs));
    }
    run.endOfSpeech = ep == MSC_EP_AFTER_SPEECH;
    const auto last = Clock::now();
    if (!run.error && !run.endOfSpeech)
        run.error = QISRAudioWrite(id, nullptr, 0, MSC_AUDIO_LAST, &ep, &rec);
    const auto until = last + std::chrono::seconds(60);
    while (run.error == 0 && rec != MSC_REC_COMPLETE && Clock::now() < until) {
        if (const char *t = QISRGetResult(id, &rec, 0, &err))
            run.results.push_back(t);
        run.error = err;
        if (rec != MSC_REC_COMPLETE)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    run.lastToCompleteMs = std::chrono::duration<double, std::milli>(Clock::now() - last).count();
    if (rec != MSC_REC_COMPLETE && run.error == 0)
        run.error = -1;
    QISRSessionEnd(id, "normal");
    return run;
}

// Steady white noise at `db` dBFS (RMS).
inline std::vector<int16_t> Noise(int ms, double db, unsigned seed = 5) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> n(0.0, 32768.0 * std::pow(10.0, db / 20.0));
    std::vector<int16_t> out(static_cast<size_t>(16 * ms));
    for (auto &s : out)
        s = static_cast<int16_t>(std::max(-32768.0, std::min(32767.0, n(rng))));
    return out;
}

inline void Append(std::vector<int16_t> *to, const std::vector<int16_t> &what) {
    to->insert(to->end(), what.begin(), what.end());
}

}  // namespace qvtest
