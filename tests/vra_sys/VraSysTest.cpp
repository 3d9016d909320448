/*
 * Tests of the system library through its C calls, each test starting from a released library.
 * VRA_Init takes a comma-separated key=value text, optionally pulling in a configuration file, and
 * log environment variables can override it; the getters then report what it set. The
 * usage-history tests append records with vra_append_user_his_item and read them back with
 * kit_test::ReadHistory. They check that a torn tail is cut before the next append, that a failed
 * write adds nothing, and that a file at its size limit rotates into one older '.1' file, also
 * with several processes writing.
 */
#include "vra_sys.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <regex>

#include "KitTestSupport.h"

namespace {

using kit_test::ReadFile;
using kit_test::TempDir;

// Every test leaves the library released.
class VraSys : public ::testing::Test {
  protected:
    // TearDown runs even after a failed assertion, so a test that stops midway cannot leave the
    // library initialised for the next test; its result is ignored because the test may already
    // have released it.
    void TearDown() override { VRA_Release(); }
};

// Release before any Init returns 100. A second Init while initialised returns 101 and the library
// stays initialised, since the following Release returns 0. After a release, Init succeeds again.
TEST_F(VraSys, InitAndReleaseStates) {
    EXPECT_EQ(VRA_IsInited(), 0);
    EXPECT_EQ(VRA_Release(), 100);
    EXPECT_EQ(VRA_Init(nullptr), 0);
    EXPECT_EQ(VRA_IsInited(), 1);
    EXPECT_EQ(VRA_Init(""), 101);
    EXPECT_EQ(VRA_Release(), 0);
    EXPECT_EQ(VRA_IsInited(), 0);
    EXPECT_EQ(VRA_Init(""), 0) << "initialised again after a release";
}

TEST_F(VraSys, ConfigurationItems) {
    // Read off the cases: maxsessions runs from 1 to 256, latitude 91 fails while longitude -180
    // passes, and loglevel 6 fails. historymaxsize runs from 1024 to 1099511627776 in plain digits
    // only. Key names ignore case, spaces and empty items between commas are skipped, and unknown
    // keys fail. An item with no '=', no name or an empty authpath fails, as does a name ending in
    // '.' after devkey.
    struct Case {
        const char *config;
        int code;
    } cases[] = {
        {"appkey=a1, maxsessions = 12 ,,", 0},
        {"AppKey=a1", 0},
        {"maxsessions=0", 3},
        {"maxsessions=257", 3},
        {"maxsessions=4x", 3},
        {"latitude=91", 3},
        {"longitude=-180", 0},
        {"loglevel=6", 3},
        {"smartspace=maybe", 3},
        {"colour=blue", 3},
        {"appkey", 3},
        {"=x", 3},
        {"devkey.=x", 3},
        {"serviceurl.hwr.cloud=http://h:1/x", 0},
        {"udidtype=-5", 0},
        {"authpath=", 3},
        {"historymaxsize=1024", 0},
        {"historymaxsize=1099511627776", 0},
        {"historymaxsize=1023", 3},
        {"historymaxsize=1099511627777", 3},
        {"historymaxsize=4k", 3},
        {"historymaxsize=-2048", 3},
    };
    // A failing text must leave VRA_IsInited at 0, so a bad item never leaves the library half set
    // up.
    for (const Case &c : cases) {
        EXPECT_EQ(VRA_Init(c.config), c.code) << c.config;
        EXPECT_EQ(VRA_IsInited(), c.code == 0 ? 1 : 0) << c.config;
        // Released after each case so the next case's Init is not refused with 101.
        VRA_Release();
    }
}

TEST_F(VraSys, KeysAndIdentity) {
    TempDir dir;
    // devkey.Other sets the developer key of application key Other, while plain devkey goes with
    // the default appkey.
    std::string config =
        "appkey=app-1,devkey=dev-1,devkey.Other=dev-2,maxsessions=3,"
        "latitude=31.5,longitude=-117.25,smartspace=yes,udid=U1,udidtype=7,"
        "tid=T,eid=E,userid=me,authpath=" +
        dir.File("auth") + "/";
    ASSERT_EQ(VRA_Init(config.c_str()), 0);
    EXPECT_STREQ(VRA_GetDefaultAppKey(), "app-1");
    EXPECT_STREQ(VRA_GetDeveloperKeyByAppKey("app-1"), "dev-1");
    EXPECT_STREQ(VRA_GetDeveloperKeyByAppKey("Other"), "dev-2");
    EXPECT_STREQ(VRA_GetDeveloperKeyByAppKey("other"), "") << "application keys keep their case";
    EXPECT_STREQ(VRA_GetDeveloperKeyByAppKey(nullptr), "");
    EXPECT_EQ(VRA_GetMaxSessionCount(), 3);
    double lat = 0, lon = 0;
    EXPECT_EQ(VRA_GetLocation(&lat, &lon), 0);
    EXPECT_DOUBLE_EQ(lat, 31.5);
    EXPECT_DOUBLE_EQ(lon, -117.25);
    // A null output pointer makes the call fail with 1.
    EXPECT_EQ(VRA_GetLocation(nullptr, &lon), 1);
    EXPECT_EQ(VRA_IsSmartSpace(), 1);
    EXPECT_EQ(VRA_GetAuthPath(), dir.File("auth")) << "without the trailing slash";
    EXPECT_EQ(ReadFile(dir.File("auth")), "") << "the folder exists";
    // The record's strings stay with the caller until VraFreeCommonHeaderInfo, which sets the
    // pointers back to null.
    VraCommonHeaderInfo info;
    ASSERT_EQ(VRA_GetCommonHeaderInfo(&info), 0);
    EXPECT_STREQ(info.udid, "U1");
    EXPECT_EQ(info.udidtype, 7);
    EXPECT_STREQ(info.tid, "T");
    EXPECT_STREQ(info.eid, "E");
    EXPECT_STREQ(info.userid, "me");
    // The version field carries the same text that VRA_GetVersion returns.
    EXPECT_STREQ(info.version, VRA_GetVersion());
    VraFreeCommonHeaderInfo(&info);
    EXPECT_EQ(info.udid, nullptr);
    VraFreeCommonHeaderInfo(&info);  // a zeroed record frees harmlessly
    EXPECT_EQ(VRA_GetCommonHeaderInfo(nullptr), 1);
}

TEST_F(VraSys, Defaults) {
    TempDir dir;
    // XDG_DATA_HOME is only needed while VRA_Init runs: it is unset right after, yet the auth path
    // stays under it.
    setenv("XDG_DATA_HOME", dir.Path().c_str(), 1);
    ASSERT_EQ(VRA_Init(nullptr), 0);
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(std::string(VRA_GetAuthPath()), dir.Path() + "/vra_hwr");
    // With no text at all there is no app key, 8 sessions, no smart space and a location of 0, 0.
    EXPECT_STREQ(VRA_GetDefaultAppKey(), "");
    EXPECT_EQ(VRA_GetMaxSessionCount(), 8);
    EXPECT_EQ(VRA_IsSmartSpace(), 0);
    // Both start at 1 so the checks show that the call wrote zeros rather than leaving the values
    // alone.
    double lat = 1, lon = 1;
    VRA_GetLocation(&lat, &lon);
    EXPECT_EQ(lat, 0);
    EXPECT_EQ(lon, 0);
    VraCommonHeaderInfo info;
    ASSERT_EQ(VRA_GetCommonHeaderInfo(&info), 0);
    // Without a udid key the library makes one of 16 lowercase hex digits.
    EXPECT_TRUE(std::regex_match(info.udid, std::regex("[0-9a-f]{16}"))) << info.udid;
    EXPECT_STREQ(info.tid, "");
    VraFreeCommonHeaderInfo(&info);
}

TEST_F(VraSys, ServiceAddresses) {
    char buf[256];
    // Asked before VRA_Init, the lookup fails with the same 100 that Release gives on an
    // uninitialised library.
    EXPECT_EQ(VRA_ApplyServiceUrlSynch("a", "hwr.cloud.letter", buf, sizeof buf), 100);
    // serviceurl is the fallback for every capability key. serviceurl.<prefix> applies to keys
    // that start with that prefix, the longest matching prefix wins, and the match keeps case.
    ASSERT_EQ(VRA_Init("serviceurl=http://all,serviceurl.hwr.cloud=http://cloud,"
                       "serviceurl.hwr.cloud.freewrite=http://free"),
              0);
    struct Case {
        const char *capkey, *url;
    } cases[] = {
        {"hwr.cloud.letter", "http://cloud"},
        {"hwr.cloud.freewrite.english", "http://free"},
        {"hwr.cloud.freewrite", "http://free"},
        {"hwr.cloudy.letter", "http://all"},  // prefixes end at a '.'
        {"HWR.CLOUD.letter", "http://all"},
    };
    for (const Case &c : cases) {
        // Cleared so that a URL left from the previous case cannot pass the string check.
        memset(buf, 0, sizeof buf);
        EXPECT_EQ(VRA_ApplyServiceUrlSynch("a", c.capkey, buf, sizeof buf), 0) << c.capkey;
        EXPECT_STREQ(buf, c.url) << c.capkey;
    }
    EXPECT_EQ(VRA_ApplyServiceUrlSynch("a", "hwr.cloud.letter", buf, 13), 0);
    EXPECT_EQ(VRA_ApplyServiceUrlSynch("a", "hwr.cloud.letter", buf, 12), 104);
    // A null first argument or a null output buffer returns 1.
    EXPECT_EQ(VRA_ApplyServiceUrlSynch(nullptr, "k", buf, 10), 1);
    EXPECT_EQ(VRA_ApplyServiceUrlSynch("a", "k", nullptr, 10), 1);
    VRA_Release();
    // Initialised again without any serviceurl key, a lookup finds no address and returns 103.
    ASSERT_EQ(VRA_Init(nullptr), 0);
    EXPECT_EQ(VRA_ApplyServiceUrlSynch("a", "hwr.cloud.letter", buf, sizeof buf), 103);
}

TEST_F(VraSys, ConfigurationFile) {
    TempDir dir;
    // Each line of the file is one item. Lines starting with '#' and blank lines are skipped,
    // spaces around '=' are trimmed, a trailing '\r' does not fail the line, and a value runs to
    // the end of its line.
    std::string file = dir.Write("vra.conf",
                                 "# the kit's system settings\n"
                                 "appkey = from-file\n"
                                 "\n"
                                 "serviceurl.hwr.cloud=http://h/a,b\n"
                                 "maxsessions=4\r\n");
    ASSERT_EQ(VRA_Init(("maxsessions=9,configfile=" + file).c_str()), 0);
    EXPECT_STREQ(VRA_GetDefaultAppKey(), "from-file");
    EXPECT_EQ(VRA_GetMaxSessionCount(), 9) << "the text overrides the file";
    char buf[64];
    ASSERT_EQ(VRA_ApplyServiceUrlSynch("x", "hwr.cloud.letter", buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "http://h/a,b") << "a line's value may hold ','";
    VRA_Release();
    // A missing file returns 102 and a configfile key inside a file returns 3, so files do not
    // nest. A file line without '=' fails like the same item in the text.
    EXPECT_EQ(VRA_Init(("configfile=" + dir.File("absent")).c_str()), 102);
    std::string nested = dir.Write("nested.conf", "configfile=" + file + "\n");
    EXPECT_EQ(VRA_Init(("configfile=" + nested).c_str()), 3);
    std::string bad = dir.Write("bad.conf", "maxsessions\n");
    EXPECT_EQ(VRA_Init(("configfile=" + bad).c_str()), 3);
}

TEST_F(VraSys, LogLinesAndThreshold) {
    TempDir dir;
    std::string log = dir.File("kit.log");
    // loglevel=2 keeps levels 1 and 2, written as FAIL and WARN; logstderr=no keeps stderr quiet.
    ASSERT_EQ(VRA_Init(("loglevel=2,logstderr=no,logfile=" + log).c_str()), 0);
    VRA_LOG(1, "[%s][%s] failed %d", "VRA_HWR", "HwrSdk::Init", 7);
    VRA_LOG(2, "[%s][%s] warned", "qvcommon", "X::Y");
    VRA_LOG(3, "not written");
    VRA_LOG(5, "not written");
    // A message that ends in its own newline gets no second one; an extra one would be left over
    // in `rest` below.
    VRA_LOG(2, "ends itself\n");
    // A null format writes no line, which is how four calls at levels 1 and 2 give the three lines
    // counted below.
    VRA_LOG(1, nullptr);
    std::string text = ReadFile(log);
    // One line is a date, a time with milliseconds, the level word, a bracketed number and the
    // message. The loop takes such lines only from the start of what is left, so any stray byte
    // leaves `rest` non-empty.
    std::regex line(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} (FAIL|WARN) \[\d+\] [^\n]+\n)");
    std::smatch m;
    std::string rest = text;
    int lines = 0;
    while (std::regex_search(rest, m, line) && m.position(0) == 0) {
        ++lines;
        rest = m.suffix();
    }
    EXPECT_EQ(lines, 3) << text;
    EXPECT_TRUE(rest.empty()) << text;
    EXPECT_NE(text.find("FAIL ["), std::string::npos);
    EXPECT_NE(text.find("] [VRA_HWR][HwrSdk::Init] failed 7\n"), std::string::npos);
    EXPECT_EQ(text.find("not written"), std::string::npos);
}

TEST_F(VraSys, EnvironmentOverridesLogKeys) {
    TempDir dir;
    std::string log = dir.File("env.log");
    setenv("VRA_LOG_LEVEL", "5", 1);
    setenv("VRA_LOG_FILE", log.c_str(), 1);
    // The variables win over the text: Init succeeds even though the text names a log file in a
    // folder that does not exist. They are read during Init, so unsetting them afterwards changes
    // nothing.
    int code = VRA_Init("loglevel=1,logfile=/nonexistent/dir/x.log");
    unsetenv("VRA_LOG_LEVEL");
    unsetenv("VRA_LOG_FILE");
    ASSERT_EQ(code, 0);
    VRA_LOG(5, "trace line %s", "x");
    // Level 5 is written as TRCE and reaches the file named by VRA_LOG_FILE.
    EXPECT_NE(ReadFile(log).find("TRCE ["), std::string::npos);
    testing::internal::CaptureStderr();
    VRA_LOG(1, "to the file only");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "a log file turns stderr off";
    VRA_Release();
    // With logstderr=yes and no log file, lines go to stderr, and loglevel=1 holds back the level
    // 2 line.
    ASSERT_EQ(VRA_Init("loglevel=1,logstderr=yes"), 0);
    testing::internal::CaptureStderr();
    VRA_LOG(1, "[%s][%s] shown", "t", "f");
    VRA_LOG(2, "hidden");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[t][f] shown\n"), std::string::npos) << err;
    EXPECT_EQ(err.find("hidden"), std::string::npos);
}

TEST_F(VraSys, UsageHistoryAppendsWholeRecords) {
    TempDir dir;
    // The three numbers are the lengths of info (9), data (4) and result (2). The data holds a
    // zero byte, so the copy is bounded by lengths, not by terminators.
    VraUserHisItem item{"app", "hwr.local.letter", 9, 4, 2, "candnum=5", nullptr, nullptr};
    const unsigned char data[4] = {10, 0, 255, 255};
    item.data = data;
    item.result = reinterpret_cast<const unsigned char *>("ab");
    // Before Init an append fails with 100, like the other calls.
    EXPECT_EQ(vra_append_user_his_item(&item), 100);
    ASSERT_EQ(VRA_Init(("authpath=" + dir.File("a/b")).c_str()), 0);
    // Records go to usage_history.bin inside the authpath folder. An item with every field empty
    // still makes a record, and a null item returns 1 without adding one.
    EXPECT_EQ(vra_append_user_his_item(&item), 0);
    VraUserHisItem empty{};
    EXPECT_EQ(vra_append_user_his_item(&empty), 0);
    EXPECT_EQ(vra_append_user_his_item(nullptr), 1);
    auto records = kit_test::ReadHistory(dir.File("a/b/usage_history.bin"));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].appkey, "app");
    EXPECT_EQ(records[0].capkey, "hwr.local.letter");
    EXPECT_EQ(records[0].info, "candnum=5");
    EXPECT_EQ(records[0].data, std::string("\x0a\x00\xff\xff", 4));
    EXPECT_EQ(records[0].result, "ab");
    EXPECT_GT(records[0].timeMs, 1600000000000ULL);
    EXPECT_EQ(records[1].info, "");

    // A torn record at the end (a crash mid-write on another system) stops a reader there; the
    // records before it stay readable.
    std::string path = dir.File("a/b/usage_history.bin");
    std::string whole = ReadFile(path);
    // The first 20 bytes of the file's content, appended after the two whole records, make the
    // torn tail.
    dir.Write("a/b/usage_history.bin", whole + whole.substr(0, 20));
    EXPECT_EQ(kit_test::ReadHistory(path).size(), 2u);

    VRA_Release();
    // With history=no, appends report success but write nothing.
    ASSERT_EQ(VRA_Init(("history=no,authpath=" + dir.File("c")).c_str()), 0);
    EXPECT_EQ(vra_append_user_his_item(&item), 0);
    EXPECT_EQ(ReadFile(dir.File("c/usage_history.bin")), "");
}

