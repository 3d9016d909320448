// The whisper engine through the speech library's C interface, with the random-weight model of
// TinyWhisperModel.h: what it says is meaningless, but the audio goes through the real library,
// and when and how the text comes back is what a user meets.
#include <gtest/gtest.h>
#include <json/json.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "AlsaFileSource.h"
#include "SpeechSession.h"
#include "TinyWhisperModel.h"
#include "WhisperTestSupport.h"
#include "WordErrors.h"
#include "msc.h"

namespace {

namespace fs = std::filesystem;
using qvtest::PieceText;
using qvtest::SessionRun;
using qvtest::StreamSession;
using qvtest::WithSilence;

// Parameter strings for QISRSessionBegin. The plain ones return text and the json ones return
// pieces. ptt = 0 asks for text without punctuation, as WhisperTextTest shows.
constexpr const char *kPlainChinese =
    "language = zh_cn, accent = mandarin, result_type = plain, result_encoding = UTF-8, ptt = 1";
constexpr const char *kGbChinese =
    "language = zh_cn, accent = mandarin, result_type = plain, result_encoding = gb2312, ptt = 1";
constexpr const char *kPlainEnglish =
    "language = en_us, accent = mandarin, result_type = plain, result_encoding = UTF-8, ptt = 0";
constexpr const char *kContinuous =
    "language = zh_cn, accent = mandarin, result_type = json, result_encoding = UTF-8, ptt = 1, "
    "vad_eos=200";
// dwa = wpgs asks for pieces that each replace the one before.
constexpr const char *kCorrecting =
    "language = zh_cn, accent = mandarin, result_type = json, result_encoding = UTF-8, ptt = 1, "
    "dwa = wpgs, vad_eos=200";
// Only the offline-engine test uses this path, and it skips when the path is absent.
constexpr const char *kEnglishModel = "/usr/share/pocketsphinx/model/en-us";

class WhisperEngineTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The process id keeps suites in parallel processes apart, and TearDownTestSuite removes
        // the whole directory.
        s_dir = ::testing::TempDir() + "/qv-whisper-" + std::to_string(getpid());
        fs::create_directories(s_dir);
        s_model = s_dir + "/ggml-tiny-random.bin";
        ASSERT_TRUE(qvtest::WriteTinyWhisperModel(s_model));
        // Speak leaves an empty vector when it cannot make speech, and SetUp then fails every
        // test.
        s_speech = qvtest::Speak("the weather is nice today", s_dir);
        s_long = qvtest::Speak(
            "we are going to the station tomorrow morning and then we will "
            "take the train to the city where my sister lives",
            s_dir);
    }
    static void TearDownTestSuite() { fs::remove_all(s_dir); }

    void SetUp() override { ASSERT_FALSE(s_speech.empty()) << "espeak-ng and sox make the speech"; }
    void TearDown() override {
        // Every test ends logged out and with no MSC_PARAMS, so the next Login sees only its own
        // items.
        MSPLogout();
        unsetenv("MSC_PARAMS");
    }
    // Logs in with `items` as MSC_PARAMS; returns MSPLogin's result.
    static int Login(const std::string &items) {
        // The third argument 1 overwrites any earlier value. MSPLogin is given the suite's
        // directory as work_dir.
        setenv("MSC_PARAMS", items.c_str(), 1);
        return MSPLogin(nullptr, nullptr, ("appid = 7d3e21a9, work_dir = " + s_dir).c_str());
    }
    static inline std::string s_dir, s_model;
    static inline std::vector<int16_t> s_speech, s_long;
};

TEST_F(WhisperEngineTest, PlainSessionIsDecodedAtTheLastBlock) {
    ASSERT_EQ(Login("engine = whisper, model.zh_cn = " + s_model), 0);
    // Two rounds on one login: a second session must behave the same after the first has ended.
    for (int round = 0; round < 2; ++round) {
        SessionRun run = StreamSession(kPlainChinese, s_speech);
        ASSERT_EQ(run.error, 0);
        EXPECT_TRUE(run.sawSpeech);
        EXPECT_FALSE(run.endOfSpeech);  // 300 ms of silence is less than the default 2 s
        ASSERT_EQ(run.results.size(), 1u);
        const std::string &text = run.results[0];
        EXPECT_FALSE(text.empty());
        // A multi-byte UTF-8 character ends in a byte of 0x80 or more, so a text ending in a
        // Chinese character passes as well as one ending in a blank.
        EXPECT_TRUE(text.back() == ' ' || static_cast<unsigned char>(text.back()) >= 0x80)
            << "a blank for the next text where words are written apart: " << text;
        // Recorded into the test's XML output for each round; the test sets no bound on it.
        RecordProperty("last_block_to_text_ms", std::to_string(run.lastToCompleteMs));
    }
}

