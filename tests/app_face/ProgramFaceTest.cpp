// The quorvex program as a person starts it: its mini bar on the screen, clicked through XTest
// while this test's text field has the keyboard focus. The microphone button dictates into the
// field, and the field keeps the focus throughout.
#include <gtest/gtest.h>

#include <memory>

// Last: it brings Xlib's macros (Bool, Status, None), which clash with other headers.
#include "LiveProgramTest.h"

namespace {

class ProgramFaceTest : public qvtest::LiveProgramTest {
  protected:
    ProgramFaceTest() : LiveProgramTest("quorvex-face") {}
    void TearDown() override {
        x_.Button(1, false);
        if (program_ > 0)
            End(program_, 5, [] { qvtest::Pump(std::chrono::milliseconds(5)); });
    }

    // The top-left corner of a window on the screen.
    QPoint Origin(Window w) {
        int x = 0, y = 0;
        Window child;
        XTranslateCoordinates(x_.display(), w, DefaultRootWindow(x_.display()), 0, 0, &x, &y,
                              &child);
        return {x, y};
    }
    Window XFocus() {
        Window w = 0;
        int revert = 0;
        XGetInputFocus(x_.display(), &w, &revert);
        return w;
    }
};

TEST_F(ProgramFaceTest, MicrophoneOfTheBarDictatesIntoTheFocusedField) {
    // Tips off: the test looks at the field, not at the strip.
    WriteSettings("ClosePromp=1\r\nLanguage=0\r\n");
    WriteScript("loop\nsession\n final result 你好\n");
    qvtest::TextField field;
    ASSERT_TRUE(field.Focus());
    const Window fieldWindow = XFocus();

    program_ = Launch(Scripted(), {"--assume-connected"});
    ASSERT_TRUE(qvtest::PumpUntil(
        [this] { return Journal().find("login appid=") != std::string::npos; }, 20))
        << Log();
    Window bar = 0;
    ASSERT_TRUE(
        qvtest::PumpUntil([&] { return (bar = x_.WaitForWindow("Zelvo mini bar", 0)); }, 10))
        << "the bar is on the screen";
    const QPoint origin = Origin(bar);

    // Hold the microphone, then let it go: one utterance, typed into the field.
    x_.MoveTo(origin.x() + 30, origin.y() + 30);
    qvtest::Pump(std::chrono::milliseconds(50));
    x_.Button(1, true);
    ASSERT_TRUE(
        qvtest::PumpUntil([this] { return Journal().find("\nbegin ") != std::string::npos; }, 10))
        << Journal();
    qvtest::Pump(std::chrono::milliseconds(300));
    x_.Button(1, false);
    EXPECT_EQ(field.WaitFor(QStringLiteral("你好"), 10).toStdString(), "你好") << Journal();
    EXPECT_EQ(XFocus(), fieldWindow) << "the field kept the focus";

    // The mode buttons take no focus either; the user goes on typing.
    for (int x : {95, 157, 95}) {
        x_.MoveTo(origin.x() + x, origin.y() + 45);
        qvtest::Pump(std::chrono::milliseconds(30));
        x_.Button(1, true);
        x_.Button(1, false);
        qvtest::Pump(std::chrono::milliseconds(100));
        EXPECT_EQ(XFocus(), fieldWindow);
    }
    x_.Tap(XKeysymToKeycode(x_.display(), XK_b));
    EXPECT_EQ(field.WaitFor(QStringLiteral("你好b"), 5).toStdString(), "你好b");
}

}  // namespace
