// The speech library through its C interface, with the scripted engine behind it.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ScopedEnv.h"
#include "TempDir.h"
#include "msc.h"

// Declared here with C linkage and no prototype from msc.h, so the test calls the function by its
// unmangled name.
extern "C" int msc_header_is_c(void);

namespace {

namespace fs = std::filesystem;

// The baseline login that the parameterised cases accept; "work_dir = ." resolves against the
// temporary directory that SetUp makes current.
const char kLogin[] = "appid = 7d3e21a9, work_dir = .";
// Script byte counts line up with whole blocks: "at 6400" is reached by the first write and "at
// 12800" by the second.
const std::vector<char> kBlock(6400, 0);  // 200 ms of 16 kHz 16-bit audio

using qvtest::ReadFile;
using qvtest::WriteFile;

class MscApi : public testing::Test {
  protected:
    void SetUp() override { fs::current_path(dir_); }
    // Logs out unconditionally so no login or open session outlives the test; in tests that
    // already logged out, the error it returns is ignored.
    void TearDown() override {
        MSPLogout();
        fs::current_path(old_);
    }

    // Logs in with the scripted engine playing `script`.
    void LoginWithScript(const std::string &script) {
        // The script and config are written before logging in, and the config points the engine at
        // them and at j.txt for the journal.
        WriteFile(dir_ / "s.txt", script);
        WriteFile(dir_ / "msc.cfg", "# test\nengine = scripted\nscript = s.txt\njournal = j.txt\n");
        ASSERT_EQ(MSPLogin(nullptr, nullptr, kLogin), 0);
    }

    std::string Journal() { return ReadFile(dir_ / "j.txt"); }

