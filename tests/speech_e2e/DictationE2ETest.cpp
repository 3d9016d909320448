// Dictation end to end: the quorvex program on a private X server hears espeak-ng through ALSA's
// file plug-in (fed in real time like a microphone), recognises it offline, and types the words
// into a Qt text field of this test that has the focus. The voice key is pressed through XTest.
#include <gtest/gtest.h>
#include <signal.h>

#include <QString>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>

#include "TinyWhisperModel.h"
#include "WordErrors.h"
#include "XvfbTestMain.h"

// Last: it brings Xlib's macros.
#include "SpokenProgramTest.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

using qvtest::kEnglishModel;
using qvtest::kVoiceDownKey;
using qvtest::kVoiceUpKey;

class DictationE2ETest : public qvtest::SpokenProgramTest {
  protected:
    DictationE2ETest() : SpokenProgramTest("qv-dictation-e2e") {}
    void TearDown() override {
        // Ended while the field handles its events: before the program gives the keymap back it
        // waits until the field has taken the keys it typed.
        if (program_ > 0)
            End(program_, 4, [] { qvtest::Pump(std::chrono::milliseconds(5)); });
    }

    // Starts the program and waits until it is up.
    void Launch(const std::string &mscParams) {
        program_ = ProgramSandbox::Launch(mscParams, {"--assume-connected"});
        ASSERT_GT(program_, 0);
        // Started once one of its windows is there (the mini bar comes after the hot keys and the
        // login); then the speech library gets time to load its decoder.
        qvtest::PumpUntil([this] { return x_.HasWindowOf(program_); }, 20);
        const bool exited = WaitExit(program_, 0) >= 0;
        ASSERT_TRUE(!exited && x_.HasWindowOf(program_))
            << "the program did not start" << (exited ? " (it ended)" : "")
            << "; word.log: " << Log();
        qvtest::Pump(std::chrono::milliseconds(4000));
        ASSERT_TRUE(m_field.Focus());
    }

    // Waits until `ended` sessions have ended and a session records, as a person waits for the
    // voice key's light before speaking. (Until the earlier session has ended, its own recorder
    // could pass for the new one's.)
    bool WaitForRecording(int ended = 0) {
        const auto until = Clock::now() + std::chrono::seconds(60);
        while (SessionsEnded() < ended && Clock::now() < until)
            qvtest::Pump(std::chrono::milliseconds(20));
        while (Clock::now() < until) {
            if (audio_->WaitForReader(0.25))
                return true;
            qvtest::Pump(std::chrono::milliseconds(20));
        }
        return false;
    }

    // Waits (up to a minute: the decoder may run behind on a busy machine) until the field's text
    // differs from `before`, then until it has not changed for a second and a half.
    QString Typed(const QString &before) {
        qvtest::PumpUntil([&] { return m_field.Text() != before; }, 60);
        return m_field.Settled(1500);
    }

    // The field holds what was said (at most 35% of the words wrong) with each of `words` in it.
    void ExpectTypedAsSaid(const std::string &said, std::initializer_list<const char *> words) {
        const std::string typed = m_field.Text().toStdString();
        EXPECT_LE(qvtest::WordErrorRate(said, typed), 0.35) << typed << "\nword.log:\n" << Log();
        for (const char *word : words)
            EXPECT_NE(typed.find(word), std::string::npos) << typed;
    }

    qvtest::TextField m_field;
};

