// hwr-cloudd as a running program on 127.0.0.1: what it answers and what it refuses, the same
// candidates through the cloud as locally, and confirmations on another instance.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <atomic>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "CloudTestSupport.h"
#include "KitTestSupport.h"
#include "ServiceProcess.h"
#include "SyntheticInk.h"
#include "vra_hwr.h"

namespace {

using cloudd_test::Answer;
using cloudd_test::ServiceProcess;

// Task configuration for most requests: the cloud letter capability with five candidates. The
// ResultCount of "5" below and the five-candidate check after the kill both rest on candnum=5.
constexpr char kLetterTask[] = "capkey=hwr.cloud.letter,candnum=5";

// The letter L writing as request-body bytes. Each call gives the same bytes, which the replay
// check and the comparison with the stored ink rely on.
std::string LetterBody() {
    return cloud_test::AsBody(cloud_test::LetterL());
}

// Each test gets a fresh temporary folder, a keys file for both test applications and a running
// service with its store in that folder, so stores and memory of seen requests never carry from
// one test to the next.
class Service : public testing::Test {
  protected:
    void SetUp() override {
        keys_ = cloudd_test::WriteKeys(dir_);
        // "--max-body 100000" sets the request limit that the malformed-request test goes past
        // with 100004 bytes; store.sqlite is shared later with a second instance.
        service_ = std::make_unique<ServiceProcess>(
            keys_,
            std::vector<std::string>{"--store", dir_.File("store.sqlite"), "--max-body", "100000"},
            dir_.Path());
        // An ASSERT in SetUp ends the test when the service reported no port, and prints its
        // stderr to show why.
        ASSERT_NE(service_->Port(), 0) << service_->Output();
    }

    int Port() const { return service_->Port(); }