// Appends one small record to `file` through the library (initialised for that file only).
int AppendTo(const std::string &file) {
    // Releasing first lets the function be called again and again. It returns the Init code if
    // Init fails, otherwise the append's code.
    VRA_Release();
    int code = VRA_Init(("history=yes,historyfile=" + file).c_str());
    if (code != 0)
        return code;
    // One record of 40 + 3 + 16 + 4 + 1 + 4 = 68 bytes: the head, "app", "hwr.local.letter",
    // "k=v1", "a" and the checksum.
    VraUserHisItem item{"app", "hwr.local.letter", 4, 0, 1, "k=v1", nullptr, nullptr};
    item.result = reinterpret_cast<const unsigned char *>("a");
    return vra_append_user_his_item(&item);
}

// Writes bytes straight to the end of the file, bypassing the library, to stand for what a writer
// that died mid-append left behind.
void AppendBytes(const std::string &file, const std::string &bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::app);
    out << bytes;
}

// A crash in the middle of an append (in this process or another) leaves a torn last record; the
// next append cuts it off, so that the record after it is not out of a reader's reach.
TEST_F(VraSys, UsageHistoryCutsATornTailBeforeTheNextAppend) {
    TempDir dir;
    ASSERT_EQ(AppendTo(dir.File("first.bin")), 0);
    // A file holding one record gives the byte pattern and the 68-byte unit used by every case
    // below.
    const std::string record = ReadFile(dir.File("first.bin"));
    ASSERT_EQ(record.size(), 40u + 3 + 16 + 4 + 1 + 4);
    std::string badSum = record;
    // Flipping the lowest bit of the last byte, which belongs to the checksum, keeps the length
    // right but breaks the sum.
    badSum.back() = static_cast<char>(badSum.back() ^ 1);
    struct Case {
        const char *what;
        std::string tail;
    } cases[] = {
        {"a record cut short", record.substr(0, 30)},
        {"a head cut short", record.substr(0, 6)},
        {"zeros where the file grew", std::string(300, '\0')},
        {"a checksum that does not hold", badSum},
        {"a record whose length runs past the end", record.substr(0, 8) + std::string(20, 'x')},
    };
    int n = 0;
    // Each tail is tried on a file the library wrote itself and on a file written outside it.
    // Either way the next append must leave three whole records in 3 x 68 = 204 bytes.
    for (const Case &c : cases) {
        // The library appended to this file before the crash.
        std::string known = dir.File("known" + std::to_string(n));
        ASSERT_EQ(AppendTo(known), 0);
        ASSERT_EQ(AppendTo(known), 0);
        AppendBytes(known, c.tail);
        // The third append replaces the tail, so the size check shows that nothing of the tail
        // survives.
        ASSERT_EQ(AppendTo(known), 0) << c.what;
        EXPECT_EQ(kit_test::ReadHistory(known).size(), 3u) << c.what;
        EXPECT_EQ(ReadFile(known).size(), 3 * record.size()) << c.what;

        // A file this process never saw: checked from its start.
        std::string fresh = dir.Write("fresh" + std::to_string(n), record + record + c.tail);
        ASSERT_EQ(AppendTo(fresh), 0) << c.what;
        EXPECT_EQ(kit_test::ReadHistory(fresh).size(), 3u) << c.what;
        EXPECT_EQ(ReadFile(fresh).size(), 3 * record.size()) << c.what;
        ++n;
    }

    // Damage followed by whole records is left alone: cutting there would lose them.
    const std::string damaged = record + "xxxxVRAU\x10" + record;
    std::string kept = dir.Write("damaged", damaged);
    ASSERT_EQ(AppendTo(kept), 0);
    const std::string after = ReadFile(kept);
    EXPECT_EQ(after.size(), damaged.size() + record.size());
    EXPECT_EQ(after.compare(0, damaged.size(), damaged), 0);
}

