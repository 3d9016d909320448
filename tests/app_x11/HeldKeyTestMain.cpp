// The held-key tests run against a private Xvfb with a window manager (for the keyboard focus),
// started here; the test's own text field is a window on it, in a client of its own.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdio>

#include "XvfbDisplay.h"

int main(int argc, char **argv) {
    testing::InitGoogleTest(&argc, argv);
    qvtest::XvfbDisplay server;
    if (!server.Ok()) {
        std::fprintf(stderr, "cannot start Xvfb\n");
        return 1;
    }
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
