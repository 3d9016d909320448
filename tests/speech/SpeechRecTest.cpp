// The recognizer session over real capture (ALSA's file plug-in) and the speech library with its
// scripted engine: what is sent, fetched, ended and restarted.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "AlsaFileSource.h"
#include "CodePage.h"
#include "HotKeyReceiver.h"
#include "RecordingKeyboard.h"
#include "ScopedEnv.h"
#include "TempProgramDirectory.h"
#include "msc.h"
#include "output/TypeText.h"
#include "shell/AppSettings.h"
#include "shell/ProgramState.h"
#include "shell/QuorvexMessages.h"
#include "speech/RecognitionResult.h"
#include "speech/SpeechRec.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Lines(const fs::path &file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> lines;
    // Cuts each line at its first '\r', so the word log's "\r\r\n" endings leave clean text for
    // comparison.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line.substr(0, line.find('\r')));
    return lines;
}

bool Contains(const std::vector<std::string> &lines, const std::string &text) {
    for (const auto &l : lines)
        if (l.find(text) != std::string::npos)
            return true;
    return false;
}

class SpeechRecTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The ALSA source gets its own subdirectory of the program directory.
        m_source = std::make_unique<qvtest::AlsaFileSource>((m_dir / "alsa").string());
        // Two seconds of "speech": the scripted engine only counts bytes.
        m_source->UseFile(std::vector<int16_t>(32000, 1000));
        g_settings = AppSettings{};
        // Messages posted by the recognizer, such as restarting listening, go to this window and
        // are read back by the tests.
        g_mainWnd = &m_window;
        g_previousPiece.clear();
        g_lastTyped.clear();
    }
    void TearDown() override {
        // Recognition is stopped before logout so no session is still running when the library
        // logs out.
        StopRecognition();
        MSPLogout();
        g_mainWnd = nullptr;
        m_source.reset();
    }
    void Login(const std::string &script) {
        // Writes the engine script, then points MSC_PARAMS at it and at the journal by relative
        // names. The same directory is passed as work_dir.
        std::ofstream(m_dir / "talk.script") << script;
        m_mscParams.Set("engine = scripted, script = talk.script, journal = journal.txt");
        ASSERT_EQ(
            MSPLogin(nullptr, nullptr, ("appid = 7d3e21a9, work_dir = " + m_dir.string()).c_str()),
            0);
    }
    // Prepares and begins as the controller does.
    void Begin() {
        BuildSessionParams();
        // Static, so the notifier passed to sr_prepare stays valid after Begin returns.
        static const SpeechRecNotifier notifier{OnRecognitionResult, OnSpeechBegin, OnSpeechEnd};
        ASSERT_EQ(sr_prepare(g_sessionParams.c_str(), &notifier), 0);
        // Set before listening begins, matching the controller's state while it listens.
        g_listening = true;
        ASSERT_EQ(sr_begin_listening(), 0);
    }
    // Waits until the recorder thread has ended the session by itself and is done with it: the
    // block whose callback ended it has come back.
    bool WaitForSelfEnd() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        auto done = [] {
            // The session has ended by itself only when the state is back to 0 and the recorder
            // still exists and is idle. An idle recorder means the block whose callback ended the
            // session has been returned.
            return g_recognizer.state == 0 && g_recognizer.recorder &&
                   recorder_is_idle(g_recognizer.recorder);
        };
        while (!done() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return done();
    }
    std::vector<std::string> Journal() { return Lines(m_dir / "journal.txt"); }
    std::vector<std::string> Log() { return Lines(m_dir / "word.log"); }

    // Declared before m_dir, because m_dir is initialized from it and members are constructed in
    // declaration order.
    qvtest::TempProgramDirectory m_program{"qv-sr"};
    const fs::path m_dir = m_program.Path();
    // Each ScopedEnv holds an environment variable for the test and puts back its earlier value
    // afterwards.
    qvtest::ScopedEnv m_mscParams{"MSC_PARAMS", nullptr};
    qvtest::ScopedEnv m_captureDevice{"QV_CAPTURE_DEVICE", nullptr};
    std::unique_ptr<qvtest::AlsaFileSource> m_source;
    qvtest::HotKeyReceiver m_window{102};
    qvtest::RecordingKeyboard m_typed;
};

