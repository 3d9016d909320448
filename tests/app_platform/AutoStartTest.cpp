/*
 * Checks that the autostart helpers find the autostart directory under XDG_CONFIG_HOME, write an
 * enabled desktop entry with the program path escaped, turn an empty path into an inert hidden
 * entry, and report failures as errno values. Each test gets a fresh temporary directory with
 * XDG_CONFIG_HOME pointed at its config subdirectory. OpenAutoStartDirectory must run first,
 * because it supplies the directory that SetAutoStartEntry writes into.
 */
#include "platform/session/AutoStart.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "ScopedEnv.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;

class AutoStartTest : public testing::Test {
  protected:
    // The entry file is named after the entry name "Zelvo" with ".desktop" added.
    std::string Entry() {
        return qvtest::ReadFile(dir_ / "config" / "autostart" / "Zelvo.desktop");
    }
    qvtest::TempDir temp_{"autostart"};
    const fs::path dir_ = temp_.Path();
    // Declared after temp_ and dir_ because members are initialized in declaration order and this
    // one needs dir_.
    qvtest::ScopedEnv config_{"XDG_CONFIG_HOME", (dir_ / "config").string()};
};

TEST_F(AutoStartTest, EnableWritesAnEntryAndDisableLeavesItInert) {
    std::string directory;
    // Nothing under config exists beforehand, so a 0 here together with the later successful write
    // shows the call yields a usable config/autostart path.
    ASSERT_EQ(OpenAutoStartDirectory(&directory), 0);
    EXPECT_EQ(directory, (dir_ / "config" / "autostart").string());
    // The path holds a space, double quotes, a dollar sign, a backslash and a percent sign. In the
    // file the whole value is quoted, each quote and dollar gets two backslashes in front, each
    // backslash becomes four, and the percent sign is doubled.
    ASSERT_EQ(SetAutoStartEntry(directory, "Zelvo", "/opt/my \"q\" $x\\y/100%/quorvex"), 0);
    EXPECT_EQ(Entry(),
              "[Desktop Entry]\nType=Application\nName=Zelvo\n"
              "Exec=\"/opt/my \\\\\"q\\\\\" \\\\$x\\\\\\\\y/100%%/quorvex\"\n"
              "X-GNOME-Autostart-enabled=true\n");
    // An empty path keeps Type and Name, writes an empty Exec and replaces the enabled key with
    // Hidden=true.
    ASSERT_EQ(SetAutoStartEntry(directory, "Zelvo", ""), 0);
    EXPECT_EQ(Entry(), "[Desktop Entry]\nType=Application\nName=Zelvo\nExec=\nHidden=true\n");
}

TEST_F(AutoStartTest, ConfigDirectoryThatIsAFileIsAnOpenError) {
    // A regular file stands where the config directory would go, so the open fails with ENOTDIR.
    std::ofstream(dir_ / "config") << "not a directory";
    std::string directory;
    EXPECT_EQ(OpenAutoStartDirectory(&directory), ENOTDIR);
}

TEST_F(AutoStartTest, UnwritableEntryIsASetErrorAndKeepsTheOldOne) {
    std::string directory;
    ASSERT_EQ(OpenAutoStartDirectory(&directory), 0);
    ASSERT_EQ(SetAutoStartEntry(directory, "Zelvo", ""), 0);
    // A directory at Zelvo.desktop.new blocks the side file the entry is written through. The set
    // fails with EISDIR and the earlier disabled entry stays as it was.
    fs::create_directory(directory + "/Zelvo.desktop.new");
    EXPECT_EQ(SetAutoStartEntry(directory, "Zelvo", "/bin/true"), EISDIR);
    EXPECT_EQ(Entry(), "[Desktop Entry]\nType=Application\nName=Zelvo\nExec=\nHidden=true\n");
}

}  // namespace
