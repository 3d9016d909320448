// The quorvex program itself on the X server: start-up from a program directory of its own, the
// voice key through XTest, a second copy, a failed login, and ending by signal.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "AlsaFileSource.h"
#include "ProgramSandbox.h"
#include "ScopedEnv.h"
#include "platform/hotkeys/KernelKeycodes.h"
// Last: Xlib's macros (Bool, Status, None) clash with the headers above.
#include "XClient.h"

namespace {

namespace fs = std::filesystem;

using qvtest::ProgramSandbox;

// The journal's line of a session begun in Mandarin, as the program asks for one.
const std::string kMandarinBegin =
    "begin language = zh_cn, accent = mandarin, result_type = plain, "
    "result_encoding = gb2312, ptt = 1\n";

class ProgramTest : public testing::Test, protected ProgramSandbox {
  protected:
    ProgramTest() : ProgramSandbox("quorvex-x11") {}
    void SetUp() override {
        WriteScript("loop\nsession\n final result 你好\n");
        // The default capture device of the programs started here reads a second of silence.
        audio_ = std::make_unique<qvtest::AlsaFileSource>((dir_ / "alsa").string());
        audio_->UseFile(std::vector<int16_t>(16000, 0));
    }

    // Starts the program as if the mouse were plugged in, and uses the voice key once (F15 down,
    // F16 up, on the kernel's keycodes): one session begins and ends.
    void StartAndUseTheVoiceKey(pid_t *program) {
        *program = Launch(Scripted(), {"--assume-connected"});
        ASSERT_TRUE(WaitForJournal("login appid=7d3e21a9\n")) << Journal();
        x_.Tap(kKernelF15Keycode);
        ASSERT_TRUE(WaitForJournal("\nbegin ")) << Journal();
        x_.Tap(kKernelF16Keycode);
        ASSERT_TRUE(WaitForJournal("end normal\n")) << Journal();
    }

    std::unique_ptr<qvtest::AlsaFileSource> audio_;
    XClient x_;
};

TEST_F(ProgramTest, VoiceKeySecondCopyAndEnd) {
    pid_t first = -1;
    ASSERT_NO_FATAL_FAILURE(StartAndUseTheVoiceKey(&first));
    EXPECT_NE(Journal().find(kMandarinBegin + "write 6400 1\n"), std::string::npos) << Journal();
    EXPECT_NE(Journal().find("write 0 4\nresult 你好\nend normal\n"), std::string::npos)
        << Journal();

    // A second copy warns and ends; the first goes on.
    pid_t second = Launch(Scripted());
    Window warning = x_.WaitForWindow("Warning", 10);
    ASSERT_NE(warning, 0u) << "no warning box";
    x_.CloseWindow(warning);
    EXPECT_EQ(WaitExit(second), 0);
    EXPECT_EQ(kill(first, 0), 0) << "the first copy still runs";
    EXPECT_EQ(Journal().find("login", 10), std::string::npos) << "the second copy never logged in";

    // Log-out and kill end it through its exit path.
    kill(first, SIGTERM);
    EXPECT_EQ(WaitExit(first), 0);
    EXPECT_EQ(Journal().substr(Journal().size() - 7), "logout\n");
    EXPECT_TRUE(fs::exists(dir_ / "home" / "autostart" / "Zelvo.desktop"));
}

TEST_F(ProgramTest, FailedLoginIsShownAndEndsTheProgram) {
    pid_t program = Launch("engine = nonesuch");
    Window box = x_.WaitForWindow("Quorvex", 10);
    ASSERT_NE(box, 0u) << "no message box";
    x_.CloseWindow(box);
    EXPECT_EQ(WaitExit(program), 0);
    EXPECT_NE(ReadFile(dir_ / "bin" / "word.log").find("\tMSPLogin failed:10106\r\r\n"),
              std::string::npos);
}

TEST_F(ProgramTest, WithoutADisplayItSaysWhyAndEnds) {
    struct {
        const char *display;
        const char *why;
    } rows[] = {{"", "no X display (DISPLAY is not set)"},
                {":4095", "cannot open the X display :4095"}};
    for (const auto &row : rows) {
        fs::remove(dir_ / "bin" / "word.log");
        pid_t program = Launch(Scripted(), {"--assume-connected"}, row.display);
        EXPECT_EQ(WaitExit(program), 1) << row.why;
        EXPECT_NE(ReadFile(dir_ / "bin" / "word.log")
                      .find(std::string("\t") + row.why +
                            "; the tray program needs an X11 session (on Wayland, XWayland's "
                            "DISPLAY)\r\r\n"),
                  std::string::npos)
            << row.why;
    }
    EXPECT_EQ(Journal(), "") << "it never logged in";
}

TEST_F(ProgramTest, WrongOptionsAreRefused) {
    pid_t program = Launch(Scripted(), {"--no-such-option"});
    EXPECT_EQ(WaitExit(program), 2);
}

// A Language in config.ini outside the language table (a hand-edited file) once crashed the
// program at every start, or began sessions with no language: it starts, and listens in Mandarin.
TEST_F(ProgramTest, StartsAndListensInMandarinWithALanguageOutsideTheTable) {
    for (const char *language : {"99999999999", "14", "-1"}) {
        SCOPED_TRACE(language);
        fs::remove(dir_ / "journal.txt");
        WriteSettings(std::string("Language=") + language + "\r\n");
        pid_t program = -1;
        ASSERT_NO_FATAL_FAILURE(StartAndUseTheVoiceKey(&program));
        EXPECT_NE(Journal().find(kMandarinBegin), std::string::npos) << Journal();
        kill(program, SIGTERM);
        EXPECT_EQ(WaitExit(program), 0);
    }
}

// Pixels of the screen's bottom right corner, where the tips window sits, that have the colour.
int TipPixels(Display *display, unsigned long rgb) {
    const int width = DisplayWidth(display, DefaultScreen(display));
    const int height = DisplayHeight(display, DefaultScreen(display));
    XImage *image = XGetImage(display, DefaultRootWindow(display), width - 400, height - 200, 400,
                              200, AllPlanes, ZPixmap);
    if (!image)
        return 0;
    int n = 0;
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x)
            n += (XGetPixel(image, x, y) & 0xFFFFFF) == rgb;
    XDestroyImage(image);
    return n;
}