    kit_test::TempDir dir_;
    std::string keys_;
    std::unique_ptr<ServiceProcess> service_;
};

// One full round: recognise a letter, confirm its top text with the token returned, then check
// that /health still answers.
TEST_F(Service, RecognisesALetterAndConfirmsIt) {
    const Answer a = cloudd_test::Recognise(Port(), kLetterTask, LetterBody());
    ASSERT_EQ(a.status, 200);
    EXPECT_EQ(a.ResCode(), "Success") << a.body;
    // Five candidates, matching candnum=5 in kLetterTask.
    EXPECT_EQ(a.Element("ResultCount"), "5");
    EXPECT_EQ(a.Element("Text"), "L");
    EXPECT_FALSE(a.Element("ResultToken").empty());
    // Answer keeps header names in lower case, so the timing headers are looked up that way.
    EXPECT_TRUE(a.headers.count("time_used"));
    EXPECT_TRUE(a.headers.count("ngreq-time"));
    const Answer c = cloudd_test::Confirm(Port(), a.Element("ResultToken"), "L");
    EXPECT_EQ(c.ResCode(), "Success") << c.body;
    EXPECT_EQ(cloudd_test::Get(Port(), "/health").body, "ok\n");
}

// Who may ask, and when: the keys, the signature, the date window, a request sent twice.
TEST_F(Service, RequestsMustBeSignedInTimeAndNew) {
    using cloudd_test::Signed;
    // Signed with the first application's keys, dated `seconds` from now.
    const auto signedAt = [](int seconds) {
        // Always signed correctly with the first application's keys, so only the date decides the
        // outcome.
        return Signed(cloudd_test::kAppKey, cloudd_test::kDevKey, kLetterTask,
                      cloudd_test::DateFromNow(seconds));
    };
    // All refusals in this table come back as HTTP 200; what went wrong is carried only in
    // ResCode.
    struct Row {
        const char *what;
        std::map<std::string, std::string> headers;
        const char *resCode;
    } rows[] = {
        {"unknown application", Signed("app-9", cloudd_test::kDevKey, kLetterTask),
         "UnknownAppKey"},
        {"no application", {{"x-task-config", kLetterTask}}, "UnknownAppKey"},
        {"another application's developer key",
         Signed(cloudd_test::kAppKey, cloudd_test::kOtherDevKey, kLetterTask), "BadSignature"},
        {"the other application, its own key",
         Signed(cloudd_test::kOtherAppKey, cloudd_test::kOtherDevKey, kLetterTask), "Success"},
        {"no date",
         [] {
             // The signature headers stay, but the date they were computed from is gone.
             auto h = Signed(cloudd_test::kAppKey, cloudd_test::kDevKey, kLetterTask);
             h.erase("x-request-date");
             return h;
         }(),
         "BadDate"},
        {"a date in another form",
         [] {
             auto h = Signed(cloudd_test::kAppKey, cloudd_test::kDevKey, kLetterTask);
             // Appending "Z" gives a date that is no longer in the form x-request-date uses, and
             // it is refused as BadDate.
             h["x-request-date"] += "Z";
             return h;
         }(),
         "BadDate"},
        {"ten minutes old", signedAt(-600), "StaleRequest"},
        {"ten minutes ahead", signedAt(600), "StaleRequest"},
        {"four minutes old", signedAt(-240), "Success"},
        {"four minutes ahead", signedAt(240), "Success"},
    };
    // Every row posts the same letter body. The rows dated ±600 s are refused and those dated ±240
    // s accepted, so the allowed window ends somewhere between four and ten minutes on each side.
    for (const Row &r : rows) {
        const Answer a = cloudd_test::Post(Port(), "/Recognise", r.headers, LetterBody());
        EXPECT_EQ(a.status, 200) << r.what;
        EXPECT_EQ(a.ResCode(), r.resCode) << r.what << ": " << a.body;
    }
    // The very same request again is not taken as new, on either path.
    const auto headers = Signed(cloudd_test::kAppKey, cloudd_test::kDevKey, kLetterTask);
    // The first send of these exact headers and body is new, so it succeeds.
    EXPECT_EQ(cloudd_test::Post(Port(), "/Recognise", headers, LetterBody()).ResCode(), "Success");
    // The identical second send is refused as Replayed.
    EXPECT_EQ(cloudd_test::Post(Port(), "/Recognise", headers, LetterBody()).ResCode(), "Replayed");
    // ... while another writing with the same signature is.
    const std::string other = cloud_test::AsBody(
        cloud_test::Write({{{30, 300}, {110, 20}, {190, 300}}, {{60, 200}, {160, 200}}}));
    // The same headers with a different body succeed, so what counts as "the same request" covers
    // the body and not just the signature.
    EXPECT_EQ(cloudd_test::Post(Port(), "/Recognise", headers, other).ResCode(), "Success");
}

// Bodies and task texts that are not what they should be get a failure answer; the service stays
// up and answers the next request.
TEST_F(Service, MalformedRequestsAreRefused) {
    // 64 bytes from 0x80 to 0xBF, each with its top bit set.
    std::string notStrokes(64, '\0');
    for (size_t i = 0; i < notStrokes.size(); ++i)
        notStrokes[i] = static_cast<char>(0x80 + i);  // negative coordinates
    // Each row is one request to `path`, with `task` as x-task-config (left out when empty), and
    // the HTTP status and ResCode expected.
    struct Row {
        const char *what;
        std::string path;
        std::string task;
        std::string body;
        int status;
        const char *resCode;
    } rows[] = {
        {"empty body", "/Recognise", kLetterTask, "", 200, "BadStrokes"},
        {"odd length", "/Recognise", kLetterTask, "abcdef", 200, "BadStrokes"},
        {"not stroke data", "/Recognise", kLetterTask, notStrokes, 200, "BadStrokes"},
        {"a writing without its end", "/Recognise", kLetterTask,
         LetterBody().substr(0, LetterBody().size() - 4), 200, "BadStrokes"},
        {"more than a writing may be", "/Recognise", kLetterTask, std::string(65540, '\0'), 200,
         "TooLarge"},
        {"more than a request may be", "/Recognise", kLetterTask, std::string(100004, '\0'), 413,
         "TooLarge"},
        {"no task", "/Recognise", "", LetterBody(), 200, "BadTaskConfig"},
        {"task without capkey", "/Recognise", "candnum=5", LetterBody(), 200, "BadTaskConfig"},
        {"task that is not a configuration", "/Recognise", "capkey", LetterBody(), 200,
         "BadTaskConfig"},
        {"task with a value the kit refuses", "/Recognise", "capkey=hwr.cloud.letter,candnum=99",
         LetterBody(), 200, "BadTaskConfig"},
        {"a resource prefix like a path", "/Recognise", "capkey=hwr.cloud.letter,resPrefix=../x",
         LetterBody(), 200, "BadTaskConfig"},
        {"a resource prefix without files", "/Recognise", "capkey=hwr.cloud.letter,resPrefix=xx_",
         LetterBody(), 200, "Unsupported"},
        {"a capability not served", "/Recognise", "capkey=hwr.cloud.pinyin", LetterBody(), 200,
         "Unsupported"},
        {"a form that is not one", "/ConfirmResult", "", "Result_Token=%zz", 200, "BadForm"},
        {"a form without its token", "/ConfirmResult", "", "confirm_text=L", 200, "BadForm"},
        {"an empty chosen text", "/ConfirmResult", "", "Result_Token=x&confirm_text=", 200,
         "BadForm"},
        {"a chosen text that is not UTF-8", "/ConfirmResult", "", "Result_Token=x&confirm_text=%FF",
         200, "BadForm"},
        {"a token of nobody", "/ConfirmResult", "", "Result_Token=1.abc.def&confirm_text=L", 200,
         "BadToken"},
        {"an unknown path", "/Recognize", kLetterTask, LetterBody(), 404, "NotFound"},
    };
    // Every row is signed with the first application's keys, so only the path, task and body are
    // at fault.
    for (const Row &r : rows) {
        const Answer a = cloudd_test::Post(
            Port(), r.path, cloudd_test::Signed(cloudd_test::kAppKey, cloudd_test::kDevKey, r.task),
            r.body);
        EXPECT_EQ(a.status, r.status) << r.what;
        EXPECT_EQ(a.ResCode(), r.resCode) << r.what << ": " << a.body;
    }
    // After every refusal above, the same service still recognises a good request.
    EXPECT_EQ(cloudd_test::Recognise(Port(), kLetterTask, LetterBody()).ResCode(), "Success");
}

// Two instances share one store: the recognition happens on the fixture's instance, and the
// confirmations go to the other one and back.
TEST_F(Service, ConfirmationReachesItsRecognitionOnAnotherInstanceOnce) {
    // The second instance is started without --max-body but on the same store.
    ServiceProcess other(keys_, {"--store", dir_.File("store.sqlite")}, dir_.Path());
    ASSERT_NE(other.Port(), 0) << other.Output();
    const Answer a = cloudd_test::Recognise(Port(), kLetterTask, LetterBody());
    ASSERT_EQ(a.ResCode(), "Success");
    const std::string token = a.Element("ResultToken");

    // A changed token, another application's confirmation: refused, nothing kept.
    std::string forged = token;
    // Changes the middle character to 'A', or to 'B' when it already was 'A', so the forged token
    // always differs from the real one.
    forged[token.size() / 2] = forged[token.size() / 2] == 'A' ? 'B' : 'A';
    EXPECT_EQ(cloudd_test::Confirm(other.Port(), forged, "L").ResCode(), "BadToken");
    // A valid token confirmed under the other application's keys is refused as WrongApplication,
    // not BadToken.
    EXPECT_EQ(cloudd_test::Confirm(other.Port(), token, "L", cloudd_test::kOtherAppKey,
                                   cloudd_test::kOtherDevKey)
                  .ResCode(),
              "WrongApplication");

    // The first real confirmation, made on the instance that did not issue the token.
    EXPECT_EQ(cloudd_test::Confirm(other.Port(), token, "L").ResCode(), "Success");
    // The same confirmation again changes nothing; another text for it is refused.
    EXPECT_EQ(cloudd_test::Confirm(Port(), token, "L").ResCode(), "Success");
    // A different text for the same token, even one that differs only in case, is refused.
    EXPECT_EQ(cloudd_test::Confirm(Port(), token, "l").ResCode(), "AlreadyConfirmed");

    // What was kept: one confirmation with its ink, candidates, text and application.
    sqlite3 *db = nullptr;
    // Opened read-only to inspect what the services wrote.
    ASSERT_EQ(
        sqlite3_open_v2(dir_.File("store.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
        SQLITE_OK);
    sqlite3_stmt *s = nullptr;
    // One row per confirmation: column 5 joins its candidates' texts in rank order with spaces,
    // and column 6 is 1 when the recognition time is not after the confirmation time.
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "SELECT app_key, capkey, task_config, ink, confirmed_text, "
                                 "(SELECT group_concat(text, ' ') FROM (SELECT text FROM "
                                 "hwr_candidates c WHERE c.recognition_id = f.recognition_id "
                                 "ORDER BY rank)), recognised_at <= confirmed_at "
                                 "FROM hwr_confirmations f",
                                 -1, &s, nullptr),
              SQLITE_OK);
    // Exactly one row (the step at the end expects SQLITE_DONE), so the refused and repeated
    // confirmations kept nothing.
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    // Reads a column as bytes with its stored length, so the binary ink is compared whole, NUL
    // bytes included.
    auto text = [&](int i) {
        return std::string(reinterpret_cast<const char *>(sqlite3_column_blob(s, i)),
                           sqlite3_column_bytes(s, i));
    };
    EXPECT_EQ(text(0), cloudd_test::kAppKey);
    EXPECT_EQ(text(1), "hwr.cloud.letter");
    EXPECT_EQ(text(2), kLetterTask);
    // The stored ink is the request body byte for byte.
    EXPECT_EQ(text(3), LetterBody());
    EXPECT_EQ(text(4), "L");
    // The top candidate is "L", followed by the others.
    EXPECT_EQ(text(5).substr(0, 2), "L ");
    EXPECT_EQ(sqlite3_column_int(s, 6), 1);
    EXPECT_EQ(sqlite3_step(s), SQLITE_DONE);
    sqlite3_finalize(s);
    sqlite3_close(db);
}

// A separate instance whose tokens have a lifetime of 1, on its own store; the sleep of 1200 ms
// below is meant to outlast it.
TEST_F(Service, RecognitionTooOldToConfirm) {
    ServiceProcess brief(keys_, {"--store", dir_.File("brief.sqlite"), "--token-lifetime", "1"},
                         dir_.Path());
    ASSERT_NE(brief.Port(), 0) << brief.Output();
    const Answer a = cloudd_test::Recognise(brief.Port(), kLetterTask, LetterBody());
    ASSERT_EQ(a.ResCode(), "Success");
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    EXPECT_EQ(cloudd_test::Confirm(brief.Port(), a.Element("ResultToken"), "L").ResCode(),
              "TokenExpired");
}

// The SQLite store through a kill -9 while confirmations are being written: the file stays whole,
// every confirmation that was answered as kept is there, and the service started again on it
// confirms recognitions made before (the token secret lives in the store).
TEST_F(Service, StoreKeepsEveryAnsweredConfirmationThroughAKill) {
    // A store of its own, apart from the fixture's store.sqlite.
    const std::string store = dir_.File("kill.sqlite");
    // Held in a unique_ptr so the test can kill it part way through.
    auto started = std::make_unique<ServiceProcess>(
        keys_, std::vector<std::string>{"--store", store}, dir_.Path());
    ASSERT_NE(started->Port(), 0) << started->Output();
    const int port = started->Port();

    // Writings that differ, so that no two requests are the same one sent twice.
    constexpr int kTokens = 300;
    std::vector<std::string> tokens;
    for (int i = 0; i < kTokens; ++i) {
        // Each i gives a different point pair: x runs 20..119 with i%100 and y runs 300..302 with
        // i/100, e.g. i=150 gives x=70, y=301. So no body repeats and no request is answered
        // Replayed.
        const int x = 20 + i % 100, y = 300 + i / 100;
        const std::string body =
            cloud_test::AsBody(cloud_test::Write({{{x, 20}, {x, y}, {x + 180, y}}}));
        // All 300 recognitions are done one after another before any confirmation starts.
        const Answer a = cloudd_test::Recognise(port, kLetterTask, body);
        ASSERT_EQ(a.ResCode(), "Success") << a.body;
        tokens.push_back(a.Element("ResultToken"));
    }

    std::mutex mutex;
    std::vector<int> kept;  // confirmations answered Success
    // `next` hands out token indices with an atomic increment, so each token is confirmed by
    // exactly one thread.
    std::atomic<int> next{0};
    // Set after the kill so the threads stop taking new tokens; requests already sent just fail.
    std::atomic<bool> killed{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = next++; i < kTokens && !killed; i = next++) {
                // A text unique to each token, so the store can be searched for each answered
                // confirmation.
                const Answer a = cloudd_test::Confirm(port, tokens[i], "t-" + std::to_string(i));
                // Only confirmations answered Success go into `kept`; requests cut off by the kill
                // get other answers and are not counted.
                if (a.ResCode() == "Success") {
                    std::lock_guard<std::mutex> lock(mutex);
                    kept.push_back(i);
                }
            }
        });
    }
    // Polls every 2 ms until at least 60 confirmations have been answered, so the kill lands while
    // writes are still going on.
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        std::lock_guard<std::mutex> lock(mutex);
        if (kept.size() >= 60)
            break;
    }
    // SIGKILL is sent while the eight threads are still sending.
    started->Kill();
    killed = true;
    for (std::thread &t : threads)
        t.join();
    // If all 300 were answered before the kill, the kill fell between writes and proved nothing.
    ASSERT_LT(static_cast<int>(kept.size()), kTokens) << "the kill came after the last write";

    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(store.c_str(), &db), SQLITE_OK);
    // The first column of the first row as text, or "" when the statement fails or yields NULL.
    auto scalar = [&](const std::string &sql) {
        sqlite3_stmt *s = nullptr;
        std::string v;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW && sqlite3_column_text(s, 0))
            v = reinterpret_cast<const char *>(sqlite3_column_text(s, 0));
        sqlite3_finalize(s);
        return v;
    };
    // integrity_check returns the single row "ok" only when the file is whole.
    EXPECT_EQ(scalar("PRAGMA integrity_check"), "ok");
    // Every confirmation answered Success before the kill is in the store exactly once.
    for (int i : kept) {
        EXPECT_EQ(scalar("SELECT count(*) FROM hwr_confirmations WHERE confirmed_text = 't-" +
                         std::to_string(i) + "'"),
                  "1")
            << i;
    }
    // Every kept confirmation came with all five of its candidates.
    EXPECT_EQ(scalar("SELECT count(*) FROM hwr_confirmations f WHERE (SELECT count(*) FROM "
                     "hwr_candidates c WHERE c.recognition_id = f.recognition_id) != 5"),
              "0");
    sqlite3_close(db);

    // A fresh process on the same store can check tokens issued before the kill, because the token
    // secret is kept in the store.
    ServiceProcess again(keys_, {"--store", store}, dir_.Path());
    ASSERT_NE(again.Port(), 0) << again.Output();
    // `kept` is not empty, because the loop above waited for at least 60.
    const int first = kept.front();
    EXPECT_EQ(
        cloudd_test::Confirm(again.Port(), tokens[first], "t-" + std::to_string(first)).ResCode(),
        "Success");
    // The confirmation kept before the kill still blocks a different text after the restart.
    EXPECT_EQ(cloudd_test::Confirm(again.Port(), tokens[first], "other").ResCode(),
              "AlreadyConfirmed");
    // The last token, issued before the kill, is confirmed on the new instance.
    EXPECT_EQ(cloudd_test::Confirm(again.Port(), tokens.back(), "last").ResCode(), "Success");
}

