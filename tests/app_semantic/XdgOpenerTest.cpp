// The opener's real back-end: xdg-open (here a stand-in on PATH that notes its arguments) and
// the word processor.
#include "platform/open/XdgOpener.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "ScopedEnv.h"
#include "TempDir.h"
#include "WaitUntil.h"

namespace {

namespace fs = std::filesystem;

class XdgOpenerTest : public testing::Test {
  protected:
    XdgOpenerTest() {
        fs::create_directories(bin_);
        fs::create_directories(home_ + "/Documents");
        // Each stand-in appends its name and arguments, one line per call.
        for (const char *name : {"xdg-open", "lowriter"})
            Script(name);
    }

    void Script(const std::string &name) {
        const std::string path = bin_ + "/" + name;
        qvtest::WriteFile(path, "#!/bin/sh\necho \"" + name + " $*\" >> '" + calls_ + "'\n");
        chmod(path.c_str(), 0755);
    }

    std::string WaitForCalls(size_t lines) {
        std::string calls;
        qvtest::WaitUntil(
            [&] {
                calls = qvtest::ReadFile(calls_);
                return static_cast<size_t>(std::count(calls.begin(), calls.end(), '\n')) >= lines;
            },
            10);
        return calls;
    }

    qvtest::TempDir dir_{"qv-opener"};
    const std::string bin_ = dir_.File("bin");
    const std::string home_ = dir_.File("home");
    const std::string calls_ = dir_.File("calls.txt");
    qvtest::ScopedEnv path_{"PATH", bin_ + ":/usr/bin:/bin"};
    qvtest::ScopedEnv home{"HOME", home_};
    qvtest::ScopedEnv documents_{"XDG_DOCUMENTS_DIR", nullptr};
    XdgOpener opener_;
};

TEST_F(XdgOpenerTest, HandsTheAddressToXdgOpenWithoutWaiting) {
    opener_.Open("");
    opener_.Open("https://www.example.com/s?wd=北京天气");
    opener_.Open("/home/u/音乐");
    // Started in order, but each runs on its own: compare as a set.
    const std::string calls = WaitForCalls(2);
    EXPECT_NE(calls.find("xdg-open https://www.example.com/s?wd=北京天气\n"), std::string::npos)
        << calls;
    EXPECT_NE(calls.find("xdg-open /home/u/音乐\n"), std::string::npos) << calls;
    EXPECT_EQ(calls.find("xdg-open \n"), std::string::npos) << "an empty address opens nothing";
}

struct AddressCase {
    const char *address;
    const char *argument;
};

class HandlerAddress : public testing::TestWithParam<AddressCase> {};

TEST_P(HandlerAddress, GuessesTheSchemeOfABareWebAddress) {
    qvtest::ScopedEnv home("HOME", "/home/u");
    EXPECT_EQ(AddressForHandler(GetParam().address), GetParam().argument);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, HandlerAddress,
    testing::Values(AddressCase{"www.baidu.com/s?wd=天气", "http://www.baidu.com/s?wd=天气"},
                    AddressCase{"127.0.0.1:8080/s?wd=x", "http://127.0.0.1:8080/s?wd=x"},
                    AddressCase{"localhost:8080/s", "http://localhost:8080/s"},
                    AddressCase{"https://a.example/", "https://a.example/"},
                    AddressCase{"HTTP://A.EXAMPLE/", "HTTP://A.EXAMPLE/"},
                    AddressCase{"mailto:a@example.com", "mailto:a@example.com"},
                    AddressCase{"file:///tmp/x", "file:///tmp/x"},
                    AddressCase{"/home/u/音乐", "/home/u/音乐"},
                    AddressCase{"~/音乐", "/home/u/音乐"}, AddressCase{"~", "/home/u"},
                    AddressCase{"", ""}));

TEST_F(XdgOpenerTest, WordProcessorIsWriterWhenInstalled) {
    opener_.StartWordProcessor();
    EXPECT_EQ(WaitForCalls(1), "lowriter \n");
}

TEST_F(XdgOpenerTest, WithoutWriterANewEmptyDocumentOpensWithItsHandler) {
    fs::remove(bin_ + "/lowriter");
    opener_.StartWordProcessor();
    const std::string first = home_ + "/Documents/新建文档.txt";
    EXPECT_EQ(WaitForCalls(1), "xdg-open " + first + "\n");
    EXPECT_TRUE(fs::exists(first));
    EXPECT_EQ(fs::file_size(first), 0u);
    qvtest::WriteFile(first, "the user's text");
    opener_.StartWordProcessor();
    EXPECT_EQ(WaitForCalls(2),
              "xdg-open " + first + "\nxdg-open " + home_ + "/Documents/新建文档 (2).txt\n");
    EXPECT_EQ(qvtest::ReadFile(first), "the user's text") << "an existing document is kept";
}

TEST_F(XdgOpenerTest, NoHandlerInstalledOpensNothingQuietly) {
    qvtest::ScopedEnv empty("PATH", dir_.File("nothing"));
    opener_.Open("https://a.example/");
    opener_.StartWordProcessor();
    SUCCEED();
}

}  // namespace