// An append that cannot be written whole (here: the file size limit) adds nothing.
TEST_F(VraSys, UsageHistoryFailedAppendAddsNothing) {
    TempDir dir;
    std::string file = dir.File("limited.bin");
    ASSERT_EQ(AppendTo(file), 0);
    const std::string before = ReadFile(file);
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // The limit is one and a half records, 68 + 34 = 102 bytes, so a second 68-byte record cannot
    // fit. SIGXFSZ is ignored so the oversized write fails with an error instead of ending the
    // process.
    small.rlim_cur = before.size() + before.size() / 2;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    VraUserHisItem item{"app", "hwr.local.letter", 4, 0, 1, "k=v1", nullptr, nullptr};
    item.result = reinterpret_cast<const unsigned char *>("a");
    int code = vra_append_user_his_item(&item);
    // The old limit and signal handling come back before any check, so a failed expectation cannot
    // leave the process limited.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, SIG_DFL);
    EXPECT_EQ(code, VRA_SYS_ERR_HISTORY);
    EXPECT_EQ(ReadFile(file), before);
    // Once the limit is lifted the next append works, and the file holds two records with no
    // fragment between them.
    EXPECT_EQ(vra_append_user_his_item(&item), 0);
    EXPECT_EQ(kit_test::ReadHistory(file).size(), 2u);
}