// A user points the kit at the service and recognises letters, gestures and English lines through
// the hwr.cloud keys with the same candidates as locally.
TEST_F(Service, SameCandidatesThroughTheCloudAsLocally) {
    // Points the kit's hwr.cloud capabilities at this service with the first application's keys.
    kit_test::SysSession sys("serviceurl.hwr.cloud=" + service_->Url() +
                             ",appkey=" + cloudd_test::kAppKey + ",devkey=" + cloudd_test::kDevKey);
    ASSERT_EQ(sys.InitCode(), 0);
    // The local engine uses the shipped data, for comparison with the cloud results.
    ASSERT_EQ(vra_hwr_init(("datapath=" + std::string(QV_SHIPPED_DATA_DIR)).c_str()), 0);
    auto line = [](int letters, unsigned seed) {
        // A synthetic line of `letters` letters built from `seed`.
        const std::vector<int32_t> p = SyntheticLine(letters, seed, 4);
        return cloud_test::Writing(p.begin(), p.end());
    };
    // One point per unit along an L (281 points down, 150 across), and the same stroke five times,
    // so the writing goes over 8 KiB as checked below.
    auto denseL = [] {
        std::vector<std::pair<int, int>> stroke;
        for (int y = 20; y <= 300; ++y)
            stroke.emplace_back(50, y);
        for (int x = 51; x <= 200; ++x)
            stroke.emplace_back(x, 300);
        return cloud_test::Write(std::vector<std::vector<std::pair<int, int>>>(5, stroke));
    };
    // A local capability, its cloud counterpart, the writing, and an optional per-call
    // configuration (null for none).
    struct Row {
        const char *local;
        const char *cloud;
        cloud_test::Writing writing;
        const char *call;
    } rows[] = {
        {"hwr.local.letter", "hwr.cloud.letter", cloud_test::LetterL(), nullptr},
        {"hwr.local.letter", "hwr.cloud.letter",
         cloud_test::Write({{{30, 300}, {110, 20}, {190, 300}}, {{60, 200}, {160, 200}}}),
         "candnum=3"},
        {"hwr.local.letter", "hwr.cloud.letter", cloud_test::LetterL(), "recogrange=number"},
        {"hwr.local.gesture", "hwr.cloud.gesture", cloud_test::LetterL(), nullptr},
        {"hwr.local.freestylus.v7", "hwr.cloud.freewrite.english", line(8, 3), nullptr},
        {"hwr.local.freestylus.v7", "hwr.cloud.freewrite.english", line(12, 7), "candnum=4"},
        {"hwr.local.freestylus", "hwr.cloud.freewrite", line(6, 5), "candnum=5,splitmode=line"},
        {"hwr.local.freestylus", "hwr.cloud.freewrite", line(3, 2), "candnum=3,splitmode=overlap"},
        // A writing over 8 KiB (an L gone over five times, point by point): the plug-in posts it
        // as libcurl's default form, which a service reading forms refuses above 8 KiB.
        {"hwr.local.letter", "hwr.cloud.letter", denseL(), nullptr},
    };
    // std::end(rows)[-1] is the last row, the dense L, which must really be over 8192 bytes for
    // its row to test anything.
    ASSERT_GT(cloud_test::Bytes(std::end(rows)[-1].writing), 8192u);
    // Starts a session on `capkey`, recognises `w` with `call`, and fills `out` with the described
    // result whether or not recognition succeeded. It then frees the result and stops the session,
    // and returns the first nonzero code.
    auto recognise = [](const std::string &capkey, const cloud_test::Writing &w, const char *call,
                        std::vector<std::string> *out) {
        uint32_t id = 0;
        int code = vra_hwr_session_start(("capkey=" + capkey).c_str(), &id);
        if (code != 0)
            return code;
        HwrRecogResult r{};
        code = vra_hwr_recog(id, w.data(), cloud_test::Bytes(w), call, &r);
        *out = cloud_test::Describe(r);
        vra_hwr_free_recog_result(&r);
        vra_hwr_session_stop(id);
        return code;
    };
    for (const Row &r : rows) {
        std::vector<std::string> local, cloud;
        ASSERT_EQ(recognise(r.local, r.writing, r.call, &local), 0) << r.local;
        ASSERT_EQ(recognise(r.cloud, r.writing, r.call, &cloud), 0) << r.cloud;
        EXPECT_FALSE(local.empty()) << r.local;
        // The cloud gives exactly the local candidates; the message names the capability and the
        // call configuration.
        EXPECT_EQ(cloud, local) << r.cloud << " " << (r.call ? r.call : "");
    }
    vra_hwr_release();
}