TEST_F(WhisperEngineTest, GbResultsAreConvertedByTheLibrary) {
    ASSERT_EQ(Login("engine = whisper, model.zh_cn = " + s_model), 0);
    // Only non-emptiness is checked, because the result here is GB2312 rather than UTF-8.
    SessionRun run = StreamSession(kGbChinese, s_speech);
    ASSERT_EQ(run.error, 0);
    ASSERT_EQ(run.results.size(), 1u);
    EXPECT_FALSE(run.results[0].empty());
}

TEST_F(WhisperEngineTest, SilenceAndNoiseGiveNoText) {
    ASSERT_EQ(Login("engine = whisper, model.zh_cn = " + s_model), 0);
    // 1 s of noise at -70 dBFS, with a 100 ms burst at -12 dBFS copied from sample 8000, which is
    // 0.5 s in at 16 samples a millisecond.
    std::vector<int16_t> click = qvtest::Noise(1000, -70);
    const auto burst = qvtest::Noise(100, -12, 9);  // a key's click: too short for speech
    std::copy(burst.begin(), burst.end(), click.begin() + 8000);
    const struct {
        const char *name;
        std::vector<int16_t> audio;
    } cases[] = {
        {"digital silence", std::vector<int16_t>(16000 * 2, 0)},
        {"a quiet room", qvtest::Noise(2000, -62)},
        {"a steady fan", qvtest::Noise(3000, -35)},
        {"a click", click},
    };
    for (const auto &c : cases) {
        // Each sound goes through all three session kinds, making 4 × 3 = 12 sessions on the one
        // login.
        for (const char *params : {kPlainChinese, kContinuous, kCorrecting}) {
            SCOPED_TRACE(std::string(c.name) + " / " + params);
            SessionRun run = StreamSession(params, c.audio);
            ASSERT_EQ(run.error, 0);
            EXPECT_FALSE(run.sawSpeech);
            EXPECT_FALSE(run.endOfSpeech);
            // The message is built only when the expectation fails, that is when results is
            // non-empty, so results[0] exists there.
            EXPECT_TRUE(run.results.empty()) << run.results[0];
        }
    }
}

TEST_F(WhisperEngineTest, ContinuousSessionEndsAtThePauseWithOneLastPiece) {
    ASSERT_EQ(Login("engine = whisper, model.zh_cn = " + s_model), 0);
    // 3 s of silence follow the speech, so if the pause went unnoticed the whole clip would be
    // written.
    const std::vector<int16_t> audio = WithSilence(s_speech, 3000);
    SessionRun run = StreamSession(kContinuous, audio);
    ASSERT_EQ(run.error, 0);
    // bytesWritten counts 2 bytes a sample: the bound allows the speech plus 600 ms (16 × 600
    // samples), against 3 s more if the session ran to the end.
    EXPECT_TRUE(run.endOfSpeech);
    // The 200 ms pause (after the 300 ms the clip ends with) ends it within a block or two.
    EXPECT_LE(run.bytesWritten, (s_speech.size() + 16 * 600) * 2) << "the pause was missed";
    ASSERT_EQ(run.results.size(), 1u);
    Json::Value piece;
    ASSERT_TRUE(Json::Reader().parse(run.results[0], piece)) << run.results[0];
    // The single piece is numbered 1 and flagged ls.
    EXPECT_EQ(piece["sn"].asInt(), 1);
    EXPECT_TRUE(piece["ls"].asBool());
    EXPECT_FALSE(PieceText(piece).empty());
}

TEST_F(WhisperEngineTest, CorrectingSessionSendsPiecesThatReplaceThePreviousOne) {
    ASSERT_EQ(Login("engine = whisper, model.zh_cn = " + s_model), 0);
    // Written at twice real time, so that the growing phrase is decoded on the way.
    SessionRun run = StreamSession(kCorrecting, WithSilence(s_long, 1000), {.paceMs = 100});
    ASSERT_EQ(run.error, 0);
    EXPECT_TRUE(run.endOfSpeech);
    ASSERT_GE(run.results.size(), 2u) << "partial phrases while speech goes on";
    std::string screen;
    // ASSERT_NO_FATAL_FAILURE stops the test when TypeProgressivePieces itself fails an assertion;
    // screen is the text left once every piece has been applied.
    ASSERT_NO_FATAL_FAILURE(qvtest::TypeProgressivePieces(run.results, &screen));
    EXPECT_FALSE(screen.empty());
}

