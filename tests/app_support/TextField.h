// TextField: a plain-text Qt field of the test process, shown on the X server with the keyboard
// focus: where typed text has to arrive. Pump() lets the test's windows handle their events.
#pragma once

#include <QApplication>
#include <QTextEdit>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace qvtest {

// Handles this process's events for `duration`, without spinning: the programs under test need
// the processors.
inline void Pump(std::chrono::milliseconds duration) {
    const auto until = std::chrono::steady_clock::now() + duration;
    do {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (std::chrono::steady_clock::now() < until);
}

// Pumps until `done` or `seconds` have passed; returns what `done` said last (it is asked once a
// round, so it may have effects, such as reaping a child).
inline bool PumpUntil(const std::function<bool()> &done, double seconds) {
    const auto until = std::chrono::steady_clock::now() +
                       std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    for (;;) {
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= until)
            return false;
        Pump(std::chrono::milliseconds(5));
    }
}

// Runs `work` on a thread of its own while this thread handles its events - typing and giving
// the keymap back wait for the test's windows to take the keys - until the work is done and
// `until` holds, or `seconds` have passed; then waits for the work to end.
inline void RunWhilePumping(
    const std::function<void()> &work, double seconds = 5,
    const std::function<bool()> &until = [] { return true; }) {
    std::atomic<bool> done{false};
    std::thread worker([&] {
        work();
        done = true;
    });
    PumpUntil([&] { return done && until(); }, seconds);
    worker.join();
}

class TextField {
  public:
    TextField() {
        m_edit.setAcceptRichText(false);
        m_edit.setWindowTitle("typing target");
        m_edit.resize(900, 300);
        m_edit.show();
    }

    // True once the field has the keyboard focus (it asks for it for up to ten seconds).
    bool Focus() {
        return PumpUntil(
            [this] {
                if (m_edit.hasFocus())
                    return true;
                m_edit.activateWindow();
                m_edit.setFocus();
                return false;
            },
            10);
    }

    QString Text() const { return m_edit.toPlainText(); }

    // Pumps until the text is `expected` or `seconds` have passed; returns the text.
    QString WaitFor(const QString &expected, double seconds) {
        PumpUntil([&] { return Text() == expected; }, seconds);
        return Text();
    }

    // Pumps until the text has not changed for `quietMs`; returns it.
    QString Settled(int quietMs = 500) {
        QString last = Text();
        auto changed = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - changed < std::chrono::milliseconds(quietMs)) {
            Pump(std::chrono::milliseconds(20));
            if (Text() != last) {
                last = Text();
                changed = std::chrono::steady_clock::now();
            }
        }
        return last;
    }

  private:
    QTextEdit m_edit;
};

}  // namespace qvtest
