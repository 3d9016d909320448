// The result callbacks with scripted pieces: plain pieces collected, JSON pieces typed with their
// corrections, through the recording keyboard back-end.
#include <gtest/gtest.h>

#include "CodePage.h"
#include "RecordingKeyboard.h"
#include "TempProgramDirectory.h"
#include "output/TypeText.h"
#include "shell/AppSettings.h"
#include "speech/RecognitionResult.h"

namespace {

// A JSON piece with one candidate per word (two where `second` is given for that word).
std::string Piece(int sn, const char *pgs, bool ls, std::vector<std::string> words,
                  std::vector<std::string> second = {}) {
    // Builds the "ws" array one word at a time. For example, Piece(2, "rpl", false, {"今天", "天气"})
    // yields
    // {"sn":2,"ls":false,"bg":0,"ed":0,"ws":[{"bg":0,"cw":[{"w":"今天","sc":0}]},{"bg":0,"cw":[{"w":"天气","sc":0}]}],"pgs":"rpl"}.
    std::string ws;
    for (size_t i = 0; i < words.size(); ++i) {
        std::string cw = "{\"w\":\"" + words[i] + "\",\"sc\":0}";
        // A second candidate is added only where `second` reaches that word and its entry is
        // non-empty, so {"天汽", ""} gives the first word two candidates and the second word one.
        if (i < second.size() && !second[i].empty())
            cw += ",{\"w\":\"" + second[i] + "\",\"sc\":0}";
        // The comma goes before every word except the first, so the array stays valid JSON for any
        // word count, including zero.
        ws += (i ? "," : "") + std::string("{\"bg\":0,\"cw\":[") + cw + "]}";
    }
    std::string json = "{\"sn\":" + std::to_string(sn) + ",\"ls\":" + (ls ? "true" : "false") +
                       ",\"bg\":0,\"ed\":0,\"ws\":[" + ws + "]";
    // A null `pgs` leaves the field out entirely; this differs from an empty string, which would
    // still write "pgs":"".
    if (pgs)
        json += std::string(",\"pgs\":\"") + pgs + "\"";
    return json + "}";
}

// Each test starts from default settings and empty shared result state, so no piece or replacement
// count carries over from an earlier test.
class RecognitionResultTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_settings = AppSettings{};
        g_lastTyped.clear();
        g_previousPiece.clear();
        g_replaceCount = 0;
        // Called after the globals are cleared, as it would be at the start of real speech, so the
        // callbacks see a fresh utterance.
        OnSpeechBegin();
    }
    // Chinese with LongPressModel set. AutoModify decides whether "rpl" pieces erase what was
    // typed before them.
    void Continuous(bool autoModify) {
        g_settings.Language = 0;
        g_settings.LongPressModel = 1;
        g_settings.AutoModify = autoModify;
    }
    std::string Log() { return m_dir.WordLog(); }

    qvtest::RecordingKeyboard m_output;
    qvtest::TempProgramDirectory m_dir{"qv-result"};
};

TEST_F(RecognitionResultTest, PlainPiecesAreAppendedInOrder) {
    for (const char *piece : {"今天", "天气", "很好。"})
        OnRecognitionResult(Utf8ToAnsi(piece).c_str(), false);
    // Both sides go through Utf8ToAnsi because collected plain text is compared in the program's
    // code page, not in UTF-8.
    EXPECT_EQ(std::string(g_resultText), Utf8ToAnsi("今天天气很好。"));
    EXPECT_TRUE(m_output->Events().empty());  // nothing is typed before the release
}

TEST_F(RecognitionResultTest, APlainPieceLongerThan8192BytesIsAppendedWhole) {
    OnRecognitionResult("start ", false);
    const std::string big(9000, 'x');
    OnRecognitionResult(big.c_str(), false);
    OnRecognitionResult(nullptr, false);  // ignored
    EXPECT_EQ(std::string(g_resultText), "start " + big);
    // The buffer holds "start " plus 9000 bytes plus a terminator, which is 9007 bytes. It grows
    // in whole 4096-byte steps, so 12288 is one capacity that passes.
    EXPECT_GE(g_resultCapacity, 9007);
    EXPECT_EQ(g_resultCapacity % 4096, 0);
}

// Language 1 is expected to collect the text as a single utterance, even with AutoModify and a
// last-piece flag that would otherwise make it continuous.
TEST_F(RecognitionResultTest, EnglishIsASingleUtteranceWhateverTheModes) {
    g_settings.Language = 1;
    g_settings.AutoModify = 1;
    OnRecognitionResult("hello world", true);
    EXPECT_EQ(std::string(g_resultText), "hello world");
}

