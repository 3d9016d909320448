// The user dictionary's file writer on real files: what a writer killed in the middle of its write
// leaves behind is removed by the next write, and nothing else is.
#include "ReplacingFileWriter.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>
#include <fcntl.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "KitTestSupport.h"

namespace {

using kit_test::ReadFile;
using kit_test::TempDir;

std::vector<std::string> FilesIn(const std::string &dir) {
    std::vector<std::string> names;
    if (DIR *d = opendir(dir.c_str())) {
        while (const dirent *e = readdir(d))
            if (e->d_name[0] != '.')
                names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool Write(const std::string &path, const std::string &bytes) {
    wa::WriteFailure failure;
    return wa::WriteReplacing(path, bytes.data(), bytes.size(), &failure);
}

// Writes `size` bytes to `path` in a child process that the kernel kills (SIGXFSZ, as final as
// kill -9) once its temporary has grown to `limit` bytes. Returns the signal that ended it.
int WriteInAChildKilledMidway(const std::string &path, size_t size, rlim_t limit) {
    const pid_t child = fork();
    if (child == 0) {
        signal(SIGXFSZ, SIG_DFL);
        struct rlimit small = {limit, limit};
        setrlimit(RLIMIT_FSIZE, &small);
        const std::string bytes(size, 'k');
        Write(path, bytes);
        _exit(0);  // not reached: the write past the limit ends the process
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

TEST(ReplacingFileWriter, TemporaryOfAKilledWriterIsRemovedAtTheNextWrite) {
    TempDir dir;
    const std::string user = dir.File("wa.user.dct");
    ASSERT_TRUE(Write(user, "first"));
    ASSERT_EQ(WriteInAChildKilledMidway(user, 1 << 20, 64 * 1024), SIGXFSZ);
    std::vector<std::string> files = FilesIn(dir.Path());
    ASSERT_EQ(files.size(), 2u) << "the killed writer left its temporary";
    EXPECT_EQ(files[1].rfind("wa.user.dct.", 0), 0u) << files[1];
    EXPECT_EQ(ReadFile(dir.File(files[1])).size(), 64u * 1024) << "half-written";
    EXPECT_EQ(ReadFile(user), "first") << "the previous file is whole";

    ASSERT_TRUE(Write(user, "second"));
    EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"wa.user.dct"});
    EXPECT_EQ(ReadFile(user), "second");
}

// Only dead writers' temporaries of the file being written go: a temporary that a live writer (here
// another process) still holds stays, and so does everything that is not ours.
TEST(ReplacingFileWriter, SweepKeepsLiveWritersTemporariesAndFilesNotOurs) {
    TempDir dir;
    const std::string user = dir.File("p_wa.user.dct");
    ASSERT_TRUE(Write(user, "v1"));
    const struct {
        const char *name;
        mode_t mode;
        bool removed;
    } rows[] = {
        {"p_wa.user.dct.Ab12Cd", 0600, true},     // a dead writer's
        {"p_wa.user.dct.zzzzzz", 0600, true},     // a dead writer's
        {"p_wa.user.dct.backup", 0644, false},    // the user's copy: not mode 0600
        {"p_wa.user.dct.bak", 0600, false},       // not six characters
        {"p_wa.user.dct.Ab-2Cd", 0600, false},    // not letters and digits
        {"p_wa.user.dct.Ab12Cde", 0600, false},   // seven
        {"wa.user.dct.Ab12Cd", 0600, false},      // another file's
        {"q_p_wa.user.dct.Ab12Cd", 0600, false},  // another file's
    };
    for (const auto &r : rows) {
        dir.Write(r.name, "left over");
        ASSERT_EQ(chmod(dir.File(r.name).c_str(), r.mode), 0) << r.name;
    }
    ASSERT_EQ(mkdir(dir.File("p_wa.user.dct.Dir123").c_str(), 0700), 0);
    ASSERT_EQ(
        symlink(dir.File("p_wa.user.dct.Ab12Cd").c_str(), dir.File("p_wa.user.dct.Link12").c_str()),
        0);
    ASSERT_EQ(mkfifo(dir.File("p_wa.user.dct.Fifo12").c_str(), 0600), 0);

    // A writer that is still writing: another process holds the lock on its temporary.
    const std::string live = dir.Write("p_wa.user.dct.LiVe42", "being written");
    ASSERT_EQ(chmod(live.c_str(), 0600), 0);
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t writer = fork();
    if (writer == 0) {
        const int fd = open(live.c_str(), O_RDWR);
        flock(fd, LOCK_EX);
        char c = 1;
        (void)!write(ready[1], &c, 1);
        (void)!read(release[0], &c, 1);
        _exit(0);
    }
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);

    EXPECT_EQ(wa::RemoveStaleTemporaries(user), 2);
    ASSERT_TRUE(Write(user, "v2"));
    for (const auto &r : rows) {
        EXPECT_EQ(access(dir.File(r.name).c_str(), F_OK) != 0, r.removed) << r.name;
    }
    for (const char *kept : {"p_wa.user.dct.Dir123", "p_wa.user.dct.Link12", "p_wa.user.dct.Fifo12",
                             "p_wa.user.dct.LiVe42"}) {
        struct stat st;
        EXPECT_EQ(lstat(dir.File(kept).c_str(), &st), 0) << kept;
    }
    EXPECT_EQ(ReadFile(live), "being written");
    EXPECT_EQ(ReadFile(user), "v2");

    // Once its writer is gone, the temporary is a dead writer's like any other.
    (void)!write(release[1], &c, 1);
    waitpid(writer, nullptr, 0);
    ASSERT_TRUE(Write(user, "v3"));
    EXPECT_NE(access(live.c_str(), F_OK), 0);
    EXPECT_EQ(ReadFile(user), "v3");
}

// Writers of one file in parallel (two sessions of one dictionary set stopping together) sweep
// while the others create their temporaries: none may take another's fresh temporary for a dead
// writer's, so every write succeeds, the file is one of them whole and nothing is left over.
TEST(ReplacingFileWriter, ParallelWritersNeverTakeEachOthersTemporaries) {
    TempDir dir;
    const std::string user = dir.File("wa.user.dct");
    constexpr int kThreads = 4, kEach = 40;
    std::atomic<int> failed{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            const std::string bytes(16 * 1024, static_cast<char>('a' + t));
            for (int i = 0; i < kEach; ++i)
                if (!Write(user, bytes))
                    ++failed;
        });
    }
    for (std::thread &th : threads)
        th.join();
    EXPECT_EQ(failed.load(), 0);
    EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"wa.user.dct"});
    const std::string last = ReadFile(user);
    ASSERT_EQ(last.size(), 16u * 1024);
    EXPECT_EQ(last.find_first_not_of(last[0]), std::string::npos);
}

}  // namespace