TEST_F(WhisperEngineTest, SeveralSessionsDecodeAtOnce) {
    ASSERT_EQ(Login("engine = whisper, model.zh_cn = " + s_model + ", model.en_us = " + s_model),
              0);
    // The vector is sized before the threads start, so each thread writes its own element and the
    // vector never moves; i is captured by value.
    std::vector<SessionRun> runs(4);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < runs.size(); ++i)
        threads.emplace_back([&, i] {
            // Odd threads run plain sessions and even ones continuous sessions. Threads 0 and 1
            // use the short clip and 2 and 3 the long one, all of them in Mandarin.
            runs[i] = StreamSession(i % 2 ? kPlainChinese : kContinuous,
                                    WithSilence(i < 2 ? s_speech : s_long, 500));
        });
    for (auto &t : threads)
        t.join();
    for (const SessionRun &run : runs) {
        EXPECT_EQ(run.error, 0);
        // Continuous sessions, too, must end here with exactly one piece.
        EXPECT_EQ(run.results.size(), 1u);
    }
}

TEST_F(WhisperEngineTest, LogoutWhileDecodingEndsEverySession) {
    ASSERT_EQ(Login("engine = whisper, model.zh_cn = " + s_model), 0);
    std::vector<int16_t> audio;
    // Four times the long clip, so the decodes are still busy when the logout comes.
    for (int i = 0; i < 4; ++i)
        qvtest::Append(&audio, s_long);
    std::vector<const char *> ids;
    std::vector<std::string> names;
    for (int i = 0; i < 3; ++i) {
        int err = 0, ep = 0, rec = 0;
        const char *id = QISRSessionBegin(nullptr, i == 2 ? kCorrecting : kPlainChinese, &err);
        ASSERT_NE(id, nullptr) << err;
        // Copied into a string because the names are used after MSPLogout.
        names.push_back(id);
        const char *bytes = reinterpret_cast<const char *>(audio.data());
        int status = MSC_AUDIO_FIRST;
        // 6400 bytes a write is 3200 samples, or 200 ms. Writing stops early once the endpointer
        // reports the end of speech.
        for (size_t at = 0; at < audio.size() * 2 && ep != MSC_EP_AFTER_SPEECH; at += 6400) {
            const unsigned n = static_cast<unsigned>(std::min<size_t>(6400, audio.size() * 2 - at));
            ASSERT_EQ(QISRAudioWrite(id, bytes + at, n, status, &ep, &rec), 0);
            status = MSC_AUDIO_CONTINUE;
        }
        // A session that ended by itself gets no last block; every other session is ended here,
        // which starts its decode.
        if (ep != MSC_EP_AFTER_SPEECH) {
            ASSERT_EQ(QISRAudioWrite(id, nullptr, 0, MSC_AUDIO_LAST, &ep, &rec), 0);
        }
    }
    // The decodes run now; logging out stops them and ends the sessions.
    ASSERT_EQ(MSPLogout(), 0);
    for (const std::string &name : names) {
        int rec = 0, err = 0;
        // After the logout, each session id, plain or correcting, is unknown to the library.
        EXPECT_EQ(QISRGetResult(name.c_str(), &rec, 0, &err), nullptr);
        EXPECT_EQ(err, MSC_ERROR_INVALID_SESSION);
    }
}

TEST_F(WhisperEngineTest, ALanguageWithoutAModelIsAnError) {
    ASSERT_EQ(Login("engine = whisper, model.zh_cn = " + s_model), 0);
    int error = 0;
    // Only zh_cn has a model, so an en_us session cannot begin.
    EXPECT_EQ(QISRSessionBegin(nullptr, "language = en_us, result_type = plain", &error), nullptr);
    EXPECT_EQ(error, MSC_ERROR_NO_LANGUAGE);
}

