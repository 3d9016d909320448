// The held-key tests run against a private Xvfb with a window manager (for the keyboard focus),
// started here; the test's own text field is a window on it, in a client of its own.
#include "XvfbTestMain.h"

int main(int argc, char **argv) {
    return qvtest::RunTestsOnXvfb(argc, argv, {.windowManager = true});
}
