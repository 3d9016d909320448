// Two hwr-cloudd instances behind HAProxy (with the shipped configuration) on 127.0.0.1, one
// store file between them, many clients through the real cloud plug-in; one instance is killed
// in the middle of the load. No request may be lost or answered wrongly, and every confirmation
// still succeeds, whichever instance made its recognition.
#include <gtest/gtest.h>

#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CloudTestSupport.h"
#include "KitTestSupport.h"
#include "ServiceProcess.h"
#include "vra_hwr.h"

namespace {

using cloudd_test::ServiceProcess;

// Sixteen clients with forty requests each make 640 recognitions; every request whose index is a
// multiple of four is also confirmed, so 160 confirmations are expected in all.
constexpr int kClients = 16;
constexpr int kEach = 40;

// Checks three fixed places and returns the first executable one, or an empty string, which the
// test turns into a failed assertion.
std::string FindHaproxy() {
    for (const char *p : {"/usr/sbin/haproxy", "/usr/bin/haproxy", "/usr/local/sbin/haproxy"}) {
        if (access(p, X_OK) == 0)
            return p;
    }
    return "";
}

// The writing of client c's request i: one of three letters, moved so that no two requests are
// the same one.
cloud_test::Writing WritingOf(int c, int i) {
    // dx gives each client its own band of seven offsets and dy steps once every seven requests,
    // so (dx, dy) tells client and request apart; for client 2, request 10: dx = 14 + 3 = 17, dy =
    // 1.
    const int dx = c * 7 + i % 7, dy = i / 7;
    // The letter shape cycles every three requests, independently of the offsets.
    switch (i % 3) {
        case 0:
            return cloud_test::Write(
                {{{20 + dx, 20 + dy}, {20 + dx, 300 + dy}, {200 + dx, 300 + dy}}});
        case 1:
            return cloud_test::Write(
                {{{30 + dx, 300 + dy}, {110 + dx, 20 + dy}, {190 + dx, 300 + dy}},
                 {{60 + dx, 200 + dy}, {160 + dx, 200 + dy}}});
        default:
            return cloud_test::Write({{{20 + dx, 20 + dy},
                                       {200 + dx, 20 + dy},
                                       {20 + dx, 300 + dy},
                                       {200 + dx, 300 + dy}}});
    }
}

// Runs one recognition, hands its status back through code, and copies the candidates into strings
// before the result is freed.
std::vector<std::string> Recognise(uint32_t id, const cloud_test::Writing &w, int *code) {
    HwrRecogResult r{};
    *code = vra_hwr_recog(id, w.data(), cloud_test::Bytes(w), nullptr, &r);
    std::vector<std::string> out = cloud_test::Describe(r);
    vra_hwr_free_recog_result(&r);
    return out;
}

class Haproxy {
  public:
    // The shipped configuration reads the listening address and both back ends from the
    // environment, so one file serves any pair of ports; standard error goes to errPath_ for
    // Output.
    Haproxy(const std::string &binary, int port, int a, int b, const std::string &dir)
        : errPath_(dir + "/haproxy.err") {
        // -db keeps haproxy in the foreground, so pid_ is the process that the destructor signals
        // and reaps.
        pid_ = cloudd_test::Spawn({binary, "-db", "-f", QV_HAPROXY_CONFIG},
                                  {"HWR_LISTEN=127.0.0.1:" + std::to_string(port),
                                   "HWR_CLOUDD_1=127.0.0.1:" + std::to_string(a),
                                   "HWR_CLOUDD_2=127.0.0.1:" + std::to_string(b)},
                                  dir, errPath_);
    }
    ~Haproxy() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    std::string Output() const { return kit_test::ReadFile(errPath_); }