TEST(SessionParams, FollowTheLanguageAndTheModes) {
    struct Row {
        int language, longPress, autoModify, showFlag;
        const char *params;
        const char16_t *name;
    } rows[] = {
        {0, 0, 0, 1,
         "language = zh_cn, accent = mandarin, result_type = plain, result_encoding = gb2312, "
         "ptt = 1",
         u"普通话"},
        {1, 1, 1, 1,
         "language = en_us, accent = mandarin, result_type = plain, result_encoding = gb2312, "
         "ptt = 1",
         u"英语"},
        {3, 1, 0, 1,
         "language = zh_cn, accent = lmz, result_type = json, result_encoding = UTF-8, ptt = 1, "
         "vad_eos=200",
         u"四川话"},
        {11, 0, 1, 1,
         "language = zh_cn, accent = wuhanese, result_type = json, result_encoding = UTF-8, "
         "ptt = 1, dwa = wpgs, vad_eos=200",
         u"武汉话"},
        {13, 0, 0, 0,
         "language = zh_cn, accent = changshanese, result_type = plain, result_encoding = gb2312, "
         "ptt = 0",
         u"长沙话"},
    };
    // ShowFlag chooses ptt. English stays plain in gb2312 whatever the modes. For a Chinese
    // dialect, either mode switches to json in UTF-8 with vad_eos=200, and AutoModify also adds
    // dwa = wpgs.
    for (const Row &row : rows) {
        g_settings = AppSettings{};
        g_settings.Language = row.language;
        g_settings.LongPressModel = row.longPress;
        g_settings.AutoModify = row.autoModify;
        g_settings.ShowFlag = row.showFlag;
        BuildSessionParams();
        EXPECT_EQ(g_sessionParams, row.params);
        EXPECT_EQ(g_languageName, row.name);
    }
}

TEST(SessionParams, SampleRateIsReadAfterTheEqualsSign) {
    struct Row {
        const char *params;
        int result;
        uint32_t rate, byteRate;
    } rows[] = {
        {"language = zh_cn, sample_rate = 8000, ptt = 1", 0, 8000, 16000},
        {"sample_rate = 16000", 0, 16000, 32000},
        {"language = zh_cn, ptt = 1", -1, 11025, 22050},
        {"sample_rate", -1, 11025, 22050},
    };
    // The byte rate is set to twice the sample rate. Without "sample_rate" or without its '=', the
    // result is -1 and the format keeps 11025 and 22050.
    for (const Row &row : rows) {
        WaveFormat f;
        f.samplesPerSec = 11025;
        f.avgBytesPerSec = 22050;
        EXPECT_EQ(ReadSampleRate(row.params, &f), row.result) << row.params;
        EXPECT_EQ(f.samplesPerSec, row.rate) << row.params;
        EXPECT_EQ(f.avgBytesPerSec, row.byteRate) << row.params;
    }
}

TEST_F(SpeechRecTest, SingleUtteranceCollectsEveryPieceUntilTheRelease) {
    Login("session\n  at 6400 result 今天\n  at 12800 result 天气\n  final result 很好。\n");
    Begin();
    EXPECT_EQ(sr_begin_listening(), -5);  // already started
    // Lets capture feed the scripted engine blocks for a while before the release.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    StopRecognition();
    EXPECT_FALSE(g_listening);
    EXPECT_EQ(g_recognizer.recorder, nullptr);
    EXPECT_EQ(std::string(g_resultText), Utf8ToAnsi("今天天气很好。"));
    const auto journal = Journal();
    ASSERT_GE(journal.size(), 4u);
    EXPECT_EQ(journal[1].rfind("begin language = zh_cn, accent = mandarin", 0), 0u);
    // The first block goes to the engine with its full 6400 bytes, and an empty write is expected
    // at the stop.
    EXPECT_EQ(journal[2], "write 6400 1");
    EXPECT_TRUE(Contains(journal, "write 0 4"));
    EXPECT_EQ(journal.back(), "end normal");
    // Single-utterance results are collected only, so nothing is typed.
    EXPECT_TRUE(m_typed->Events().empty());
}

