// hwr-cloudd on PostgreSQL: a throw-away cluster started by with-postgres.sh (HWR_TEST_PG), two
// instances sharing it. A recognition made on one is confirmed on the other once; a request sent
// again to the other instance is known there; the rows hold what was confirmed.
#include <gtest/gtest.h>

#include <libpq-fe.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "CloudTestSupport.h"
#include "KitTestSupport.h"
#include "ServiceProcess.h"

namespace {

using cloudd_test::Answer;
using cloudd_test::ServiceProcess;

constexpr char kTask[] = "capkey=hwr.cloud.letter,candnum=4";

class PgStore : public testing::Test {
  protected:
    void SetUp() override {
        const char *pg = getenv("HWR_TEST_PG");
        ASSERT_TRUE(pg && *pg) << "run through tests/cloudd/with-postgres.sh";
        conninfo_ = pg;
        keys_ = cloudd_test::WriteKeys(dir_);
    }

    // One value of a query.
    std::string Query(const std::string &sql) {
        PGconn *c = PQconnectdb(conninfo_.c_str());
        std::string v = "(no connection)";
        if (PQstatus(c) == CONNECTION_OK) {
            PGresult *r = PQexec(c, sql.c_str());
            v = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0 ? PQgetvalue(r, 0, 0)
                                                                         : PQerrorMessage(c);
            PQclear(r);
        }
        PQfinish(c);
        return v;
    }

    kit_test::TempDir dir_;
    std::string conninfo_;
    std::string keys_;
};

TEST_F(PgStore, InstancesShareConfirmationsSecretAndReplays) {
    // One instance names the store by keywords, the other by URL.
    const std::string host = conninfo_.substr(5, conninfo_.find(' ') - 5);
    ServiceProcess a(keys_, {"--store", conninfo_}, dir_.Path());
    ServiceProcess b(keys_, {"--store", "postgresql://hwr@/postgres?host=" + host}, dir_.Path());
    ASSERT_NE(a.Port(), 0) << a.Output();
    ASSERT_NE(b.Port(), 0) << b.Output();

    const std::string ink = cloud_test::AsBody(cloud_test::LetterL());
    const auto headers = cloudd_test::Signed(cloudd_test::kAppKey, cloudd_test::kDevKey, kTask);
    const Answer first = cloudd_test::Post(a.Port(), "/Recognise", headers, ink);
    ASSERT_EQ(first.ResCode(), "Success") << first.body;
    // The same request at the other instance: known there too.
    EXPECT_EQ(cloudd_test::Post(b.Port(), "/Recognise", headers, ink).ResCode(), "Replayed");

    const std::string token = first.Element("ResultToken");
    EXPECT_EQ(cloudd_test::Confirm(b.Port(), token, "L").ResCode(), "Success");
    EXPECT_EQ(cloudd_test::Confirm(a.Port(), token, "L").ResCode(), "Success");
    EXPECT_EQ(cloudd_test::Confirm(a.Port(), token, "C").ResCode(), "AlreadyConfirmed");

    EXPECT_EQ(Query("SELECT count(*) FROM hwr_confirmations"), "1");
    EXPECT_EQ(Query("SELECT app_key || ' ' || capkey || ' ' || confirmed_text || ' ' || "
                    "(recognised_at <= confirmed_at) FROM hwr_confirmations"),
              std::string(cloudd_test::kAppKey) + " hwr.cloud.letter L true");
    EXPECT_EQ(Query("SELECT encode(ink, 'hex') FROM hwr_confirmations"), [&] {
        static const char kHex[] = "0123456789abcdef";
        std::string hex;
        for (unsigned char c : ink) {
            hex.push_back(kHex[c >> 4]);
            hex.push_back(kHex[c & 15]);
        }
        return hex;
    }());
    EXPECT_EQ(Query("SELECT count(*) FROM hwr_candidates"), "4");
    EXPECT_EQ(Query("SELECT text FROM hwr_candidates WHERE rank = 0"), "L");
    EXPECT_EQ(Query("SELECT count(*) FROM hwr_service_secret"), "1");

    // Both instances go away; one comes back and confirms a recognition made before: the
    // secret stayed in the store.
    const Answer before = cloudd_test::Recognise(
        b.Port(), kTask,
        cloud_test::AsBody(
            cloud_test::Write({{{30, 300}, {110, 20}, {190, 300}}, {{60, 200}, {160, 200}}})));
    ASSERT_EQ(before.ResCode(), "Success");
    a.Stop();
    b.Stop();
    ServiceProcess again(keys_, {"--store", conninfo_}, dir_.Path());
    ASSERT_NE(again.Port(), 0) << again.Output();
    EXPECT_EQ(cloudd_test::Confirm(again.Port(), before.Element("ResultToken"), "A").ResCode(),
              "Success");
    EXPECT_EQ(Query("SELECT count(*) FROM hwr_confirmations"), "2");
}

}  // namespace