// A record of exactly 100 bytes: the 40-byte head, "app", "cap", a 50-byte info text that starts
// with `tag` and the checksum.
VraUserHisItem HundredByteItem(const std::string &tag, std::string &info) {
    // info belongs to the caller because the item keeps only a pointer into it. The '.' padding
    // brings the text to 50 bytes, and 40 + 3 + 3 + 50 + 4 makes the 100.
    info = tag + std::string(50 - tag.size(), '.');
    return VraUserHisItem{"app", "cap", 50, 0, 0, info.c_str(), nullptr, nullptr};
}

int AppendTagged(const std::string &tag) {
    std::string info;
    VraUserHisItem item = HundredByteItem(tag, info);
    return vra_append_user_his_item(&item);
}

// The tags of a history file's records, after checking that it holds whole records only.
std::vector<std::string> TagsIn(const std::string &file) {
    std::vector<std::string> tags;
    size_t bytes = 0;
    for (const kit_test::HistoryRecord &r : kit_test::ReadHistory(file)) {
        // The tag is the info text up to its first '.', where the padding added by HundredByteItem
        // begins.
        tags.push_back(r.info.substr(0, r.info.find('.')));
        // Each record's size is rebuilt from its fields plus the 40-byte head and 4-byte checksum.
        // The sum equals the file size only if no stray bytes lie between or after the records.
        bytes += 40 + r.appkey.size() + r.capkey.size() + r.info.size() + r.data.size() +
                 r.result.size() + 4;
    }
    EXPECT_EQ(bytes, ReadFile(file).size()) << file << " holds whole records only";
    return tags;
}

