/*
 * Tests SingleInstance, which takes a per-name lock file in XDG_RUNTIME_DIR, or in /tmp with the
 * user id added to the name when that directory is unusable. Create returns true when this object
 * takes the lock and reports through exists whether another process holds it. A holder killed with
 * SIGKILL frees the lock, though the lock file itself stays.
 */
#include "platform/session/SingleInstance.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "ScopedEnv.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;

class SingleInstanceTest : public testing::Test {
  protected:
    qvtest::TempDir temp_{"instance"};
    const fs::path dir_ = temp_.Path();
    qvtest::ScopedEnv runtime_{"XDG_RUNTIME_DIR", dir_.string()};
};

// Another process holds the lock until it ends, however it ends.
TEST_F(SingleInstanceTest, SecondHolderIsToldAndTheLockOutlivesNoProcess) {
    // The pipe lets the child report once it holds the lock, so the parent's checks cannot run
    // before the child's Create.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    if (child == 0) {
        SingleInstance mine;
        bool exists = false;
        bool ok = mine.Create("tikoSmart", &exists);
        char byte = ok ? 1 : 0;
        (void)!write(ready[1], &byte, 1);
        // The child waits here holding the lock until the parent kills it.
        pause();
        _exit(0);
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    ASSERT_EQ(byte, 1);

    SingleInstance second;
    bool exists = false;
    EXPECT_FALSE(second.Create("tikoSmart", &exists));
    EXPECT_TRUE(exists);
    SingleInstance other;
    EXPECT_TRUE(other.Create("otherName", &exists)) << "names are separate";

    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    // After the holder dies, the same object can try again and now takes the lock. The lock file
    // still exists, so release does not depend on removing it.
    EXPECT_TRUE(second.Create("tikoSmart", &exists));
    EXPECT_FALSE(exists);
    EXPECT_TRUE(fs::exists(dir_ / "tikoSmart.lock"));
}

TEST_F(SingleInstanceTest, UnusableRuntimeDirectoryFallsBackToTmp) {
    // This replaces the fixture's value with a directory that does not exist, forcing the /tmp
    // fallback.
    setenv("XDG_RUNTIME_DIR", (dir_ / "missing").c_str(), 1);
    SingleInstance a, b;
    bool exists = false;
    // The process id in the name keeps separate test runs apart in the shared /tmp.
    std::string name = "qvtest-" + std::to_string(getpid());
    EXPECT_TRUE(a.Create(name, &exists));
    EXPECT_TRUE(fs::exists("/tmp/" + name + "-" + std::to_string(getuid()) + ".lock"));
    pid_t child = fork();
    if (child == 0) {
        SingleInstance c;
        bool e = false;
        // Exit status 0 only when the child's Create fails and reports the lock as held.
        _exit(!c.Create(name, &e) && e ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the other process sees the lock held";
    // The /tmp lock file lies outside the temporary directory, so it is closed and removed by
    // hand.
    a.Close();
    fs::remove("/tmp/" + name + "-" + std::to_string(getuid()) + ".lock");
}

}  // namespace
