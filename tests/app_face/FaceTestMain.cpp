// The tests of the program's face run on a private Xvfb with a window manager, started here; each
// test starts its own notification area (trayer) when it needs one.
#include "XvfbTestMain.h"

int main(int argc, char **argv) {
    return qvtest::RunTestsOnXvfb(argc, argv, {.windowManager = true});
}