  private:
    pid_t pid_;
    std::string errPath_;
};

TEST(ScaleOut, TwoInstancesBehindHaproxyLoseNothingWhenOneIsKilled) {
    const std::string haproxy = FindHaproxy();
    ASSERT_FALSE(haproxy.empty()) << "haproxy is not installed (scripts/install-deps.sh)";
    kit_test::TempDir dir;
    const std::string keys = cloudd_test::WriteKeys(dir);
    const std::string store = dir.File("shared.sqlite");

    // What every writing gives locally.
    std::map<std::pair<int, int>, std::vector<std::string>> expected;
    {
        // The local session is scoped so the engine is released before it is started again below
        // against the cloud service.
        kit_test::SysSession sys;
        ASSERT_EQ(vra_hwr_init(("datapath=" + std::string(QV_SHIPPED_DATA_DIR)).c_str()), 0);
        uint32_t id = 0;
        ASSERT_EQ(vra_hwr_session_start("capkey=hwr.local.letter", &id), 0);
        for (int c = 0; c < kClients; ++c) {
            for (int i = 0; i < kEach; ++i) {
                int code = 0;
                // The service routes hwr.cloud.letter to hwr.local.letter, so these lists are
                // exactly what each cloud answer must match.
                expected[{c, i}] = Recognise(id, WritingOf(c, i), &code);
                ASSERT_EQ(code, 0);
            }
        }
        vra_hwr_session_stop(id);
        vra_hwr_release();
    }

    ServiceProcess a(keys, {"--store", store}, dir.Path());
    ServiceProcess b(keys, {"--store", store}, dir.Path());
    ASSERT_NE(a.Port(), 0) << a.Output();
    ASSERT_NE(b.Port(), 0) << b.Output();
    const int front = cloudd_test::FreePort();
    Haproxy proxy(haproxy, front, a.Port(), b.Port(), dir.Path());
    bool up = false;
    // Polls through haproxy up to 100 times, 50 ms apart, about five seconds, until a back end
    // answers /health with 200.
    for (int i = 0; i < 100 && !up; ++i) {
        up = cloudd_test::Get(front, "/health").status == 200;
        if (!up)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(up) << proxy.Output();

    // The system text points the cloud plug-in at the haproxy front port; 64 sessions leave room
    // for all 16 client threads.
    kit_test::SysSession sys("serviceurl.hwr.cloud=http://127.0.0.1:" + std::to_string(front) +
                             ",appkey=" + cloudd_test::kAppKey + ",devkey=" + cloudd_test::kDevKey +
                             ",maxsessions=64,loglevel=1");
    ASSERT_EQ(vra_hwr_init(nullptr), 0);
    // cutBeforeConfirmation: requests whose answer the kill cut and that would have been
    // confirmed; no confirmation follows them.
    std::atomic<int> done{0}, wrong{0}, confirmed{0}, cutConfirmations{0}, cutBeforeConfirmation{0};
    std::atomic<bool> killed{false};
    std::mutex mutex;
    std::vector<std::string> failures, cut;
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        // Each client has its own session and takes c by value; everything else is shared, the
        // vectors under mutex and the counters atomic.
        clients.emplace_back([&, c] {
            uint32_t id = 0;
            int code = vra_hwr_session_start("capkey=hwr.cloud.letter", &id);
            if (code != 0) {
                std::lock_guard<std::mutex> lock(mutex);
                failures.push_back("session start " + std::to_string(code));
                return;
            }
            for (int i = 0; i < kEach; ++i) {
                const std::vector<std::string> got = Recognise(id, WritingOf(c, i), &code);
                std::string failure;
                // A connect error counts as cut only once killed is set; before the kill the same
                // code falls through to a failure.
                if (code == HWR_ERR_CONNECT && killed) {
                    // A kill that comes while its instance sends an answer cuts that answer; the
                    // balancer cannot send it again. One such request a client at the most.
                    if (i % 4 == 0)
                        ++cutBeforeConfirmation;
                    std::lock_guard<std::mutex> lock(mutex);
                    cut.push_back("client " + std::to_string(c) + " request " + std::to_string(i));
                } else if (code != 0) {
                    failure = "recognition " + std::to_string(code);
                } else if (got != expected[{c, i}]) {
                    ++wrong;
                    failure = "wrong candidates";
                } else if (i % 4 == 0) {
                    // Confirms the first of the described candidates, the top one.
                    HwrConfirmItem item{got.front().c_str()};
                    code = vra_hwr_confirm(id, &item);
                    if (code == 0) {
                        ++confirmed;
                    } else if (code == HWR_ERR_CONNECT && killed) {
                        ++cutConfirmations;
                        std::lock_guard<std::mutex> lock(mutex);
                        cut.push_back("client " + std::to_string(c) + " confirmation " +
                                      std::to_string(i));
                    } else {
                        failure = "confirmation " + std::to_string(code);
                    }
                }
                if (!failure.empty()) {
                    std::lock_guard<std::mutex> lock(mutex);
                    failures.push_back("client " + std::to_string(c) + " request " +
                                       std::to_string(i) + ": " + failure);
                }
                // done counts every request, cut or failed alike, and decides when the kill
                // happens.
                ++done;
            }
            vra_hwr_session_stop(id);
        });
    }
    // One instance dies a third of the way through.
    while (done < kClients * kEach / 3)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Set before the kill so any connect error the kill causes already sees it.
    killed = true;
    b.Kill();
    // atKill must stay below 640, or the kill came after all the load and proved nothing.
    const int atKill = done;
    for (std::thread &t : clients)
        t.join();
    vra_hwr_release();

    EXPECT_LT(atKill, kClients * kEach) << "the kill came after the load";
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_TRUE(failures.empty()) << failures.size() << " failures, the first: "
                                  << (failures.empty() ? "" : failures.front()) << "\n"
                                  << proxy.Output();
    // Each of the 16 clients has at most one request in flight at the kill, so no more than 16
    // entries can be cut.
    EXPECT_LE(cut.size(), static_cast<size_t>(kClients))
        << "more cut answers than requests in flight at the kill";
    // Each of the 160 requests with i % 4 == 0 must end as confirmed, as a cut confirmation, or as
    // a cut recognition never confirmed; a wrong or failed one breaks the sum.
    EXPECT_EQ(confirmed + cutConfirmations + cutBeforeConfirmation, kClients * kEach / 4);
    // Every confirmation is kept once.
    sqlite3 *db = nullptr;
    // Opens the store file that both instances wrote to, reading it directly rather than through a
    // service.
    ASSERT_EQ(sqlite3_open(store.c_str(), &db), SQLITE_OK);
    sqlite3_stmt *s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM hwr_confirmations", -1, &s, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    // Every confirmation answered is kept once; one whose answer the kill cut may be kept too.
    EXPECT_GE(sqlite3_column_int(s, 0), confirmed.load());
    EXPECT_LE(sqlite3_column_int(s, 0), confirmed + cutConfirmations);
    sqlite3_finalize(s);
    sqlite3_close(db);
}

}  // namespace
