// TypeText's correction arithmetic, on UTF-16 units, through the recording keyboard back-end.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "RecordingKeyboard.h"
#include "output/TypeText.h"
#include "shell/AppSettings.h"
#include "speech/RecognitionResult.h"

namespace {

using Event = RecordingKeyboardOutput::Event;

class TypeTextTest : public ::testing::Test {
  protected:
    // TypeText reads and writes these globals, so each test starts from default settings, no last
    // text and a zero count.
    void SetUp() override {
        g_settings = AppSettings{};
        g_lastTyped.clear();
        g_replaceCount = 0;
    }

    int Backspaces() const {
        int n = 0;
        // The bool comparison adds 0 or 1, counting only Backspace key-downs and not key-ups.
        for (const Event &e : m_output->Events())
            n += e.kind == Event::kKeyDown && e.virtualKey == VK_BACK;
        return n;
    }
    std::u16string Inserted() const {
        std::u16string all;
        for (const Event &e : m_output->Events())
            if (e.kind == Event::kText)
                all += e.text;
        return all;
    }

    qvtest::RecordingKeyboard m_output;
};

// In correction mode the erase count comes from the common prefix. 今天天汽 and 今天天气很好 share 3 units,
// so 4 - 3 = 1 Backspace, and 气很好 is typed. "hello world" to "hello" shares 5 of 11 units, so 6
// Backspaces and nothing is typed. "ok😀" is 4 units sharing 2, so 2 Backspaces. With an incoming
// count of 0 the text is only appended. With no last text, the incoming count is used as it is.
TEST_F(TypeTextTest, CorrectionsTable) {
    struct Row {
        const char *name;
        int autoModify;
        std::u16string lastTyped;
        int replaceIn;
        std::u16string text;
        int backspaces;           // pressed, and g_replaceCount afterwards
        std::u16string inserted;  // what was inserted
        std::u16string lastAfter;
    } rows[] = {
        {"plain dictation types everything", 0, u"旧", 5, u"今天天气很好。", 0, u"今天天气很好。",
         u"旧"},
        {"correction mode without a replacement appends", 1, u"今天", 0, u"天气", 0, u"天气",
         u"天气"},
        {"a new text that extends the last one types only its end", 1, u"今天天", 2,
         u"今天天气很好", 0, u"气很好", u"今天天气很好"},
        {"nothing in common erases all of the last text", 1, u"你好", 1, u"再见吧", 2, u"再见吧",
         u"再见吧"},
        {"the example: one character corrected", 1, u"今天天汽", 2, u"今天天气很好", 1, u"气很好",
         u"今天天气很好"},
        {"a shorter correction erases the tail", 1, u"hello world", 1, u"hello", 6, u"", u"hello"},
        {"no last text: the count is used as it came", 1, u"", 3, u"abc", 3, u"abc", u"abc"},
        {"a surrogate pair counts as two units", 1, u"ok\U0001F600", 1, u"ok!", 2, u"!", u"ok!"},
        {"characters beyond the BMP are inserted as two units", 0, u"", 0, u"a\U0001F600b", 0,
         u"a\U0001F600b", u""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        m_output->Clear();
        g_settings.AutoModify = row.autoModify;
        g_lastTyped = row.lastTyped;
        g_replaceCount = row.replaceIn;
        TypeText(row.text);
        EXPECT_EQ(Backspaces(), row.backspaces);
        // g_replaceCount is only checked in correction mode, where it must equal the Backspaces
        // actually pressed.
        if (row.autoModify) {
            EXPECT_EQ(g_replaceCount, row.backspaces);
        }
        EXPECT_EQ(Inserted(), row.inserted);
        EXPECT_EQ(g_lastTyped, row.lastAfter);
    }
}

TEST_F(TypeTextTest, BackspacesAreRealStrokesHeldFiftyMillisecondsBeforeTheText) {
    g_settings.AutoModify = 1;
    g_lastTyped = u"今天天汽";
    g_replaceCount = 1;
    // 今天天汽 and 今天天器很 share 3 of 4 units, so one Backspace is pressed, then 器很 is typed.
    TypeText(u"今天天器很");
    const auto events = m_output->Events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].kind, Event::kKeyDown);
    EXPECT_EQ(events[1].kind, Event::kKeyUp);
    EXPECT_EQ(events[1].virtualKey, VK_BACK);
    // The key-up comes at least 50 ms after the key-down, and the text only follows it.
    EXPECT_GE(events[1].at - events[0].at, std::chrono::milliseconds(50));
    EXPECT_EQ(events[2].kind, Event::kText);
    EXPECT_EQ(events[2].text, u"器很");
    EXPECT_EQ(m_output->Screen(), u"器很");  // the recording field started empty
}

// The recorder thread types the pieces of continuous dictation: it must not wait for the
// strokes (a correction of 30 characters holds Backspace for 1.5 s), or capture would stop.
TEST_F(TypeTextTest, TheCallerDoesNotWaitForTheStrokes) {
    // A back-end that makes no stroke until the test lets it.
    class GatedOutput : public RecordingKeyboardOutput {
      public:
        // Each stroke blocks on the condition variable until the test sets open, so the strokes
        // stay queued.
        void KeyDown(UINT virtualKey) override {
            std::unique_lock lock(mutex);
            opened.wait(lock, [this] { return open; });
            lock.unlock();
            RecordingKeyboardOutput::KeyDown(virtualKey);
        }
        std::mutex mutex;
        std::condition_variable opened;
        bool open = false;
    };
    auto gated = std::make_unique<GatedOutput>();
    GatedOutput *output = gated.get();
    // SetKeyboardOutput hands back the back-end it replaces, which is put back at the end of the
    // test.
    auto recording = SetKeyboardOutput(std::move(gated));
    g_settings.AutoModify = 1;
    g_lastTyped = u"今天天汽";
    g_replaceCount = 1;
    TypeText(u"今天天气很好");  // returns with its Backspace stroke still waiting
    // The count is already 1, the single Backspace for 汽, even though that stroke has not been
    // made yet.
    EXPECT_EQ(g_replaceCount, 1);
    // The count is reset so the second call also runs in correction mode. Its text extends the
    // last one, so it only adds "。" behind the strokes still queued.
    g_replaceCount = 1;
    TypeText(u"今天天气很好。");  // goes behind it
    {
        std::lock_guard lock(output->mutex);
        output->open = true;
    }
    output->opened.notify_all();
    // Both queued calls play out in order: 1 Backspace on the empty field, then 气很好 and 。.
    EXPECT_EQ(output->Screen(), u"气很好。");  // the field started empty
    SetKeyboardOutput(std::move(recording));
}

}  // namespace
