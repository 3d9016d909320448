// Streaming audio through the speech library's C interface the way the program does, and typing
// the JSON pieces that come back the way the program types them: for the tests of the offline
// engines.
#pragma once

#include <gtest/gtest.h>
#include <json/json.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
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

struct StreamOptions {
    int paceMs = 0;  // > 0: sleeps that long between blocks
    // The engine may decode behind the writes: after the audio, 20 ms blocks of silence follow
    // until it reports the end of speech (at most 30 s).
    bool awaitEndOfSpeech = false;
};

// Streams `audio` in 200 ms blocks, polling after each. Stops at the end of speech; otherwise
// sends the last block. Then polls until complete (an error of -1 if that takes over two minutes).
inline SessionRun StreamSession(const char *params, const std::vector<int16_t> &audio,
                                StreamOptions options = {}) {
    using Clock = std::chrono::steady_clock;
    SessionRun run;
    const char *id = QISRSessionBegin(nullptr, params, &run.error);
    if (!id)
        return run;
    int ep = 0, rec = 0, err = 0;
    auto poll = [&] {
        run.sawSpeech = run.sawSpeech || ep == MSC_EP_IN_SPEECH;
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
        poll();
        if (options.paceMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(options.paceMs));
    }
    const std::vector<int16_t> silence(320, 0);
    const auto silenceUntil = Clock::now() + std::chrono::seconds(30);
    while (options.awaitEndOfSpeech && !run.error && ep != MSC_EP_AFTER_SPEECH &&
           Clock::now() < silenceUntil) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        run.error = QISRAudioWrite(id, reinterpret_cast<const char *>(silence.data()), 640, status,
                                   &ep, &rec);
        if (!run.error)
            poll();
    }
    run.endOfSpeech = ep == MSC_EP_AFTER_SPEECH;
    const auto last = Clock::now();
    if (!run.error && !run.endOfSpeech)
        run.error = QISRAudioWrite(id, nullptr, 0, MSC_AUDIO_LAST, &ep, &rec);
    const auto until = last + std::chrono::seconds(120);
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

inline std::vector<int16_t> WithSilence(std::vector<int16_t> audio, int ms) {
    audio.resize(audio.size() + 16 * ms, 0);
    return audio;
}

// The words of a JSON piece joined as the program types them.
inline std::string PieceText(const Json::Value &piece) {
    std::string text;
    for (const auto &w : piece["ws"])
        for (const auto &c : w["cw"])
            text += c["w"].asString();
    return text;
}

// Types the pieces of a progressive session (dwa = wpgs) into `screen` as the program does, a
// "rpl" piece replacing the one before, and checks their numbering on the way: "sn" from 1,
// "ls" on the last one only, "apd" first and "rpl" after. Call in ASSERT_NO_FATAL_FAILURE.
inline void TypeProgressivePieces(const std::vector<std::string> &results, std::string *screen) {
    std::string previous;
    for (size_t i = 0; i < results.size(); ++i) {
        Json::Value piece;
        ASSERT_TRUE(Json::Reader().parse(results[i], piece)) << results[i];
        EXPECT_EQ(piece["sn"].asInt(), static_cast<int>(i + 1));
        EXPECT_EQ(piece["ls"].asBool(), i + 1 == results.size());
        EXPECT_EQ(piece["pgs"].asString(), i == 0 ? "apd" : "rpl");
        const std::string text = PieceText(piece);
        if (piece["pgs"].asString() == "rpl")
            screen->resize(screen->size() - previous.size());
        *screen += text;
        previous = text;
    }
}

}  // namespace qvtest
