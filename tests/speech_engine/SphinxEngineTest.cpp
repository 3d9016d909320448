// The offline engine through the speech library's C interface, hearing speech made by espeak-ng.
#include <gtest/gtest.h>
#include <json/json.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

#include "AlsaFileSource.h"
#include "SpeechSession.h"
#include "TempDir.h"
#include "WordErrors.h"
#include "msc.h"

namespace {

constexpr const char *kEnglishModel = "/usr/share/pocketsphinx/model/en-us";
constexpr const char *kPlainEnglish =
    "language = en_us, accent = mandarin, result_type = plain, result_encoding = gb2312, ptt = 1";
constexpr const char *kContinuous =
    "language = zh_cn, accent = mandarin, result_type = json, result_encoding = UTF-8, ptt = 0, "
    "dwa = wpgs, vad_eos=200";

using qvtest::SessionRun;
using qvtest::StreamSession;
using qvtest::WithSilence;

class SphinxEngineTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        s_temp = std::make_unique<qvtest::TempDir>("qv-sphinx");
        s_dir = s_temp->Path();
        s_weather = qvtest::Speak("the weather is nice today", s_dir);
        s_station = qvtest::Speak("we are going to the station tomorrow morning", s_dir);
    }
    void SetUp() override {
        if (!std::filesystem::exists(kEnglishModel))
            GTEST_SKIP() << "the US English model is not installed";
        ASSERT_FALSE(s_weather.empty()) << "espeak-ng and sox make the speech";
        // A Mandarin session heard with the English model: the way to exercise continuous
        // dictation where no Mandarin model is installed.
        setenv("MSC_PARAMS",
               (std::string("engine = sphinx, model.zh_cn = ") + kEnglishModel).c_str(), 1);
        ASSERT_EQ(MSPLogin(nullptr, nullptr, ("appid = 7d3e21a9, work_dir = " + s_dir).c_str()), 0);
    }
    void TearDown() override {
        MSPLogout();
        unsetenv("MSC_PARAMS");
    }
    static void TearDownTestSuite() { s_temp.reset(); }

    static inline std::unique_ptr<qvtest::TempDir> s_temp;
    static inline std::string s_dir;
    static inline std::vector<int16_t> s_weather, s_station;
};

TEST_F(SphinxEngineTest, PlainEnglishIsRecognisedAtTheLastBlock) {
    // Twice: the first utterance of a fresh decoder settles its normalisation.
    for (int round = 0; round < 2; ++round) {
        SessionRun run = StreamSession(kPlainEnglish, s_weather);
        ASSERT_EQ(run.error, 0);
        EXPECT_FALSE(run.endOfSpeech);  // 300 ms of silence is less than the default 2 s
        ASSERT_EQ(run.results.size(), 1u);
        const std::string &text = run.results[0];
        EXPECT_LE(qvtest::WordErrorRate("the weather is nice today", text), 0.4) << text;
        EXPECT_EQ(text.substr(text.size() - 2), ". ") << "full stop, then a blank for the next";
    }
}

TEST_F(SphinxEngineTest, ContinuousSessionEndsAtThePauseWithReplacingPieces) {
    // The pause after the speech ends the session: no last block is needed.
    SessionRun run =
        StreamSession(kContinuous, WithSilence(s_station, 1000), {.awaitEndOfSpeech = true});
    ASSERT_EQ(run.error, 0);
    EXPECT_TRUE(run.endOfSpeech);
    ASSERT_GE(run.results.size(), 2u);
    // Typed as the program types them: a "rpl" piece replaces the previous piece.
    std::string screen;
    ASSERT_NO_FATAL_FAILURE(qvtest::TypeProgressivePieces(run.results, &screen));
    EXPECT_LE(qvtest::WordErrorRate("we are going to the station tomorrow morning", screen), 0.4)
        << screen;
}

TEST_F(SphinxEngineTest, PlainAndJsonSessionsTakeTurnsOnOneDecoder) {
    // A plain session decodes without the flat-lexicon pass, a JSON one with it; both run on the
    // one decoder of the model, in turn, over a long utterance (the pass goes over all of it).
    const char *json =
        "language = en_us, accent = mandarin, result_type = json, result_encoding = UTF-8, "
        "ptt = 0, vad_eos = 0";
    std::vector<int16_t> both = WithSilence(s_weather, 1000);
    both.insert(both.end(), s_station.begin(), s_station.end());
    const std::string said =
        "the weather is nice today we are going to the station tomorrow morning";
    for (const char *params : {kPlainEnglish, json, kPlainEnglish, json}) {
        SCOPED_TRACE(params);
        SessionRun run = StreamSession(params, both);
        ASSERT_EQ(run.error, 0);
        ASSERT_FALSE(run.results.empty());
        std::string text = run.results.back();
        if (params == json) {
            Json::Value piece;
            ASSERT_TRUE(Json::Reader().parse(text, piece)) << text;
            text.clear();
            for (const auto &w : piece["ws"])
                text += w["cw"][0]["w"].asString();
        }
        EXPECT_LE(qvtest::WordErrorRate(said, text), 0.4) << text;
    }
}

TEST_F(SphinxEngineTest, ALanguageWithoutAModelIsAnError) {
    int error = 0;
    // zh_cn has a model here (the test's mapping), so ask for a language that has none.
    EXPECT_EQ(QISRSessionBegin(nullptr, "language = fr_fr, result_type = plain", &error), nullptr);
    EXPECT_EQ(error, MSC_ERROR_NO_LANGUAGE);
}

TEST_F(SphinxEngineTest, SilenceGivesNoText) {
    SessionRun run = StreamSession(kPlainEnglish, std::vector<int16_t>(16000, 0));
    ASSERT_EQ(run.error, 0);
    EXPECT_TRUE(run.results.empty());
}

}  // namespace