TEST_F(SpeechRecTest, ThePauseEndsTheSessionAndRestartsListening) {
    g_settings.LongPressModel = 1;
    Login(
        "session\n"
        "  at 6400 result {\"sn\":1,\"ls\":false,\"ws\":[{\"cw\":[{\"w\":\"今天\"}]}]}\n"
        "  at 12800 eos\n"
        "  final result {\"sn\":2,\"ls\":true,\"ws\":[{\"cw\":[{\"w\":\"好\"}]}]}\n");
    Begin();
    ASSERT_TRUE(WaitForSelfEnd());
    QApplication::processEvents();
    // The end of speech makes the recognizer post a voice-up and then a voice-down message, which
    // together restart listening.
    ASSERT_EQ(m_window.Received().size(), 2u);
    EXPECT_EQ(m_window.Received()[0], std::make_pair(WPARAM{HOTKEY_VOICE_UP}, kVoiceUpLParam));
    EXPECT_EQ(m_window.Received()[1], std::make_pair(WPARAM{HOTKEY_VOICE_DOWN}, kVoiceDownLParam));
    EXPECT_EQ(m_typed->Screen(), u"今天好");
    EXPECT_EQ(sr_stop_listening(), 0);  // "Not started or already stopped."
    StopRecognition();
    const auto journal = Journal();
    // No audio after the end of speech, and the session was ended once.
    int writes = 0, ends = 0;
    // Counts journal lines that begin with "write" or "end".
    for (const auto &line : journal) {
        writes += line.rfind("write", 0) == 0;
        ends += line.rfind("end", 0) == 0;
    }
    // Only the blocks at 6400 and 12800 bytes reach the engine. Once it reports the end of speech,
    // no more audio is sent.
    EXPECT_EQ(writes, 2);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(journal.back(), "end VAD Normal");
    EXPECT_TRUE(Contains(Log(), "\tspeech_end code:0"));
}

// Capture from a file is as fast as it can be: the end of speech in the very first block still
// ends the session and restarts listening.
TEST_F(SpeechRecTest, TheFirstBlockCanEndTheSession) {
    g_settings.LongPressModel = 1;
    Login("session\n  at 6400 eos\n");
    Begin();
    ASSERT_TRUE(WaitForSelfEnd());
    QApplication::processEvents();
    EXPECT_EQ(m_window.Received().size(), 2u);
    EXPECT_TRUE(Contains(Log(), "\tspeech_end code:0"));
}

TEST_F(SpeechRecTest, AnErrorWhileAudioFlowsEndsTheSession) {
    // The engine fails after two blocks, while capture is still running.
    Login("session\n  at 12800 error 10115\n");
    Begin();
    ASSERT_TRUE(WaitForSelfEnd());
    StopRecognition();
    EXPECT_EQ(Journal().back(), "end err");
    EXPECT_TRUE(Contains(Log(), "\tspeech_end code:10115"));
    QApplication::processEvents();
    EXPECT_TRUE(m_window.Received().empty());  // no restart after an error
}

TEST_F(SpeechRecTest, FailedFinalResultsAreLoggedByTheStopWorker) {
    // The error only appears when the final result is fetched, which happens during
    // StopRecognition.
    Login("session\n  final error 10115\n");
    Begin();
    StopRecognition();
    EXPECT_TRUE(Contains(Log(), "\tsr_stop_listening err:10115"));
    EXPECT_EQ(Journal().back(), "end err");
}

TEST_F(SpeechRecTest, ALanguageTheEngineRefusesFailsTheBegin) {
    Login("session\n  begin error 10108\n");
    BuildSessionParams();
    static const SpeechRecNotifier notifier{OnRecognitionResult, OnSpeechBegin, OnSpeechEnd};
    ASSERT_EQ(sr_prepare(g_sessionParams.c_str(), &notifier), 0);
    // The engine's refusal code is returned from the begin. After the stop, the recorder is gone.
    EXPECT_EQ(sr_begin_listening(), 10108);
    StopRecognition();
    EXPECT_EQ(g_recognizer.recorder, nullptr);
}

TEST_F(SpeechRecTest, NoSoundInputDevice) {
    m_captureDevice.Set("no_such_capture_device");
    // sr_prepare fails with -1 when the capture device cannot be found.
    EXPECT_EQ(sr_prepare(nullptr, nullptr), -1);
}

TEST_F(SpeechRecTest, ASampleRateInTheParametersSizesTheBlocks) {
    Login("session\n");
    ASSERT_EQ(sr_prepare("language = zh_cn, sample_rate = 8000, result_type = plain", nullptr), 0);
    ASSERT_NE(g_recognizer.recorder, nullptr);
    ASSERT_EQ(g_recognizer.recorder->bufferCount, 4u);
    // 8000 Hz at two bytes per sample gives 200 ms blocks of 3200 bytes.
    EXPECT_EQ(g_recognizer.recorder->buffers[0].bufferLength, 3200u);
    sr_release();
}

}  // namespace

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Set before QApplication is constructed, so Qt runs without a display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