std::vector<std::string> Range(const char *prefix, int first, int last) {
    std::vector<std::string> out;
    for (int i = first; i <= last; ++i)
        out.push_back(prefix + std::to_string(i));
    return out;
}

// The history never grows past its limit: a full file becomes the one older file (replacing the
// previous older one) at a record boundary, and the record being written starts the new file.
TEST_F(VraSys, UsageHistoryRotatesToOneOlderFileAtItsSizeLimit) {
    TempDir dir;
    const std::string file = dir.File("h/usage.bin"), older = file + ".1";
    ASSERT_EQ(VRA_Init(("historyfile=" + file + ",historymaxsize=1024").c_str()), 0);
    // Ten 100-byte records fill 1000 of the 1024 bytes; the 11th and the 21st rotate.
    for (int i = 1; i <= 25; ++i)
        ASSERT_EQ(AppendTagged("r" + std::to_string(i)), 0) << i;
    // Records 1 to 10 and then 11 to 20 filled the file in turn. The 21st moved 11 to 20 into the
    // older file, replacing 1 to 10, and 21 to 25 remain current.
    EXPECT_EQ(TagsIn(file), Range("r", 21, 25));
    EXPECT_EQ(TagsIn(older), Range("r", 11, 20)) << "r1 to r10 went with the second rotation";

    // A full file with a torn tail (a writer died mid-append): cut, then rotated whole.
    for (int i = 26; i <= 30; ++i)
        ASSERT_EQ(AppendTagged("r" + std::to_string(i)), 0) << i;
    // After r26 to r30 the file holds 1000 bytes of whole records plus a 30-byte torn tail. r31
    // would be the 11th record, so it must rotate.
    AppendBytes(file, ReadFile(file).substr(0, 30));
    ASSERT_EQ(AppendTagged("r31"), 0);
    EXPECT_EQ(TagsIn(older), Range("r", 21, 30));
    EXPECT_EQ(TagsIn(file), std::vector<std::string>{"r31"});

    // A record larger than the limit is written whole into a file of its own.
    const std::string big(2000, 'b');
    // A record with data only: 40 + 3 + 3 + 2000 + 4 = 2050 bytes, more than the 1024 limit.
    VraUserHisItem item{"app",
                        "cap",
                        0,
                        static_cast<unsigned>(big.size()),
                        0,
                        nullptr,
                        reinterpret_cast<const unsigned char *>(big.data()),
                        nullptr};
    ASSERT_EQ(vra_append_user_his_item(&item), 0);
    EXPECT_EQ(TagsIn(older), std::vector<std::string>{"r31"});
    ASSERT_EQ(kit_test::ReadHistory(file).size(), 1u);
    EXPECT_EQ(kit_test::ReadHistory(file)[0].data, big);
    // The file already holds more than the limit, so r32 rotates the big record into the older
    // file and starts a new one.
    ASSERT_EQ(AppendTagged("r32"), 0);
    EXPECT_EQ(kit_test::ReadHistory(older).at(0).data, big);
    EXPECT_EQ(TagsIn(file), std::vector<std::string>{"r32"});

    // Without the key the limit is 4 MiB (4194304 bytes): files of up to exactly that many bytes
    // stay as they are, one record more rotates.
    VRA_Release();
    const std::string plain = dir.File("default.bin");
    ASSERT_EQ(VRA_Init(("historyfile=" + plain).c_str()), 0);
    auto appendData = [](size_t bytes) {
        const std::string data(bytes, 'd');
        VraUserHisItem big{"app",
                           "cap",
                           0,
                           static_cast<unsigned>(data.size()),
                           0,
                           nullptr,
                           reinterpret_cast<const unsigned char *>(data.data()),
                           nullptr};
        return vra_append_user_his_item(&big);
    };
    // 3,000,000 + 100 for d1 + 1,194,204 makes exactly 4,194,304, so nothing rotates yet, while
    // d2's 100 bytes would pass the limit. The data lengths leave out the 50 bytes of head, keys
    // and checksum.
    ASSERT_EQ(appendData(3000000 - 50), 0);  // a record of 3,000,000 bytes
    ASSERT_EQ(AppendTagged("d1"), 0);
    ASSERT_EQ(appendData(1194204 - 50), 0);  // and one of 1,194,204: 4,194,304 in all
    EXPECT_EQ(ReadFile(plain).size(), 4194304u);
    // access fails because no older file exists yet.
    EXPECT_NE(access((plain + ".1").c_str(), F_OK), 0);
    ASSERT_EQ(AppendTagged("d2"), 0);
    EXPECT_EQ(ReadFile(plain + ".1").size(), 4194304u);
    EXPECT_EQ(TagsIn(plain), std::vector<std::string>{"d2"});
}