// Waits up to `seconds` until the tip area has (or, with `present` false, no longer has) the
// colour.
bool WaitForTipColour(Display *display, unsigned long rgb, bool present, double seconds) {
    return qvtest::WaitUntil([&] { return (TipPixels(display, rgb) > 500) == present; }, seconds);
}

// Without any microphone the listening tip once stayed on screen for good while nothing
// listened: the press shows the failure in its dark red strip for a moment, then nothing, and
// the key works again.
TEST_F(ProgramTest, WithoutAMicrophoneAPressShowsTheFailureBriefly) {
    constexpr unsigned long kDictationBlue = 0x0032C8, kFailureRed = 0x961818;
    pid_t program = -1;
    {
        qvtest::ScopedEnv noMicrophone("QV_CAPTURE_DEVICE", "no_such_capture_device");
        program = Launch(Scripted(), {"--assume-connected"});
    }
    ASSERT_TRUE(WaitForJournal("login appid=7d3e21a9\n")) << Journal();
    // The start-up tip ("已经连接到Zelvo") comes and goes first.
    ASSERT_TRUE(WaitForTipColour(x_.display(), kDictationBlue, true, 10));
    ASSERT_TRUE(WaitForTipColour(x_.display(), kDictationBlue, false, 10));
    for (int press = 1; press <= 2; ++press) {
        SCOPED_TRACE(press);
        x_.Tap(kKernelF15Keycode);
        EXPECT_TRUE(WaitForTipColour(x_.display(), kFailureRed, true, 10)) << "the failure shows";
        EXPECT_TRUE(WaitForTipColour(x_.display(), kFailureRed, false, 10)) << "briefly";
        EXPECT_EQ(TipPixels(x_.display(), kDictationBlue), 0) << "no listening tip stays";
        x_.Tap(kKernelF16Keycode);
    }
    const std::string log = ReadFile(dir_ / "bin" / "word.log");
    size_t first = log.find("\tspeech recognizer init failed:-1\r\r\n");
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_NE(log.find("\tspeech recognizer init failed:-1\r\r\n", first + 1), std::string::npos)
        << "the second press was taken too";
    EXPECT_EQ(Journal().find("begin"), std::string::npos) << "no session was opened";
    kill(program, SIGTERM);
    EXPECT_EQ(WaitExit(program), 0);
}

}  // namespace
