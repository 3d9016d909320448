// The system library from several threads: log lines and history records stay whole.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <sstream>
#include <thread>

#include "KitTestSupport.h"
#include "vra_sys.h"

TEST(VraSysThreads, ParallelLogLinesAndHistoryRecordsStayWhole) {
    // sys reports the Init code for its text and later gives the log lines and history records
    // read back.
    kit_test::SysSession sys("maxsessions=4");
    ASSERT_EQ(sys.InitCode(), 0);
    constexpr int kThreads = 6, kEach = 50;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            // Each thread's payload has its own letter and its own length, 100 + t, so a line or
            // record that mixes two threads shows up.
            std::string payload(100 + t, static_cast<char>('a' + t));
            for (int i = 0; i < kEach; ++i) {
                VRA_LOG(3, "[%s][%s] line %d %s", "t", "f", t, payload.c_str());
                VraUserHisItem item{"app",   "cap",  static_cast<unsigned>(payload.size()),
                                    0,       0,      payload.c_str(),
                                    nullptr, nullptr};
                vra_append_user_his_item(&item);
                VRA_GetMaxSessionCount();
                VRA_GetDefaultAppKey();
            }
        });
    }
    for (std::thread &th : threads)
        th.join();
    int lines = 0;
    for (const std::string &l : sys.LogLines()) {
        if (l.rfind("[t][f] line ", 0) != 0)
            continue;
        ++lines;
        // The thread digit follows the 12 characters of '[t][f] line '. The expected length is
        // that prefix, the digit and a space, plus 100 + t payload bytes.
        int t = l[12] - '0';
        EXPECT_EQ(l.size(), std::string("[t][f] line 0 ").size() + 100 + t) << l;
    }
    EXPECT_EQ(lines, kThreads * kEach);
    auto history = sys.History();
    ASSERT_EQ(history.size(), static_cast<size_t>(kThreads * kEach));
    for (const auto &r : history)
        EXPECT_EQ(r.info.find_first_not_of(r.info[0]), std::string::npos);
}

// Threads appending while the history rotates: 6 x 40 records of 100 bytes (24000) with a limit
// of 16384 rotate exactly once, and every record is in one of the two files, once and whole.
TEST(VraSysThreads, RotationUnderParallelAppendsKeepsEveryRecordWhole) {
    kit_test::TempDir dir;
    const std::string file = dir.File("history.bin");
    // 16384 / 100 lets 163 records fill the first file. The 164th append rotates, and the other 77
    // of the 240 records stay in the current file.
    ASSERT_EQ(VRA_Init(("historyfile=" + file + ",historymaxsize=16384").c_str()), 0);
    constexpr int kThreads = 6, kEach = 40;
    std::atomic<int> failed{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &failed] {
            for (int i = 0; i < kEach; ++i) {
                std::string tag = "t" + std::to_string(t) + "-" + std::to_string(i);
                const std::string info = tag + std::string(50 - tag.size(), '.');
                VraUserHisItem item{"app", "cap", 50, 0, 0, info.c_str(), nullptr, nullptr};
                if (vra_append_user_his_item(&item) != 0)
                    ++failed;
            }
        });
    }
    for (std::thread &th : threads)
        th.join();
    VRA_Release();
    EXPECT_EQ(failed.load(), 0);
    std::multiset<std::string> seen;
    for (const std::string &f : {file + ".1", file}) {
        const auto records = kit_test::ReadHistory(f);
        // Every record here is 100 bytes, so a file's size must be exactly 100 times its record
        // count.
        EXPECT_EQ(records.size() * 100, kit_test::ReadFile(f).size()) << f << ": whole records";
        EXPECT_LE(kit_test::ReadFile(f).size(), 16384u) << f;
        for (const auto &r : records)
            seen.insert(r.info.substr(0, r.info.find('.')));
    }
    // A multiset keeps duplicates, so 240 entries that are each seen once mean no record was lost
    // or written twice.
    EXPECT_EQ(seen.size(), static_cast<size_t>(kThreads * kEach));
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kEach; ++i)
            EXPECT_EQ(seen.count("t" + std::to_string(t) + "-" + std::to_string(i)), 1u);
}