    // Declaration order matters: dir_ is built from temp_, and old_ records the directory before
    // SetUp changes it.
    qvtest::TempDir temp_{"msc-test"};
    const fs::path dir_ = temp_.Path();
    const fs::path old_ = fs::current_path();
    qvtest::ScopedEnv params_{"MSC_PARAMS", nullptr};
};

TEST_F(MscApi, HeaderIsPlainC) {
    EXPECT_EQ(msc_header_is_c(), 9);
}

// Both login and logout are refused a second time, and once logged out a session cannot begin: it
// gets a null id with NOT_LOGGED_IN in err.
TEST_F(MscApi, LoginOnceThenLogoutOnce) {
    EXPECT_EQ(MSPLogin(nullptr, nullptr, kLogin), 0);
    EXPECT_EQ(MSPLogin(nullptr, nullptr, kLogin), MSC_ERROR_ALREADY_LOGGED_IN);
    EXPECT_EQ(MSPLogout(), 0);
    EXPECT_EQ(MSPLogout(), MSC_ERROR_NOT_LOGGED_IN);
    int err = 0;
    EXPECT_EQ(QISRSessionBegin(nullptr, "result_type = plain", &err), nullptr);
    EXPECT_EQ(err, MSC_ERROR_NOT_LOGGED_IN);
}

// One login attempt: the login string, the optional contents of msc.cfg and MSC_PARAMS, and the
// return code MSPLogin must give.
struct LoginCase {
    const char *login;
    const char *config;  // msc.cfg, null for none
    const char *env;     // MSC_PARAMS, null for none
    int expected;
};

// Each case gets the fixture's own temporary directory, so a config written by one case never
// reaches another.
class MscLogin : public MscApi, public testing::WithParamInterface<LoginCase> {};

TEST_P(MscLogin, AdmitsOrRefuses) {
    const LoginCase &c = GetParam();
    // The config and environment must be in place before MSPLogin, which reads them at login.
    if (c.config)
        WriteFile(dir_ / "msc.cfg", c.config);
    if (c.env)
        setenv("MSC_PARAMS", c.env, 1);
    EXPECT_EQ(MSPLogin(nullptr, nullptr, c.login), c.expected);
}

// Traced from the cases: appid alone is enough, and work_dir is optional. A missing or empty
// appid, or one with a slash, is INVALID_APPID, and an item without "=" is INVALID_PARAMS.
// appid_allow admits only the listed ids. MSC_PARAMS overrides msc.cfg for the engine, and the
// login string overrides MSC_PARAMS. A named or default script that does not exist fails as
// ENGINE_SETUP.
INSTANTIATE_TEST_SUITE_P(
    Cases, MscLogin,
    testing::Values(
        LoginCase{kLogin, nullptr, nullptr, 0}, LoginCase{"appid = 7d3e21a9", nullptr, nullptr, 0},
        LoginCase{"work_dir = .", nullptr, nullptr, MSC_ERROR_INVALID_APPID},
        LoginCase{"appid = , work_dir = .", nullptr, nullptr, MSC_ERROR_INVALID_APPID},
        LoginCase{"appid = 7d3e/21a9", nullptr, nullptr, MSC_ERROR_INVALID_APPID},
        LoginCase{"appid = 7d3e21a9, work_dir = ./missing", nullptr, nullptr,
                  MSC_ERROR_INVALID_WORK_DIR},
        LoginCase{"appid 7d3e21a9", nullptr, nullptr, MSC_ERROR_INVALID_PARAMS},
        LoginCase{kLogin, "appid_allow = 11111111 7d3e21a9\n", nullptr, 0},
        LoginCase{kLogin, "appid_allow = 11111111\n", nullptr, MSC_ERROR_INVALID_APPID},
        LoginCase{kLogin, "engine = nonesuch\n", nullptr, MSC_ERROR_UNKNOWN_ENGINE},
        LoginCase{kLogin, "engine = nonesuch\n", "engine = scripted", 0},
        LoginCase{"appid = 7d3e21a9, engine = scripted", nullptr, "engine = nonesuch", 0},
        LoginCase{kLogin, "this is not an item\n", nullptr, MSC_ERROR_INVALID_PARAMS},
        LoginCase{kLogin, nullptr, "engine = scripted, script = absent.txt",
                  MSC_ERROR_ENGINE_SETUP},
        LoginCase{kLogin, "engine = scripted\nscript = s.txt\n", nullptr,
                  MSC_ERROR_ENGINE_SETUP},  // no s.txt
        LoginCase{kLogin, nullptr, "garbage", MSC_ERROR_INVALID_PARAMS}));

TEST_F(MscApi, ScriptAppIdIsHonoured) {
    WriteFile(dir_ / "s.txt", "appid 11111111\n");
    WriteFile(dir_ / "msc.cfg", "engine = scripted\nscript = s.txt\n");
    // The script's appid line restricts the login: kLogin's id is refused. Because that attempt
    // failed, the second login is not ALREADY_LOGGED_IN.
    EXPECT_EQ(MSPLogin(nullptr, nullptr, kLogin), MSC_ERROR_INVALID_APPID);
    EXPECT_EQ(MSPLogin(nullptr, nullptr, "appid = 11111111"), 0);
}

// Runs one session the way the program does: blocks until the end of speech or `blocks` blocks,
// then the last block and polling until complete. Returns the texts in order, with "!" + code
// for an error, and the journal of the session.
std::vector<std::string> RunSession(const char *params, int blocks, bool *endOfSpeech = nullptr) {
    std::vector<std::string> out;
    int err = -1;
    const char *id = QISRSessionBegin(nullptr, params, &err);
    if (!id) {
        out.push_back("!" + std::to_string(err));
        return out;
    }
    // The first write carries MSC_AUDIO_FIRST and every later one CONTINUE. The status is switched
    // before the return code is checked.
    int ep = 0, rec = 0, status = MSC_AUDIO_FIRST;
    for (int i = 0; i < blocks && ep != MSC_EP_AFTER_SPEECH; ++i) {
        int rc = QISRAudioWrite(id, kBlock.data(), kBlock.size(), status, &ep, &rec);
        status = MSC_AUDIO_CONTINUE;
        // A failed write ends the session with reason "err" and reports only "!code", without the
        // final LAST write or polling.
        if (rc != 0) {
            out.push_back("!" + std::to_string(rc));
            QISRSessionEnd(id, "err");
            return out;
        }
        // A result is fetched only when the write reports one ready, with a wait of 0 so the loop
        // never blocks.
        if (rec == MSC_REC_RESULT_READY) {
            const char *text = QISRGetResult(id, &rec, 0, &err);
            if (text)
                out.push_back(text);
        }
    }
    if (endOfSpeech)
        *endOfSpeech = ep == MSC_EP_AFTER_SPEECH;
    // After end of speech no LAST block is sent. Otherwise the empty LAST write releases the final
    // results.
    if (ep != MSC_EP_AFTER_SPEECH) {
        int rc = QISRAudioWrite(id, nullptr, 0, MSC_AUDIO_LAST, &ep, &rec);
        if (rc != 0)
            out.push_back("!" + std::to_string(rc));
    }
    // The guard caps polling at 100 calls so a session that never completes cannot hang the test.
    // An error stops polling but the session is still ended.
    for (int guard = 0; rec != MSC_REC_COMPLETE && guard < 100; ++guard) {
        const char *text = QISRGetResult(id, &rec, 0, &err);
        if (err != 0) {
            out.push_back("!" + std::to_string(err));
            break;
        }
        if (text)
            out.push_back(text);
    }
    EXPECT_EQ(QISRSessionEnd(id, "normal"), 0);
    return out;
}

using Texts = std::vector<std::string>;

TEST_F(MscApi, ResultsComeAtTheirByteCountsAndAfterTheLastBlock) {
    // Trace: block 1 reaches 6400 and gives "今天", block 2 reaches 12800 and gives "天气", block 3
    // gives nothing, and the final result arrives after the LAST write.
    LoginWithScript("session\n at 6400 result 今天\n at 12800 result 天气\n final result 很好。\n");
    EXPECT_EQ(RunSession("result_type = plain, result_encoding = UTF-8", 3),
              (Texts{"今天", "天气", "很好。"}));
}

TEST_F(MscApi, Gb2312ResultsAreConverted) {
    LoginWithScript("session\n final result 今天 ok €\n");
    // 今 C2F1, 天 CCEC; the euro sign has no GB2312 form and becomes '?'.
    EXPECT_EQ(RunSession("result_type = plain, result_encoding = gb2312", 1),
              (Texts{"\xbd\xf1\xcc\xec ok \x80"}))
        << "code page 936 has the euro sign at 0x80";
}

TEST_F(MscApi, EndOfSpeechEndsTheAudio) {
    // The eos at 12800 stops the loop after 2 of the 10 blocks. The result at 19200 is never
    // reached, but the final result is still delivered.
    LoginWithScript(
        "session\n at 6400 result a\n at 12800 eos\n at 19200 result never\n final result b\n");
    bool eos = false;
    EXPECT_EQ(RunSession("result_type = json", 10, &eos), (Texts{"a", "b"}));
    EXPECT_TRUE(eos);
}

TEST_F(MscApi, ScriptedErrorsReachTheCaller) {
    // Sessions take the script's sections in order: the first fails at begin, the second at its
    // second write (12800 bytes), and the third gets its final result before its final error.
    LoginWithScript(
        "session\n begin error 10108\n"
        "session\n at 12800 error 10115\n"
        "session\n final result x\n final error 10120\n");
    EXPECT_EQ(RunSession("", 3), (Texts{"!10108"}));
    EXPECT_EQ(RunSession("", 3), (Texts{"!10115"}));
    EXPECT_EQ(RunSession("", 3), (Texts{"x", "!10120"}));
    EXPECT_EQ(RunSession("", 3), (Texts{})) << "no plan left: no results";
}

TEST_F(MscApi, LoopStartsTheScriptAgain) {
    // With loop, the third session starts over at the first section.
    LoginWithScript("loop\nsession\n final result one\nsession\n final result two\n");
    EXPECT_EQ(RunSession("", 1), (Texts{"one"}));
    EXPECT_EQ(RunSession("", 1), (Texts{"two"}));
    EXPECT_EQ(RunSession("", 1), (Texts{"one"}));
}

TEST_F(MscApi, EmptyUtteranceCompletesAtOnce) {
    // With 0 blocks only the LAST write is sent, so the 6400-byte result is never reached and the
    // session completes with no text.
    LoginWithScript("session\n at 6400 result never\n");
    EXPECT_EQ(RunSession("", 0), (Texts{}));
}

TEST_F(MscApi, RefusesBadSessionParameters) {
    LoginWithScript("");
    for (const char *params :
         {"result_encoding = latin1", "result_type = xml", "sample_rate = 44100", "broken"}) {
        int err = 0;
        EXPECT_EQ(QISRSessionBegin(nullptr, params, &err), nullptr) << params;
        EXPECT_EQ(err, MSC_ERROR_INVALID_PARAMS);
    }
    int err = -1;
    const char *id = QISRSessionBegin(nullptr, "sample_rate = 8000", &err);
    EXPECT_NE(id, nullptr);
    EXPECT_EQ(err, 0);
}

TEST_F(MscApi, AudioStatusesMustComeInOrder) {
    LoginWithScript("");
    int err = 0, ep = 0, rec = 0;
    const char *id = QISRSessionBegin(nullptr, "", &err);
    ASSERT_NE(id, nullptr);
    const char *data = kBlock.data();
    // Checked in turn: CONTINUE before FIRST is out of order. Status 3 is invalid. 6399 bytes, one
    // short of a block, is invalid. Null data with a nonzero length is invalid.
    EXPECT_EQ(QISRAudioWrite(id, data, 6400, MSC_AUDIO_CONTINUE, &ep, &rec), MSC_ERROR_AUDIO_ORDER);
    EXPECT_EQ(QISRAudioWrite(id, data, 6400, 3, &ep, &rec), MSC_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(QISRAudioWrite(id, data, 6399, MSC_AUDIO_FIRST, &ep, &rec),
              MSC_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(QISRAudioWrite(id, nullptr, 6400, MSC_AUDIO_FIRST, &ep, &rec),
              MSC_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(QISRAudioWrite(id, data, 6400, MSC_AUDIO_FIRST, &ep, &rec), 0);
    EXPECT_EQ(ep, MSC_EP_IN_SPEECH);
    EXPECT_EQ(rec, MSC_REC_INCOMPLETE);
    // A second FIRST and a CONTINUE after LAST are both out of order. A refused write does not
    // disturb the session, which still completes.
    EXPECT_EQ(QISRAudioWrite(id, data, 6400, MSC_AUDIO_FIRST, &ep, &rec), MSC_ERROR_AUDIO_ORDER);
    EXPECT_EQ(QISRAudioWrite(id, nullptr, 0, MSC_AUDIO_LAST, &ep, &rec), 0);
    EXPECT_EQ(QISRAudioWrite(id, data, 6400, MSC_AUDIO_CONTINUE, &ep, &rec), MSC_ERROR_AUDIO_ORDER);
    EXPECT_EQ(QISRGetResult(id, &rec, 0, &err), nullptr);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(rec, MSC_REC_COMPLETE);
    EXPECT_EQ(QISRSessionEnd(id, "normal"), 0);
}

TEST_F(MscApi, EndedSessionIdsAreRefused) {
    LoginWithScript("");
    int err = 0, ep = 0, rec = 0;
    // The id is copied into a std::string so the calls after the end do not depend on the returned
    // pointer.
    std::string id = QISRSessionBegin(nullptr, "", &err);
    EXPECT_EQ(QISRSessionEnd(id.c_str(), "normal"), 0);
    EXPECT_EQ(QISRSessionEnd(id.c_str(), "normal"), MSC_ERROR_INVALID_SESSION);
    EXPECT_EQ(QISRAudioWrite(id.c_str(), nullptr, 0, MSC_AUDIO_LAST, &ep, &rec),
              MSC_ERROR_INVALID_SESSION);
    EXPECT_EQ(QISRGetResult(id.c_str(), &rec, 0, &err), nullptr);
    EXPECT_EQ(err, MSC_ERROR_INVALID_SESSION);
    EXPECT_EQ(QISRSessionEnd(nullptr, nullptr), MSC_ERROR_INVALID_SESSION);
    // An id that was never issued is refused like an ended one.
    EXPECT_EQ(QISRSessionEnd("7d3e21a9-999999", nullptr), MSC_ERROR_INVALID_SESSION);
}

// The journal keeps the parameters verbatim and each write's byte count and status, here 1, 2 and
// 4 for FIRST, CONTINUE and LAST. The second session, left open, is ended by MSPLogout with reason
// "logout" before the logout line.
TEST_F(MscApi, JournalRecordsWhatTheProgramAsked) {
    LoginWithScript("session\n final result 好\n");
    RunSession("language = zh_cn, accent = mandarin, result_type = plain, ptt = 1", 2);
    int err = 0;
    const char *id = QISRSessionBegin(nullptr, "ptt = 0", &err);
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(MSPLogout(), 0);
    EXPECT_EQ(Journal(),
              "login appid=7d3e21a9\n"
              "begin language = zh_cn, accent = mandarin, result_type = plain, ptt = 1\n"
              "write 6400 1\n"
              "write 6400 2\n"
              "write 0 4\n"
              "result 好\n"
              "end normal\n"
              "begin ptt = 0\n"
              "end logout\n"
              "logout\n");
}

// Each search entry pairs a request text with an answer or a failure code. Requests with no entry
// are NOT_SUPPORTED.
TEST_F(MscApi, SearchAnswersFromTheScript) {
    LoginWithScript(
        "search 北京天气\nanswer {\"rc\":0,\"service\":\"weather\"}\n"
        "search 坏\nfail 10115\n");
    const std::string request = "北京天气";
    // The length is in and out: the request's byte count on entry and the answer's length on
    // return.
    unsigned int length = request.size();
    int err = -1;
    const char *answer = MSPSearch("nlp_version =2.0", request.c_str(), &length, &err);
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(std::string(answer), "{\"rc\":0,\"service\":\"weather\"}");
    EXPECT_EQ(length, std::string(answer).size());

    length = 0;  // up to the terminating zero
    EXPECT_EQ(MSPSearch("nlp_version =2.0", "坏", &length, &err), nullptr);
    EXPECT_EQ(err, 10115);
    length = 0;
    EXPECT_EQ(MSPSearch("nlp_version =2.0", "其他", &length, &err), nullptr);
    EXPECT_EQ(err, MSC_ERROR_NOT_SUPPORTED);
    EXPECT_EQ(MSPSearch("nlp_version =2.0", nullptr, &length, &err), nullptr);
    EXPECT_EQ(err, MSC_ERROR_INVALID_ARGUMENT);
    MSPLogout();
    EXPECT_EQ(MSPSearch("nlp_version =2.0", "北京天气", &length, &err), nullptr);
    EXPECT_EQ(err, MSC_ERROR_NOT_LOGGED_IN);
}

// The program writes audio on the recorder thread and finishes on a stop worker, while semantic
// workers search beside it.
TEST_F(MscApi, SessionPassesBetweenThreadsBesideSearches) {
    // "search *" answers any request with "{}", whose length of 2 is what the searchers count.
    // loop lets all 20 rounds replay the session.
    LoginWithScript("loop\nsession\n at 6400 result a\n final result b\nsearch *\nanswer {}\n");
    std::vector<std::thread> searchers;
    std::atomic<int> answers{0};
    for (int t = 0; t < 3; ++t) {
        // Three threads of 50 searches each make up the 150 answers expected at the end.
        searchers.emplace_back([&] {
            for (int i = 0; i < 50; ++i) {
                unsigned int length = 0;
                int err = 0;
                if (MSPSearch("nlp_version =2.0", "x", &length, &err) && length == 2)
                    ++answers;
            }
        });
    }
    for (int round = 0; round < 20; ++round) {
        int err = 0;
        const char *id = QISRSessionBegin(nullptr, "", &err);
        ASSERT_NE(id, nullptr);
        std::vector<std::string> texts;
        // The recorder is joined before the stopper starts, so each session passes between threads
        // one at a time; only the searches overlap it.
        std::thread recorder([&] {
            int ep = 0, rec = 0;
            QISRAudioWrite(id, kBlock.data(), kBlock.size(), MSC_AUDIO_FIRST, &ep, &rec);
            if (const char *t = QISRGetResult(id, &rec, 0, &err))
                texts.push_back(t);
        });
        recorder.join();
        std::thread stopper([&] {
            int ep = 0, rec = 0;
            QISRAudioWrite(id, nullptr, 0, MSC_AUDIO_LAST, &ep, &rec);
            // No guard here: the loop relies on the session reaching COMPLETE.
            while (rec != MSC_REC_COMPLETE)
                if (const char *t = QISRGetResult(id, &rec, 0, &err))
                    texts.push_back(t);
            QISRSessionEnd(id, "normal");
        });
        stopper.join();
        EXPECT_EQ(texts, (Texts{"a", "b"}));
    }
    for (auto &t : searchers)
        t.join();
    EXPECT_EQ(answers, 150);
}

TEST_F(MscApi, GetResultWaitsWhenAsked) {
    // No audio is written, so the result at 6400 is never reached.
    LoginWithScript("session\n at 6400 result late\n");
    int err = 0, rec = 0;
    const char *id = QISRSessionBegin(nullptr, "", &err);
    ASSERT_NE(id, nullptr);
    auto start = std::chrono::steady_clock::now();
    // A wait of 50 makes GetResult block at least that long before returning null with the session
    // still INCOMPLETE.
    EXPECT_EQ(QISRGetResult(id, &rec, 50, &err), nullptr);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
    EXPECT_EQ(rec, MSC_REC_INCOMPLETE);
}

}  // namespace