TEST_F(DictationE2ETest, SingleUtteranceIsTypedAtTheRelease) {
    const std::string first = "the weather is nice today";
    const std::string second = "we are going to the station tomorrow morning";
    const auto clip1 = qvtest::Speak(first, dir_.string());
    const auto clip2 = qvtest::Speak(second, dir_.string());
    ASSERT_FALSE(clip1.empty());
    WriteSettings(1, 0, 0);  // English
    Launch("engine = sphinx");

    // Twice: the second utterance also checks that texts follow each other with a blank.
    for (const auto *clip : {&clip1, &clip2}) {
        const QString before = m_field.Text();
        x_.Tap(kVoiceDownKey);
        ASSERT_TRUE(WaitForRecording());
        Say(*clip);
        qvtest::Pump(std::chrono::milliseconds(300));
        EXPECT_EQ(m_field.Text(), before) << "nothing is typed before the release";
        x_.Tap(kVoiceUpKey);
        Typed(before);
    }
    ExpectTypedAsSaid(first + " " + second, {"weather", "station"});
}

TEST_F(DictationE2ETest, ContinuousDictationTypesEachPhraseAndCorrectsItself) {
    const std::string first = "i would like a cup of coffee";
    const std::string second = "the weather is nice today";
    const auto clip1 = qvtest::Speak(first, dir_.string());
    const auto clip2 = qvtest::Speak(second, dir_.string());
    ASSERT_FALSE(clip1.empty());
    // Mandarin with corrections, heard with the English model (no Mandarin model is packaged).
    WriteSettings(0, 1, 1);
    Launch(std::string("engine = sphinx, model.zh_cn = ") + kEnglishModel);

    x_.Tap(kVoiceDownKey);
    ASSERT_TRUE(WaitForRecording());
    Say(clip1);
    // The pause ends the phrase: its text arrives while the key is still held.
    const QString afterFirst = Typed(QString());
    EXPECT_FALSE(afterFirst.isEmpty()) << "the first phrase is typed at its pause";
    ASSERT_TRUE(WaitForRecording(1));  // the next phrase's session has started
    Say(clip2);
    Typed(afterFirst);
    // Released while the second phrase may still be ending: listening stops for good.
    x_.Tap(kVoiceUpKey);
    qvtest::Pump(std::chrono::milliseconds(1500));
    EXPECT_FALSE(audio_->WaitForReader(2.0)) << "nothing records once the key is up";
    ExpectTypedAsSaid(first + " " + second, {"coffee", "weather"});
}

// The whisper engine in the program, with the random-weight model of the tests installed the way
// scripts/fetch-speech-model.sh installs a real one (msc.cfg lines beside the program, no engine
// item): Mandarin dictation, the voice key pressed and released, and the (meaningless) text
// arrives in the focused field at the release.
TEST_F(DictationE2ETest, WhisperModelTypesMandarinAtTheRelease) {
    const std::string model = (dir_ / "ggml-tiny-random.bin").string();
    ASSERT_TRUE(qvtest::WriteTinyWhisperModel(model));
    std::ofstream(dir_ / "bin" / "msc.cfg") << "model.zh_cn = " << model << "\n"
                                            << "model.en_us = " << model << "\n";
    const auto clip = qvtest::Speak("the weather is nice today", dir_.string());
    ASSERT_FALSE(clip.empty());
    WriteSettings(0, 0, 0);  // Mandarin, single utterance
    Launch("");

    x_.Tap(kVoiceDownKey);
    ASSERT_TRUE(WaitForRecording());
    Say(clip);
    qvtest::Pump(std::chrono::milliseconds(300));
    EXPECT_TRUE(m_field.Text().isEmpty()) << "nothing is typed before the release";
    const auto released = Clock::now();
    x_.Tap(kVoiceUpKey);
    const QString typed = Typed(QString());
    EXPECT_FALSE(typed.isEmpty()) << "word.log:\n" << Log();
    std::printf("whisper (tiny random model): text complete %.0f ms after the release: %s\n",
                std::chrono::duration<double, std::milli>(Clock::now() - released).count() - 1500,
                typed.toUtf8().constData());
    EXPECT_EQ(Log().find("failed"), std::string::npos) << Log();
}

}  // namespace

int main(int argc, char **argv) {
    return qvtest::RunTestsOnXvfb(argc, argv, {.windowManager = true});
}
