// Command mode end to end: the quorvex program on a private X server is switched to command mode
// on its mini bar, hears spoken English commands through ALSA's file plug-in, and opens what they
// ask for through xdg-open - here a stand-in on PATH that notes the address it was given.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "CodePage.h"
#include "ScopedEnv.h"

// Last: it brings Xlib's macros.
#include "SpokenProgramTest.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

using qvtest::kVoiceDownKey;
using qvtest::kVoiceUpKey;

// The middle of the mini bar's command-mode button ("搜索"), in the bar's own pixels: its press
// and release areas are x 131 to 184 from y 34 down.
constexpr int kCommandButtonX = 157;
constexpr int kCommandButtonY = 46;

class CommandE2ETest : public qvtest::SpokenProgramTest {
  protected:
    CommandE2ETest() : SpokenProgramTest("qv-command-e2e") {}

    void SetUp() override {
        SpokenProgramTest::SetUp();
        if (IsSkipped())
            return;
        // The desktop's opener: notes each address on a line of its own.
        fs::create_directories(dir_ / "stand-ins");
        const fs::path opener = dir_ / "stand-ins" / "xdg-open";
        qvtest::WriteFile(opener.string(),
                          "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + Opened().string() + "'\n");
        chmod(opener.c_str(), 0755);
        path_ = std::make_unique<qvtest::ScopedEnv>(
            "PATH", (dir_ / "stand-ins").string() + ":" + getenv("PATH"));
    }
    void TearDown() override {
        if (program_ > 0)
            End(program_, 4);
    }

    fs::path Opened() const { return dir_ / "opened.txt"; }

    // Starts the program in English with quiet tips, waits for its mini bar and clicks the bar's
    // command-mode button, as a user switches.
    void StartInCommandMode() {
        WriteSettings(1, 0, 0);
        // The sites of the test; the lookups of the user's city go to a closed port.
        qvtest::WriteFile((dir_ / "bin" / "config" / "sites.ini").string(),
                          "[Sites]\r\nwebsearch=search.test\r\nip_lookup=127.0.0.1:1\r\n"
                          "hotel=127.0.0.1:1\r\n");
        program_ = Launch("engine = sphinx", {"--assume-connected"});
        std::vector<Window> shown;
        qvtest::PumpUntil([&] { return !(shown = x_.ShownWindowsOf(program_)).empty(); }, 20);
        ASSERT_EQ(shown.size(), 1u) << "the mini bar alone is shown; word.log: " << Log();
        const std::vector<int> bar = x_.ScreenRect(shown[0]);
        ASSERT_EQ(bar.size(), 4u);
        // The speech library loads its decoder after the bar is up.
        qvtest::Pump(std::chrono::milliseconds(3000));
        x_.Click(bar[0] + kCommandButtonX, bar[1] + kCommandButtonY);
        qvtest::Pump(std::chrono::milliseconds(300));
    }

    // Holds the voice key while `clip` plays, as a user speaks a command; then waits until the
    // opener has been asked `count` times in all (or a minute has passed).
    std::string Command(const std::vector<int16_t> &clip, int count) {
        const int ended = SessionsEnded();
        x_.Tap(kVoiceDownKey);
        const auto until = Clock::now() + std::chrono::seconds(60);
        while (!audio_->WaitForReader(0.25) && Clock::now() < until)
            qvtest::Pump(std::chrono::milliseconds(20));
        Say(clip);
        x_.Tap(kVoiceUpKey);
        std::string opened;
        qvtest::PumpUntil(
            [&] {
                opened = ReadFile(Opened());
                return std::count(opened.begin(), opened.end(), '\n') >= count ||
                       (SessionsEnded() > ended && Clock::now() > until);
            },
            60);
        return opened;
    }

    std::unique_ptr<qvtest::ScopedEnv> path_;
};

// Phrases that the offline English recogniser hears from espeak-ng as they were said (it writes
// "weather" as "whether", for one).
TEST_F(CommandE2ETest, SpokenCommandsOpenTheirAddresses) {
    const auto search = qvtest::Speak("search for pictures of cats", dir_.string());
    const auto coffee = qvtest::Speak("i would like a cup of coffee", dir_.string());
    ASSERT_FALSE(search.empty());
    ASSERT_FALSE(coffee.empty());
    // A command word of the user's own, as the dialogs store it.
    const std::string folder = (dir_ / "咖啡").string();
    qvtest::WriteFile((dir_ / "bin" / "default_self.grm").string(),
                      Utf8ToAnsi("i would like a cup of coffee,1," + folder + "\r\n"));
    StartInCommandMode();
    if (HasFatalFailure())
        return;

    const std::string searched = "https://search.test/s?wd=pictures of cats\n";
    EXPECT_EQ(Command(search, 1), searched) << "the semantic search's web search; word.log:\n"
                                            << Log();
    EXPECT_EQ(Command(coffee, 2), searched + folder + "\n")
        << "the custom word's folder; word.log:\n"
        << Log();
}

}  // namespace
