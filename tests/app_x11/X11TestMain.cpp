// The X11 tests run against a private Xvfb started here; the test program's own windows stay on
// Qt's offscreen platform, the hot keys and the programs it starts use the X server.
#include "XvfbTestMain.h"

int main(int argc, char **argv) {
    return qvtest::RunTestsOnXvfb(argc, argv, {.windowManager = false, .offscreenWindows = true});
}