// The hwr tool with the kit pointed at the service: `hwr info` shows the cloud capabilities ready
// and `hwr recog` prints through hwr.cloud.letter what it prints through hwr.local.letter.
TEST_F(Service, HwrToolRecognisesThroughTheService) {
    const std::string ink = dir_.Write("L.raw", LetterBody());
    const std::string sys = "serviceurl.hwr.cloud=" + service_->Url() +
                            ",appkey=" + cloudd_test::kAppKey + ",devkey=" + cloudd_test::kDevKey;
    // Runs a shell command and collects its stdout (stderr is not captured); `status` is what
    // pclose returns, or -1 when popen failed.
    auto run = [](const std::string &command, int *status) {
        std::string out;
        FILE *p = popen(command.c_str(), "r");
        char buf[4096];
        size_t n;
        while (p && (n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        *status = p ? pclose(p) : -1;
        return out;
    };
    int status = 0;
    const std::string tool = HWR_TOOL;
    // The local run needs --datapath; the cloud run below needs only --sys, which is put in single
    // quotes because it contains commas and colons.
    const std::string local = run(tool + " recog --capkey hwr.local.letter --datapath " +
                                      QV_SHIPPED_DATA_DIR + " --ink " + ink,
                                  &status);
    ASSERT_EQ(status, 0) << local;
    const std::string cloud = run(
        tool + " recog --capkey hwr.cloud.letter --ink " + ink + " --sys '" + sys + "'", &status);
    EXPECT_EQ(status, 0) << cloud;
    // Tool output through the cloud is identical to local output.
    EXPECT_EQ(cloud, local);
    // The first line is rank 1, a tab, and "L".
    EXPECT_EQ(cloud.substr(0, 4), "1\tL\n");
    const std::string info = run(tool + " info --sys '" + sys + "'", &status);
    EXPECT_EQ(status, 0) << info;
    // Each cloud key must appear in the info table followed by "ready" and "vra_hwr_cloud_recog",
    // separated by runs of spaces.
    for (const char *key : {"hwr.cloud.letter", "hwr.cloud.gesture", "hwr.cloud.freewrite.english"})
        EXPECT_TRUE(std::regex_search(
            info, std::regex(std::string(key) + R"( +ready +vra_hwr_cloud_recog )")))
            << key << "\n"
            << info;
}

}  // namespace