// Processes sharing one history file rotate it once between them without losing or tearing a
// record: 4 x 30 records of 100 bytes (12000) with a limit of 8192 need exactly one rotation.
TEST_F(VraSys, UsageHistoryRotationKeepsEveryRecordOfSeveralProcesses) {
    TempDir dir;
    const std::string file = dir.File("shared.bin");
    // Initialised once in the parent. Each child inherits the library through fork and exits with
    // its count of failed appends.
    ASSERT_EQ(VRA_Init(("historyfile=" + file + ",historymaxsize=8192").c_str()), 0);
    constexpr int kProcesses = 4, kEach = 30;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t child = fork();
        if (child == 0) {
            int failed = 0;
            for (int i = 0; i < kEach; ++i)
                failed += AppendTagged("p" + std::to_string(p) + "-" + std::to_string(i)) != 0;
            // _exit ends the child without running the exit handlers and stdio flushes it
            // inherited from the test process.
            _exit(failed);
        }
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // TagsIn also checks that each file holds whole records only.
    const std::vector<std::string> older = TagsIn(file + ".1"), current = TagsIn(file);
    EXPECT_LE(ReadFile(file + ".1").size(), 8192u);
    EXPECT_LE(ReadFile(file).size(), 8192u);
    std::vector<std::string> all = older;
    all.insert(all.end(), current.begin(), current.end());
    // 120 tags make 12000 bytes in two files of at most 8192 each. A second rotation would have
    // dropped the oldest file, and the count would fall short.
    ASSERT_EQ(all.size(), static_cast<size_t>(kProcesses * kEach));
    // Each process's records appear once and in its own order, across the two files.
    for (int p = 0; p < kProcesses; ++p) {
        std::vector<std::string> mine;
        for (const std::string &t : all)
            if (t.rfind("p" + std::to_string(p) + "-", 0) == 0)
                mine.push_back(t);
        EXPECT_EQ(mine, Range(("p" + std::to_string(p) + "-").c_str(), 0, kEach - 1));
    }
}

// Each listed code maps to a text other than 'unknown error', the fallback that an unlisted code
// such as 12345 gets.
TEST(VraSysErrors, EveryKitCodeHasAText) {
    const int codes[] = {0,  -1, 1,  2,   3,   4,   5,   6,   8,   9,   10,  11,  14,  16,  17, 18,
                         20, 22, 23, 100, 101, 102, 103, 104, 105, 300, 301, 302, 304, 306, 308};
    for (int c : codes)
        EXPECT_STRNE(vra_get_error_info(c), "unknown error") << c;
    EXPECT_STREQ(vra_get_error_info(12345), "unknown error");
    EXPECT_STREQ(vra_get_error_info(16), "no session with this id");
}

}  // namespace
