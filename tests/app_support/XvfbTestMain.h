// RunTestsOnXvfb: the main of a test program that needs a real X server. It starts a private
// Xvfb (see XvfbDisplay), makes one QApplication and runs the tests.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <cstdio>

#include "XvfbDisplay.h"

namespace qvtest {

struct XvfbTestOptions {
    // A window manager, for the keyboard focus of windows on the server.
    bool windowManager = true;
    // The test's own windows on Qt's offscreen platform; the hot keys, the typing and the
    // programs it starts still use the X server.
    bool offscreenWindows = false;
};

inline int RunTestsOnXvfb(int argc, char **argv, const XvfbTestOptions &options) {
    testing::InitGoogleTest(&argc, argv);
    XvfbDisplay server(options.windowManager);
    if (!server.Ok()) {
        std::fprintf(stderr, "cannot start Xvfb\n");
        return 1;
    }
    if (options.offscreenWindows)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}

}  // namespace qvtest
