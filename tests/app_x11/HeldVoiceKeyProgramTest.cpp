// The quorvex program with the scripted speech engine types into a focused Qt text field of this
// test while the voice key is down: every piece of continuous dictation before the key is
// released, a long single-utterance result while F16 is held, and fast cycles of the key. And a
// program killed while it types leaves the next one a keymap to type with.
#include <gtest/gtest.h>
#include <signal.h>

#include <QString>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "CodePage.h"
#include "platform/hotkeys/KernelKeycodes.h"

// Last: it brings Xlib's macros (Bool, Status, None), which clash with the headers above.
#include "LiveProgramTest.h"

namespace {

// The kernel's F15 and F16: Xvfb's keymap has no keysyms F15/F16, the program grabs these.
constexpr int kVoiceDown = kKernelF15Keycode;
constexpr int kVoiceUp = kKernelF16Keycode;

// Settings that every test here starts from: no tips window (it would hold the controller for a
// second after each utterance), Mandarin.
constexpr const char *kQuietSettings =
    "AutoUpdateType=1\r\nAutoRun=0\r\nClosePromp=1\r\nShowFlag=1\r\nLanguage=0\r\nAutoModify=0\r\n";

// A piece of continuous dictation as the engine hands it out (JSON, one word).
std::string Piece(int sn, bool last, const std::string &words) {
    return "{\"sn\":" + std::to_string(sn) + ",\"ls\":" + (last ? "true" : "false") +
           ",\"ws\":[{\"cw\":[{\"w\":\"" + words + "\"}]}]}";
}

// What the test does while it waits for the program: its text field handles its events.
void PumpEvents() {
    qvtest::Pump(std::chrono::milliseconds(5));
}

size_t Count(const std::string &text, const std::string &what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The microphone is silence in real time, so that the script's results come at their byte counts
// as they would while someone speaks.
class HeldVoiceKeyProgramTest : public qvtest::LiveProgramTest {
  protected:
    HeldVoiceKeyProgramTest() : LiveProgramTest("quorvex-held-key") {}

    void TearDown() override {
        // A test that stopped half way may have left the voice key down.
        x_.Release(kVoiceDown);
        x_.Release(kVoiceUp);
        // Ended here, while the field handles its events: before the program gives the keymap
        // back it waits until the field has taken the keys it typed.
        if (program_ > 0)
            End(program_, 5, PumpEvents);
    }

    // Starts the program with `settings` and the script, and gives the field the focus.
    void Start(const std::string &settings, const std::string &script) {
        WriteSettings(kQuietSettings + settings);
        WriteScript(script);
        program_ = Launch(Scripted(), {"--assume-connected"});
        // It has registered the hot keys before it logs in.
        ASSERT_TRUE(qvtest::PumpUntil(
            [this] { return Journal().find("login appid=") != std::string::npos; }, 20))
            << "the program did not start; word.log: " << Log();
        ASSERT_TRUE(field_.Focus());
    }

    bool WaitForBegins(size_t count, double seconds = 10) {
        return qvtest::PumpUntil([&] { return Count(Journal(), "\nbegin ") >= count; }, seconds);
    }

    qvtest::TextField field_;
};

TEST_F(HeldVoiceKeyProgramTest, ContinuousDictationTypesEveryPieceWhileTheKeyIsDown) {
    // Two sessions: the pause that ends the first restarts listening while the key stays down.
    const std::string pieces[] = {"第一段：今天天气很好。", "second piece, typed at once. ",
                                  "第三段", "after the pause 第四段。", "第五段 is the last."};
    std::string script = "session\n";
    script += " at 6400 result " + Piece(1, false, pieces[0]) + "\n";
    script += " at 12800 result " + Piece(2, false, pieces[1]) + "\n";
    script += " at 19200 result " + Piece(3, true, pieces[2]) + "\n";
    script += " at 19200 eos\n";
    script += "session\n";
    script += " at 6400 result " + Piece(1, false, pieces[3]) + "\n";
    script += " at 12800 result " + Piece(2, false, pieces[4]) + "\n";
    Start("LongPressModel=1\r\n", script);
    std::string expected;
    for (const std::string &piece : pieces)
        expected += piece;

    // The mouse holds F15 down for as long as its key is down, repeating.
    KeyRepeat repeat(x_.display(), {kVoiceDown, kVoiceUp}, 200, 40);
    x_.Press(kVoiceDown);
    const QString whileDown = field_.WaitFor(QString::fromStdString(expected), 20);
    x_.Release(kVoiceDown);
    x_.Tap(kVoiceUp);

    EXPECT_EQ(whileDown.toStdString(), expected) << "journal:\n" << Journal();
    EXPECT_EQ(field_.Settled().toStdString(), expected) << "nothing more with the release";
}

TEST_F(HeldVoiceKeyProgramTest, ALongResultIsTypedWholeWhileF16IsHeld) {
    // About 3000 characters in lines, of fewer distinct characters than Xvfb's keymap has spare
    // keys: with more, every line would wait for keys to be rebound and the test would only be
    // slower.
    const std::string line = "今天天气很好，我们去公园散步。voice key held down";
    std::string text, escaped;
    while (QString::fromStdString(text).size() < 3000) {
        text += line + "\n";
        escaped += line + "\\n";
    }
    Start("LongPressModel=0\r\n", "session\n final result " + escaped + "\n");

    KeyRepeat repeat(x_.display(), {kVoiceDown, kVoiceUp}, 200, 40);
    x_.Tap(kVoiceDown);
    ASSERT_TRUE(WaitForBegins(1)) << Journal();
    x_.Press(kVoiceUp);

    const QString whileDown = field_.WaitFor(QString::fromStdString(text), 30);
    x_.Release(kVoiceUp);

    EXPECT_EQ(whileDown.size(), QString::fromStdString(text).size());
    EXPECT_EQ(whileDown.toStdString(), text) << "journal:\n" << Journal();
}

TEST_F(HeldVoiceKeyProgramTest, FastVoiceKeyCyclesLoseNothing) {
    constexpr int kCycles = 8;
    std::string script, expected;
    for (int i = 1; i <= kCycles; ++i) {
        std::string text = std::to_string(i) + " ";
        while (QString::fromStdString(text).size() < 150)
            text += i % 2 ? "voice key held down " : "今天天气很好，我们去公园。";  // few keys
        script += "session\n final result " + text + "\n";
        expected += text;
    }
    Start("LongPressModel=0\r\n", script);

    // Down, until listening has begun (the previous text may still be going in), then up; the
    // release key stays down while the program types.
    for (int i = 1; i <= kCycles; ++i) {
        x_.Press(kVoiceDown);
        ASSERT_TRUE(WaitForBegins(i)) << "cycle " << i << "\n" << Journal();
        x_.Release(kVoiceDown);
        x_.Press(kVoiceUp);
        qvtest::Pump(std::chrono::milliseconds(80));
        x_.Release(kVoiceUp);
    }
    const QString typed = field_.WaitFor(QString::fromStdString(expected), 20);

    EXPECT_EQ(typed.toStdString(), expected) << "journal:\n" << Journal();
    EXPECT_EQ(Count(Journal(), "\nend "), static_cast<size_t>(kCycles));
}

// `count` ideographs (UTF-8), `distinct` different ones from `first` on, each in code page 936 as
// a plain result must be.
std::string Ideographs(char16_t first, int distinct, int count) {
    std::u16string text;
    for (int i = 0; i < count; ++i)
        text += static_cast<char16_t>(first + i % distinct);
    return WideToUtf8(text);
}

// A program killed (or crashing) while the spare keycodes it bound for typing are bound cannot
// empty them; the next start once found no free keycode and typed nothing until the X server
// restarted. It empties those that still carry what the killed one bound, never one that someone
// bound since, types, and gives the keymap back whole when it ends.
TEST_F(HeldVoiceKeyProgramTest, AProgramKilledWhileTypingLeavesTheNextOneAKeymapToTypeWith) {
    const auto before = x_.Keymap();
    // More distinct characters than the spare keycodes can carry (two each): every spare keycode
    // is bound while the text goes in, and long before its end.
    const std::string interrupted = Ideographs(0x4E00, 80, 3000);
    Start("LongPressModel=0\r\n", "session\n final result " + interrupted + "\n");
    x_.Tap(kVoiceDown);
    ASSERT_TRUE(WaitForBegins(1)) << Journal();
    x_.Tap(kVoiceUp);
    ASSERT_TRUE(qvtest::PumpUntil([this] { return field_.Text().size() >= 200; }, 30))
        << "journal:\n"
        << Journal();
    kill(program_, SIGKILL);
    EXPECT_EQ(WaitExit(program_), 128 + SIGKILL);
    program_ = -1;
    const QString typedBefore = field_.Settled();
    ASSERT_LT(typedBefore.size(), QString::fromStdString(interrupted).size())
        << "killed while typing";
    const auto left = x_.Keymap();
    ASSERT_NE(left, before) << "the killed program's keycodes stay bound";

    // Someone binds one of them anew after the kill: that binding is theirs.
    const size_t taken =
        std::mismatch(left.begin(), left.end(), before.begin()).first - left.begin();
    ASSERT_LT(taken, left.size());
    const int takenKeycode = x_.MinKeycode() + static_cast<int>(taken);
    x_.MapKey(takenKeycode, XK_F20);
    auto expectedKeymap = before;
    expectedKeymap[taken] = x_.Keymap()[taken];

    const std::string text = Ideographs(0x5E00, 60, 240) + " ok";
    WriteScript("session\n final result " + text + "\n");
    program_ = Launch(Scripted(), {"--assume-connected"});
    ASSERT_TRUE(qvtest::PumpUntil([this] { return Count(Journal(), "login appid=") >= 2; }, 20))
        << "the program did not start; word.log: " << Log();
    ASSERT_TRUE(field_.Focus());
    x_.Tap(kVoiceDown);
    ASSERT_TRUE(WaitForBegins(2)) << Journal();
    x_.Tap(kVoiceUp);
    const QString expected = typedBefore + QString::fromStdString(text);
    EXPECT_EQ(field_.WaitFor(expected, 30).toStdString(), expected.toStdString()) << "word.log:\n"
                                                                                  << Log();

    // Ended in order, it gives back every keycode it bound, and leaves the one bound since.
    EXPECT_EQ(End(program_, 10, PumpEvents), 0);
    program_ = -1;
    EXPECT_EQ(x_.Keymap(), expectedKeymap);
    x_.MapKey(takenKeycode, NoSymbol);
}

}  // namespace
