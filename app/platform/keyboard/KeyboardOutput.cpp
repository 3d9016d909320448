/*
 * Keeps the program's one keyboard back-end, made as the X11 one on first use, and does posted
 * input on a worker thread in the order it was posted. Post starts the worker on first use and
 * queues an item. The worker takes items one at a time, marks itself busy and types each through
 * whichever back-end is installed when it gets to it. WaitIdle returns only when the queue is
 * empty and the worker is not busy.
 */
#include "KeyboardOutput.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "X11KeyboardOutput.h"

namespace {

std::mutex g_outputMutex;
std::unique_ptr<KeyboardOutput> g_output;

struct PostedInput {
    int backspaces;
    std::chrono::milliseconds hold;
    std::u16string text;
};

// The thread that does the posted input; made at the first post, ended (after the input still
// waiting) when the program ends. Declared after g_output, so it goes first.
class InputThread {
  public:
    // The worker returns only once the queue is empty, so setting m_quit still lets every waiting
    // item be typed before join returns.
    ~InputThread() {
        std::unique_lock lock(m_mutex);
        if (!m_thread.joinable())
            return;
        m_quit = true;
        m_changed.notify_all();
        lock.unlock();
        m_thread.join();
    }

    void Post(PostedInput input) {
        std::lock_guard lock(m_mutex);
        if (!m_thread.joinable())
            m_thread = std::thread([this] { Run(); });
        m_queue.push_back(std::move(input));
        m_changed.notify_all();
    }

    void WaitIdle() {
        std::unique_lock lock(m_mutex);
        // Checking m_busy as well as the queue is needed because an item leaves the queue before
        // it is typed.
        m_changed.wait(lock, [this] { return m_queue.empty() && !m_busy; });
    }

  private:
    void Run() {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [this] { return m_quit || !m_queue.empty(); });
            if (m_queue.empty())
                return;  // quit, with nothing left to do
            PostedInput input = std::move(m_queue.front());
            m_queue.pop_front();
            m_busy = true;
            // Unlocked while typing, so Post and WaitIdle are not held up by the Backspace holds.
            lock.unlock();
            KeyboardOutput &output = TheKeyboardOutput();
            for (int i = 0; i < input.backspaces; ++i) {
                output.KeyDown(VK_BACK);
                std::this_thread::sleep_for(input.hold);
                output.KeyUp(VK_BACK);
            }
            if (!input.text.empty())
                output.InsertText(input.text);
            lock.lock();
            m_busy = false;
            m_changed.notify_all();
        }
    }

    std::mutex m_mutex;  // guards everything below
    std::condition_variable m_changed;
    std::deque<PostedInput> m_queue;
    bool m_busy = false;
    bool m_quit = false;
    std::thread m_thread;
};

InputThread g_inputThread;

}  // namespace

KeyboardOutput &TheKeyboardOutput() {
    std::lock_guard lock(g_outputMutex);
    if (!g_output)
        g_output = std::make_unique<X11KeyboardOutput>();
    return *g_output;
}

std::unique_ptr<KeyboardOutput> SetKeyboardOutput(std::unique_ptr<KeyboardOutput> output) {
    // The posted input already waiting is done before the swap.
    g_inputThread.WaitIdle();
    std::lock_guard lock(g_outputMutex);
    std::swap(g_output, output);
    return output;
}

void PostKeyboardInput(int backspaces, std::chrono::milliseconds hold, std::u16string text) {
    // Nothing to type: returns before the worker is started.
    if (backspaces <= 0 && text.empty())
        return;
    g_inputThread.Post({backspaces, hold, std::move(text)});
}

void WaitForKeyboardInput() {
    g_inputThread.WaitIdle();
}