TEST_F(RecognitionResultTest, ContinuousPiecesAreTypedAsTheyCome) {
    Continuous(false);
    OnRecognitionResult(Piece(1, nullptr, false, {"今天", "天气"}).c_str(), false);
    OnRecognitionResult(Piece(2, "rpl", true, {"很好"}).c_str(), true);  // rpl is not read
    EXPECT_EQ(m_output->Screen(), u"今天天气很好");
    EXPECT_EQ(g_replaceCount, 0);
    EXPECT_EQ(std::string(g_resultText), "");  // continuous pieces are not collected
}

TEST_F(RecognitionResultTest, ACorrectedPieceReplacesWhatWasTyped) {
    Continuous(true);
    OnRecognitionResult(Piece(1, "apd", false, {"今天", "天汽"}).c_str(), false);
    EXPECT_EQ(g_replaceCount, 0);
    EXPECT_EQ(m_output->Screen(), u"今天天汽");
    // Trace: "今天天汽" is on screen and the new piece is "今天天气很好". The shared prefix "今天天" stays, one
    // Backspace removes 汽, and "气很好" is typed after it.
    OnRecognitionResult(Piece(2, "rpl", false, {"今天", "天气", "很好"}).c_str(), false);
    EXPECT_EQ(m_output->Screen(), u"今天天气很好");
    EXPECT_EQ(g_replaceCount, 1);  // TypeText pressed one Backspace
    OnRecognitionResult(Piece(3, "apd", true, {"。"}).c_str(), true);
    EXPECT_EQ(m_output->Screen(), u"今天天气很好。");
    EXPECT_EQ(g_replaceCount, 0);  // the last piece leaves no replacement pending
}

TEST_F(RecognitionResultTest, TheFirstPieceOfASessionReplacesNothing) {
    Continuous(true);
    g_previousPiece = Utf8ToAnsi("上一句");
    // There is no earlier piece in this session to replace, so the "rpl" is ignored even though
    // g_previousPiece is left over from before. The new piece then becomes the previous one.
    OnRecognitionResult(Piece(1, "rpl", false, {"新的"}).c_str(), false);
    EXPECT_EQ(g_replaceCount, 0);
    EXPECT_EQ(g_previousPiece, Utf8ToAnsi("新的"));
}

TEST_F(RecognitionResultTest, AOneLetterPieceIsStillReplaced) {
    Continuous(true);
    OnRecognitionResult(Piece(1, "apd", false, {"a"}).c_str(), false);
    // Replacing the single letter "a" with "a cup" must still work when the typed piece is only
    // one character long.
    OnRecognitionResult(Piece(2, "rpl", false, {"a ", "cup"}).c_str(), false);
    EXPECT_EQ(m_output->Screen(), u"a cup");
}

TEST_F(RecognitionResultTest, EveryCandidateOfAWordIsTyped) {
    Continuous(false);
    OnRecognitionResult(Piece(1, nullptr, true, {"天气", "好"}, {"天汽", ""}).c_str(), true);
    EXPECT_EQ(m_output->Screen(), u"天气天汽好");
}

TEST_F(RecognitionResultTest, MalformedPiecesAreLoggedOrSkipped) {
    Continuous(true);
    // A truncated document cannot be parsed. It is logged to the word log instead of being typed.
    OnRecognitionResult("{\"ws\":[", false);
    EXPECT_NE(Log().find("\tonresult json err\r\r\n"), std::string::npos);
    // Wrong types add nothing but do not stop the piece.
    OnRecognitionResult(
        "{\"sn\":\"x\",\"ls\":[1],\"pgs\":7,\"ws\":[{\"cw\":5},{\"cw\":[{\"w\":3},{\"w\":\"好\"}]},"
        "7,{\"cw\":{\"a\":{\"w\":\"的\"}}}]}",
        false);
    // Only string "w" values are typed. The number 3, the bare 7 and "cw":5 add nothing. The
    // object-valued "cw" still yields 的, so the typed text is "好的".
    EXPECT_EQ(m_output->Screen(), u"好的");
    // The "pgs" value 7 is not a string, so it is not taken as a replacement.
    EXPECT_EQ(g_replaceCount, 0);
}

TEST_F(RecognitionResultTest, SpeechEndIsLogged) {
    OnSpeechEnd(10115);
    EXPECT_NE(Log().find("\tspeech_end code:10115\r\r\n"), std::string::npos);
}

}  // namespace
