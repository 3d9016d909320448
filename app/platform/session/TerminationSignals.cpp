/*
 * Uses a self-pipe: the handler only writes a byte, and a QSocketNotifier on the read end posts
 * the message from the event loop.
 */
#include "TerminationSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QPointer>
#include <QSocketNotifier>

namespace {

int g_pipe[2] = {-1, -1};

// write is async-signal-safe where posting is not; if the non-blocking pipe is full the byte is
// dropped, and a byte already waiting still wakes the notifier.
void OnSignal(int) {
    const char byte = 1;
    [[maybe_unused]] ssize_t n = write(g_pipe[1], &byte, 1);
}

}  // namespace

void PostOnTermination(HWND window, UINT message, WPARAM wParam) {
    // A second call returns at once because the pipe already exists.
    if (g_pipe[0] >= 0 || pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, window);
    QPointer<CDialog> target(window);
    QObject::connect(notifier, &QSocketNotifier::activated, [target, message, wParam] {
        char bytes[16];
        // Draining until empty turns several quick signals into one post.
        while (read(g_pipe[0], bytes, sizeof bytes) > 0) {
        }
        if (target)
            target->PostMessage(message, wParam, 0);
    });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &action, nullptr);
}
