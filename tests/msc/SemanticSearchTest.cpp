// MSPSearch through the library's C interface: the library's own understanding answers for an
// engine that leaves searches to it, from the data beside the library or from semantic_dir.
#include <gtest/gtest.h>
#include <json/json.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TempDir.h"
#include "msc.h"

namespace {

namespace fs = std::filesystem;

// The params argument passed to every MSPSearch call in this file.
const char kParams[] = "nlp_version =2.0";

// Each test runs with its own temporary directory as the current directory, so "work_dir = ." and
// the relative file names written into msc.cfg all resolve inside it.
class SemanticSearch : public testing::Test {
  protected:
    void SetUp() override {
        // The old directory is saved before switching so TearDown can return to it once the
        // temporary directory is gone.
        old_ = fs::current_path();
        fs::current_path(dir_);
        // MSC_PARAMS is cleared before each test so nothing set in the shell running the tests
        // reaches the login.
        unsetenv("MSC_PARAMS");
        // A script that plays recognition only: searches are the library's.
        std::ofstream(dir_ / "s.txt") << "session\n  final result 你好\n";
    }
    void TearDown() override {
        // Logging out here gives the next test a fresh login; the return value is not checked
        // because a test may already have logged out itself.
        MSPLogout();
        fs::current_path(old_);
    }

    // msc.cfg is rewritten on every call, and any extra lines are appended after the three fixed
    // ones. The ASSERT_EQ only leaves this helper when it fails, so the calling test goes on
    // running.
    void Login(const std::string &extra = "") {
        std::ofstream(dir_ / "msc.cfg") << "engine = scripted\nscript = s.txt\njournal = j.txt\n"
                                        << extra;
        ASSERT_EQ(MSPLogin(nullptr, nullptr, "appid = 7d3e21a9, work_dir = ."), 0);
    }

    static std::string Search(const std::string &request, int *error) {
        // length goes in as the request's byte count and comes back as the answer's. error is
        // preset to -1 so a call that never writes it cannot pass for success.
        unsigned int length = static_cast<unsigned int>(request.size());
        *error = -1;
        const char *answer = MSPSearch(kParams, request.c_str(), &length, error);
        // A null answer becomes an empty string, which is how
        // AFolderWithoutUsableDataFailsTheSearch detects a failed search.
        if (!answer)
            return {};
        // The length written back must match the returned text exactly.
        EXPECT_EQ(length, std::strlen(answer));
        return answer;
    }

    // On a parse failure the test fails, showing the text that would not parse, and a null value
    // is returned.
    static Json::Value Parse(const std::string &text) {
        Json::Value root;
        std::string errors;
        std::istringstream in(text);
        EXPECT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &root, &errors)) << text;
        return root;
    }

    // temp_ is declared before dir_ so it is constructed first, and dir_ can be initialised from
    // its path.
    qvtest::TempDir temp_{"msc-semantic"};
    const fs::path dir_ = temp_.Path();
    fs::path old_;
};

TEST_F(SemanticSearch, TheLibraryUnderstandsWithTheDataBesideIt) {
    Login();
    int error;
    Json::Value a = Parse(Search("明天北京到上海的机票", &error));
    EXPECT_EQ(error, 0);
    EXPECT_EQ(a["rc"], 0);
    EXPECT_EQ(a["service"], "flight");
    EXPECT_EQ(a["semantic"]["slots"]["startLoc"]["city"], "北京");
    EXPECT_EQ(a["semantic"]["slots"]["endLoc"]["city"], "上海");
    // Only the type of the date is checked, because its value depends on the day the test runs.
    EXPECT_TRUE(a["semantic"]["slots"]["startDate"]["date"].isString());
    // A request that is no command is answered, with a non-zero "rc" and no service.
    a = Parse(Search("你好", &error));
    EXPECT_EQ(error, 0);
    EXPECT_NE(a["rc"].asInt(), 0);
    EXPECT_FALSE(a.isMember("service"));
    // The journal named in msc.cfg holds one "search REQUEST" line per search, which shows the
    // request reached the scripted engine.
    std::ifstream journal(dir_ / "j.txt");
    std::stringstream lines;
    lines << journal.rdbuf();
    EXPECT_NE(lines.str().find("search 明天北京到上海的机票\n"), std::string::npos);
}

TEST_F(SemanticSearch, TheDataFolderOfTheLoginIsUsed) {
    fs::create_directories(dir_ / "data");
    std::ofstream(dir_ / "data" / "sites.tsv") << "测试站\thttps://example.test/\n";
    std::ofstream(dir_ / "data" / "semantic.grammar")
        << "lexicon site = sites.tsv\nservice website\n  pattern 打开 {url:site}\n";
    Login("semantic_dir = data\n");
    int error;
    EXPECT_EQ(Parse(Search("打开测试站", &error))["semantic"]["slots"]["url"],
              "https://example.test/");
    // The lexicon lists only 测试站, so 百度 is unknown to this data folder and the search gets rc 4.
    EXPECT_EQ(Parse(Search("打开百度", &error))["rc"], 4);
}

TEST_F(SemanticSearch, AFolderWithoutUsableDataFailsTheSearch) {
    fs::create_directories(dir_ / "broken");
    std::ofstream(dir_ / "broken" / "semantic.grammar") << "service nowhere\n";
    // "missing" does not exist, while "broken" has a grammar whose only block holds no pattern.
    // Both must fail the search with the same error code.
    for (const char *folder : {"missing", "broken"}) {
        Login(std::string("semantic_dir = ") + folder + "\n");
        int error;
        EXPECT_EQ(Search("明天北京到上海的机票", &error), "") << folder;
        EXPECT_EQ(error, MSC_ERROR_NO_SEMANTIC_DATA) << folder;
        // The logout inside the loop is needed so the second folder gets a login of its own.
        ASSERT_EQ(MSPLogout(), 0);
    }
}

// The program starts one detached worker per answer, so searches overlap.
TEST_F(SemanticSearch, SearchesOnSeveralThreadsAtOnceGetTheirOwnAnswers) {
    Login();
    const std::vector<std::string> requests = {
        "明天北京到上海的机票", "weather in shanghai", "打开百度",
        "放一首周杰伦的晴天",   "红烧肉怎么做",        "你好"};
    std::vector<std::string> expected;
    // The expected answers are taken one at a time on this thread before any overlap begins.
    for (const std::string &r : requests) {
        int error;
        expected.push_back(Search(r, &error));
        ASSERT_EQ(error, 0);
    }
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    // Four threads each run 60 searches, with k = (i + t) % 6 so that the threads stay out of
    // step. For example, t = 2 and i = 5 give k = 1, "weather in shanghai", while thread 0 at i =
    // 5 asks for "你好".
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 60; ++i) {
                const size_t k = static_cast<size_t>(i + t) % requests.size();
                int error;
                // Mismatches are counted in an atomic and checked after the join, so nothing on
                // the worker threads has to assert.
                if (Search(requests[k], &error) != expected[k] || error != 0)
                    ++wrong;
            }
        });
    }
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