TEST_F(WhisperEngineTest, OfflineEngineHearsEachLanguageWithItsModel) {
    if (!fs::exists(kEnglishModel))
        GTEST_SKIP() << "the US English model is not installed";
    // No engine item: the default engine takes the whisper file for Mandarin and keeps
    // pocketsphinx for English.
    ASSERT_EQ(Login("model.zh_cn = " + s_model), 0);
    SessionRun chinese = StreamSession(kPlainChinese, s_speech);
    ASSERT_EQ(chinese.error, 0);
    ASSERT_EQ(chinese.results.size(), 1u);
    SessionRun english = StreamSession(kPlainEnglish, s_speech);
    ASSERT_EQ(english.error, 0);
    ASSERT_EQ(english.results.size(), 1u);
    // English must stay at or below a 0.4 word error rate, and the random model's Mandarin text
    // must be above 0.9 against the same sentence.
    EXPECT_LE(qvtest::WordErrorRate("the weather is nice today", english.results[0]), 0.4)
        << "pocketsphinx hears English: " << english.results[0];
    EXPECT_GT(qvtest::WordErrorRate("the weather is nice today", chinese.results[0]), 0.9)
        << "the random model does not: " << chinese.results[0];
}

// A model file that cannot serve fails the login with MSC_ERROR_ENGINE_SETUP and says why.
TEST_F(WhisperEngineTest, BrokenModelFilesFailTheLogin) {
    std::ifstream in(s_model, std::ios::binary);
    // The good file written by SetUpTestSuite, read whole; every broken case is an edit of it.
    const std::string good((std::istreambuf_iterator<char>(in)), {});
    ASSERT_GT(good.size(), 1000u);
    std::string hugeVocab = good;
    hugeVocab[4] = '\x7f';  // n_vocab far beyond any whisper model's
    std::string float32 = good;
    float32[4 + 10 * 4] = '\0';  // ftype 0
    std::string hugeTokens = good;
    // The offset of the vocabulary count: 4 bytes of magic, 44 of header ints, 8 for the mel and
    // fft counts, then 80 × 201 filter floats of 4 bytes, for 64376 in all.
    const size_t tokensAt = 4 + 11 * 4 + 8 + 80 * 201 * 4;
    // Byte 3 of the little-endian count is its top byte, so 50257 (0xC451) becomes 0x4000C451.
    hugeTokens[tokensAt + 3] = '\x40';  // a vocabulary count of a billion
    // The between-tensors cut removes decoder.ln.bias whole: 12 bytes for its dim count, name
    // length and type, 4 for its one dim, 15 for its name and 64 for its 16 floats.
    const struct {
        const char *name;
        std::string bytes;  // empty name: no file at all
        bool write;
    } cases[] = {
        {"missing", "", false},
        {"empty", "", true},
        {"foreign (text)", "# not a model\nmodel.zh_cn = x\n", true},
        {"foreign (gguf)", "GGUF" + good.substr(4), true},
        {"truncated in the header", good.substr(0, 20), true},
        {"truncated in the vocabulary", good.substr(0, tokensAt + 1000), true},
        {"truncated in the last tensor", good.substr(0, good.size() - 1), true},
        {"truncated between tensors", good.substr(0, good.size() - (12 + 4 + 15 + 16 * 4)), true},
        {"trailing bytes", good + "xxxx", true},
        {"dimensions of no whisper model", hugeVocab, true},
        {"an impossible vocabulary", hugeTokens, true},
        {"float32 weights", float32, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = s_dir + "/broken.bin";
        // Removed first, so the "missing" case finds no file left over from another case.
        fs::remove(path);
        if (c.write)
            std::ofstream(path, std::ios::binary) << c.bytes;
        ::testing::internal::CaptureStderr();
        // stderr is captured around the login alone, to check that the message names the file.
        const int rc = Login("engine = whisper, model.zh_cn = " + path);
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(rc, MSC_ERROR_ENGINE_SETUP);
        EXPECT_NE(said.find("msc: whisper model " + path), std::string::npos) << said;
        // A login that succeeds despite the failed expectation is undone, so the next case logs in
        // afresh.
        if (rc == 0)
            MSPLogout();
    }
    // The default engine too: the file is a whisper model by its name.
    ::testing::internal::CaptureStderr();
    // The captured text that follows is read back only to end the capture.
    EXPECT_EQ(Login("model.zh_cn = " + s_dir + "/no-such-model.bin"), MSC_ERROR_ENGINE_SETUP);
    ::testing::internal::GetCapturedStderr();
}

}  // namespace
