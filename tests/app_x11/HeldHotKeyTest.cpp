// A hot key held down must not take the keyboard away from the focused window: text typed through
// the program's XTest back-end reaches a Qt text field of another X client while F15 or F16 is
// down, and the key's presses, auto-repeat included, still arrive as WM_HOTKEY.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "HotKeyReceiver.h"
#include "TextField.h"
#include "platform/hotkeys/X11HotKeys.h"
#include "platform/keyboard/X11KeyboardOutput.h"

// Last: Xlib's macros (Bool, Status, None) clash with the headers above.
#include "XClient.h"

namespace {

using Receiver = qvtest::HotKeyReceiver;
using HotKey = Receiver::Key;

struct HeldKey {
    const char *name;
    int keycode;  // the kernel's F15 and F16: no keysym F15/F16 in Xvfb's keymap
    WPARAM id;
    LPARAM lParam;
    bool repeats;  // the key auto-repeats while it is held and the text is typed
};

const HeldKey kHeldKeys[] = {
    {"F16", 194, 32800, 0x7F0000, false},
    {"F15", 193, 32799, 0x7E0000, false},
    {"F15Repeating", 193, 32799, 0x7E0000, true},
    {"F16Repeating", 194, 32800, 0x7F0000, true},
};

class HeldHotKeyTest : public testing::TestWithParam<HeldKey> {
  protected:
    // A test that stopped half way may have left the key down.
    void TearDown() override { client_.Release(GetParam().keycode); }

    qvtest::TextField field_;
    XClient client_;
    Receiver receiver_;
};

TEST_P(HeldHotKeyTest, TypingReachesTheFocusedWindowWhileTheHotKeyIsHeld) {
    const HeldKey &held = GetParam();
    // As the program registers them: both keys, no modifiers.
    X11HotKeys keys;
    ASSERT_TRUE(keys.RegisterHotKey(&receiver_, 32799, 0, VK_F15)) << keys.LastError();
    ASSERT_TRUE(keys.RegisterHotKey(&receiver_, 32800, 0, VK_F16)) << keys.LastError();
    X11KeyboardOutput output;
    ASSERT_TRUE(field_.Focus());
    KeyRepeat repeat(client_.display(), {held.repeats ? held.keycode : 0}, 50, 20);

    client_.Press(held.keycode);
    // The server's own repeat: each press activates the grab anew.
    const size_t before = held.repeats ? 4 : 1;
    ASSERT_TRUE(qvtest::PumpUntil([&] { return receiver_.keys.size() >= before; }, 5))
        << receiver_.keys.size() << " WM_HOTKEY";

    // Under Xvfb the typed keys go through the same XTest keyboard as the held key and end its
    // repeat; the mouse is a keyboard of its own that goes on repeating. So another client
    // presses the key again and again while the text is typed and arrives, as repeats would.
    const size_t beforeTyping = receiver_.keys.size();
    std::atomic<bool> arrived{false};
    std::atomic<size_t> pressedAgain{0};
    std::thread repeater;
    if (held.repeats) {
        repeater = std::thread([&] {
            XClient presser;
            while (!arrived) {
                presser.Release(held.keycode);
                presser.Press(held.keycode);
                ++pressedAgain;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
    }
    // Many batches with keymap changes in between, so that the typing takes a while.
    std::u16string text;
    for (int i = 0; i < 8; ++i)
        text += u"Typed while the voice key is held: 今天天气很好，我们去公园散步。Größe ½ € ok. ";
    const QString expected = QString::fromStdU16String(text);
    std::thread typist([&] { output.InsertText(text); });
    const QString got = field_.WaitFor(expected, 10);
    arrived = true;
    typist.join();
    // The spare keys are given back while the field handles its events: the back-end first
    // waits for the field to have taken the keys typed.
    qvtest::RunWhilePumping([&] { output.RestoreKeymap(); });
    if (repeater.joinable())
        repeater.join();
    qvtest::PumpUntil([&] { return receiver_.keys.size() >= beforeTyping + pressedAgain; }, 5);
    client_.Release(held.keycode);
    qvtest::Pump(std::chrono::milliseconds(50));

    EXPECT_EQ(got.toStdString(), expected.toStdString())
        << "the text arrives while the key is still down";
    for (const HotKey &key : receiver_.keys) {
        EXPECT_EQ(key.id, held.id);
        EXPECT_EQ(key.lParam, held.lParam);
    }
    if (held.repeats) {
        EXPECT_GE(pressedAgain, 3u) << "the typing was too quick to show anything";
        EXPECT_GE(receiver_.keys.size(), beforeTyping + pressedAgain)
            << "every press made while typing arrives";
    } else {
        EXPECT_EQ(receiver_.keys.size(), 1u);
    }
    EXPECT_EQ(field_.Text().toStdString(), expected.toStdString())
        << "nothing more arrives with the release";
}

INSTANTIATE_TEST_SUITE_P(HeldKeys, HeldHotKeyTest, testing::ValuesIn(kHeldKeys),
                         [](const testing::TestParamInfo<HeldKey> &info) {
                             return std::string(info.param.name);
                         });

}  // namespace
