// The tests of the program's face run on a private Xvfb with a window manager and a notification
// area (trayer), started here for the whole run: a desktop whose panel came up before the
// program, as at log-on. The test of a panel restart stops and starts it again.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdio>

#include "TrayHost.h"
#include "XvfbDisplay.h"

qvtest::TrayHost *g_trayHost = nullptr;

int main(int argc, char **argv) {
    testing::InitGoogleTest(&argc, argv);
    qvtest::XvfbDisplay server(true);
    if (!server.Ok()) {
        std::fprintf(stderr, "cannot start Xvfb\n");
        return 1;
    }
    qvtest::TrayHost trayHost;
    if (!trayHost.Running()) {
        std::fprintf(stderr, "cannot start trayer\n");
        return 1;
    }
    g_trayHost = &trayHost;
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
