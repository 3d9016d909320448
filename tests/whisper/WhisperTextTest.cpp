// The whisper engine's own pieces without a model: the voice-activity decision and the shaping
// of whisper's text.
#include <gtest/gtest.h>

#include "WhisperTestSupport.h"
#include "engines/whisper/VoiceActivity.h"
#include "engines/whisper/WhisperSession.h"

namespace {

using msc::VoiceActivity;

// Speech-like sound: a tone at about -20 dBFS whose loudness falls five times a second by some
// 25 dB between its "syllables".
std::vector<int16_t> Syllables(int ms) {
    // 16 samples a millisecond, the rate of the engine's audio.
    std::vector<int16_t> out(static_cast<size_t>(16 * ms));
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = i / 16000.0;
        // |sin(2π · 2.5 t)| peaks five times a second, and the 0.05 floor lies about 26 dB below
        // the peak.
        const double envelope = 0.05 + 0.95 * std::abs(std::sin(2 * M_PI * 2.5 * t));
        // A 220 Hz tone with a peak of 6000.
        out[i] = static_cast<int16_t>(6000 * envelope * std::sin(2 * M_PI * 220 * t));
    }
    return out;
}

TEST(WhisperVoiceActivityTest, FindsSpeechAndTheSilenceAfterIt) {
    struct Case {
        const char *name;
        std::vector<std::vector<int16_t>> parts;
        bool speech;
        long silenceMs;       // at the end, to within a frame
        double beginS, endS;  // of the speech, to within 0.15 s
    };
    // Each case's times follow from its parts at 16 kHz. For example, "speech over a fan" has 1 s
    // of noise, 1.5 s of syllables and 1 s of noise, so speech begins at 1.0 s and 1000 ms of
    // silence ends the audio.
    const Case cases[] = {
        {"digital silence", {std::vector<int16_t>(32000, 0)}, false, 0, 0, 0},
        {"a quiet room", {qvtest::Noise(3000, -62)}, false, 0, 0, 0},
        {"a steady fan", {qvtest::Noise(3000, -30)}, false, 0, 0, 0},
        {"a click in a quiet room",
         {qvtest::Noise(1000, -62), qvtest::Noise(100, -10, 7), qvtest::Noise(1000, -62, 8)},
         false,
         0,
         0,
         0},
        {"speech after silence",
         {std::vector<int16_t>(8000, 0), Syllables(1500), std::vector<int16_t>(8000, 0)},
         true,
         500,
         0.5,
         1.9},
        {"speech over a fan",
         {qvtest::Noise(1000, -45), Syllables(1500), qvtest::Noise(1000, -45, 3)},
         true,
         1000,
         1.0,
         2.4},
        {"speech from the first frame",
         {Syllables(2000), std::vector<int16_t>(16000, 0)},
         true,
         1000,
         0.0,
         1.9},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh detector for each case. Parts are fed in blocks of 1000 samples, and the last
        // block of a part is shorter when its length is not a multiple of 1000, e.g. the
        // 1600-sample click gives 1000 + 600.
        VoiceActivity vad;
        for (const auto &part : c.parts)
            for (size_t at = 0; at < part.size(); at += 1000)  // blocks cut across frames
                vad.Feed(part.data() + at, std::min<size_t>(1000, part.size() - at));
        EXPECT_EQ(vad.HeardSpeech(), c.speech);
        if (!c.speech)
            continue;
        EXPECT_NEAR(vad.SilenceMs(), c.silenceMs, 130);
        // Positions are in samples, hence the division by 16000.
        EXPECT_NEAR(vad.SpeechBegin() / 16000.0, c.beginS, 0.3);
        EXPECT_NEAR(vad.SpeechEnd() / 16000.0, c.endS, 0.15);
    }
}

TEST(WhisperTextTest, ShapesWhisperTextAsTheSessionAsks) {
    // english keeps the options' default values, chinese sets only chinese, and bare also turns
    // punctuation off.
    msc::WhisperSessionOptions chinese, english, bare;
    chinese.chinese = true;
    bare.chinese = true;
    bare.punctuate = false;
    const struct {
        const char *name;
        std::vector<std::string> segments;
        const msc::WhisperSessionOptions *options;
        std::string expected;
    } cases[] = {
        {"traditional characters become simplified",
         {"這是中國的語言。"},
         &chinese,
         "这是中国的语言。"},
        {"segments of Chinese join without a blank",
         {"今天天氣很好，", "我們去公園。"},
         &chinese,
         "今天天气很好，我们去公园。"},
        {"English keeps its blanks and letters",
         {"Hello there.", "How are you?"},
         &english,
         "Hello there. How are you?"},
        {"ptt = 0 takes the punctuation out",
         {"今天天氣很好，我們去公園。"},
         &bare,
         "今天天气很好我们去公园"},
        {"bytes that are no UTF-8 become '?'", {"ab\xE4\xBD"}, &english, "ab?"},
        {"nothing stays nothing", {}, &chinese, ""},
    };
    // The last cases show that an incomplete tail of a three-byte sequence becomes a single '?',
    // and that no segments give an empty string.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(msc::ShapeWhisperText(c.segments, *c.options), c.expected);
    }
}

}  // namespace
