// Typing through XTest into a real Qt text field under a private X server: any character, on the
// keymap of the server, with corrections by real Backspace strokes.
#include <gtest/gtest.h>

#include <QApplication>
#include <chrono>
#include <functional>

#include "TextField.h"
#include "XvfbTestMain.h"
#include "output/TypeText.h"
#include "platform/keyboard/X11KeyboardOutput.h"
#include "shell/AppSettings.h"
#include "speech/RecognitionResult.h"

// Last: Xlib's macros (Bool, Status, None) clash with the headers above.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include "XClient.h"

namespace {

class X11TypingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(m_field.Focus());
        g_settings = AppSettings{};
        g_lastTyped.clear();
        g_replaceCount = 0;
    }

    // Runs `typing` on another thread (it blocks, as it does on the recorder thread) while the
    // field handles its events; returns the field's text once it stops changing.
    QString TypeAndRead(const std::function<void()> &typing, const QString &expected) {
        qvtest::RunWhilePumping(typing, 20, [&] { return m_field.Text() == expected; });
        qvtest::Pump(std::chrono::milliseconds(100));
        return m_field.Text();
    }

    qvtest::TextField m_field;
    XClient m_client;
    X11KeyboardOutput m_output;
};

TEST_F(X11TypingTest, CharactersOfAnyScriptArriveIntactAndInOrder) {
    const std::u16string text =
        u"Hello, World! 今天天气很好。Ünïcödé ½ € — 😀👍 Größe 東京 العربية ok";
    const QString got =
        TypeAndRead([&] { m_output.InsertText(text); }, QString::fromStdU16String(text));
    EXPECT_EQ(got.toStdU16String(), text);
}

TEST_F(X11TypingTest, ALongTextWithManyDistinctCharactersIsNotSwapped) {
    // Far more distinct characters than the keymap has free keycodes.
    std::u16string text;
    for (char16_t c = 0x4E00; text.size() < 400; c += 7)
        text += c;
    for (char c = 'a'; c <= 'z'; ++c)
        text += static_cast<char16_t>(c);
    const QString got =
        TypeAndRead([&] { m_output.InsertText(text); }, QString::fromStdU16String(text));
    EXPECT_EQ(got.toStdU16String(), text);
}

TEST_F(X11TypingTest, CorrectionsEraseWithBackspaceAndTypeTheRest) {
    g_settings.AutoModify = 1;
    auto previous = SetKeyboardOutput(nullptr);  // the real X11 back-end of the program
    const QString got = TypeAndRead(
        [&] {
            TypeText(u"今天天汽");
            g_replaceCount = 2;
            TypeText(u"今天天气很好");
            g_replaceCount = 1;
            TypeText(u"今天天气很好。");
        },
        u"今天天气很好。"_qs);
    SetKeyboardOutput(std::move(previous));
    EXPECT_EQ(got, u"今天天气很好。"_qs);
}

// The characters arrive as given whatever the lock state, and Caps Lock is as the user left it.
TEST_F(X11TypingTest, CapsLockDoesNotChangeTheCaseOfTypedText) {
    Display *d = XOpenDisplay(nullptr);
    auto capsLocked = [d] {
        XkbStateRec state;
        XkbGetState(d, XkbUseCoreKbd, &state);
        return (state.locked_mods & LockMask) != 0;
    };
    XkbLockModifiers(d, XkbUseCoreKbd, LockMask, LockMask);
    XSync(d, False);
    ASSERT_TRUE(capsLocked());
    const std::u16string text = u"Hello World, lower UPPER ÄäÖö straße ok";
    const QString got =
        TypeAndRead([&] { m_output.InsertText(text); }, QString::fromStdU16String(text));
    EXPECT_EQ(got.toStdU16String(), text);
    EXPECT_TRUE(capsLocked());
    XkbLockModifiers(d, XkbUseCoreKbd, LockMask, 0);
    XCloseDisplay(d);
}

TEST_F(X11TypingTest, TheKeymapIsRestored) {
    const auto before = m_client.Keymap();
    TypeAndRead([&] { m_output.InsertText(u"键盘恢复"); }, u"键盘恢复"_qs);
    EXPECT_NE(m_client.Keymap(), before);
    m_output.RestoreKeymap();
    EXPECT_EQ(m_client.Keymap(), before);
}

// A typing back-end that starts gives back only keycodes whose owner has gone: the bindings of
// one still running (another copy's, or a test's) stay as they are while it types.
TEST_F(X11TypingTest, ASecondTypingBackEndLeavesTheBindingsOfARunningOneAlone) {
    const auto before = m_client.Keymap();
    TypeAndRead([&] { m_output.InsertText(u"键盘恢复"); }, u"键盘恢复"_qs);
    const auto bound = m_client.Keymap();
    ASSERT_NE(bound, before);
    {
        X11KeyboardOutput second;
        TypeAndRead([&] { second.InsertText(u"ok"); }, u"键盘恢复ok"_qs);
        const auto now = m_client.Keymap();
        for (size_t k = 0; k < bound.size(); ++k)
            if (bound[k] != before[k])
                EXPECT_EQ(now[k], bound[k]) << "keycode " << m_client.MinKeycode() + k;
        TypeAndRead([&] { m_output.InsertText(u"恢复"); }, u"键盘恢复ok恢复"_qs);
        qvtest::RunWhilePumping([&] { second.RestoreKeymap(); });
    }
    m_output.RestoreKeymap();
    EXPECT_EQ(m_client.Keymap(), before);
}

TEST_F(X11TypingTest, WithoutAFocusWindowNothingIsTyped) {
    Display *d = XOpenDisplay(nullptr);
    XSetInputFocus(d, None, RevertToNone, CurrentTime);
    XSync(d, False);
    XCloseDisplay(d);
    m_output.InsertText(u"lost");
    qvtest::Pump(std::chrono::milliseconds(200));
    EXPECT_EQ(m_field.Text(), QString());
}

}  // namespace

int main(int argc, char **argv) {
    return qvtest::RunTestsOnXvfb(argc, argv, {.windowManager = true});
}
