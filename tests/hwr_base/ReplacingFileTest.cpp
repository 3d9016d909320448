/*
 * Tests writing a file by way of a sibling temporary file that takes the place of the target only
 * at Commit, through the ReplacingFile class and the one-call ReplaceFileContents. Each test
 * checks both the file's contents and the folder's listing, so that a stray temporary counts as a
 * failure. Failures report a stage and an errno that Describe turns into a message.
 * RemoveStaleReplacements clears leftovers named "<path>.new-<suffix>" that no live writer holds
 * an flock on. That cleaning has to work while other writers run, and after a writer that was
 * killed.
 */
#include "hwrbase/ReplacingFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace hwrbase;

// Each test gets its own folder from mkdtemp, removed in TearDown, and path_ is the file being
// replaced inside it.
class ReplacingFileTest : public testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/replacing-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        path_ = dir_ + "/wa.user.dct";
    }
    void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

    static std::string Read(const std::string &path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static void Put(const std::string &path, const std::string &text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    // Every name in the folder except "." and "..", used to prove that no temporary file is left
    // next to the target.
    std::set<std::string> Entries() const {
        std::set<std::string> names;
        DIR *d = opendir(dir_.c_str());
        while (dirent *e = readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != "..")
                names.insert(n);
        }
        closedir(d);
        return names;
    }
    std::string dir_, path_;
};

TEST_F(ReplacingFileTest, ReplacesContentsKeepsModeAndLeavesNothingElse) {
    Put(path_, "old contents");
    // A mode other than the default, so the test can see that the replacement keeps the old file's
    // permission bits.
    chmod(path_.c_str(), 0640);
    ReplaceFailure failure;
    ASSERT_TRUE(ReplaceFileContents(path_, "new", &failure));
    EXPECT_EQ(failure.stage, ReplaceFailure::kNone);
    EXPECT_EQ(Read(path_), "new");
    struct stat st;
    ASSERT_EQ(stat(path_.c_str(), &st), 0);
    // Only the permission bits are compared; the masking with 07777 drops the file-type bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(Entries(), std::set<std::string>{"wa.user.dct"});
}

TEST_F(ReplacingFileTest, CreatesAMissingFileInPieces) {
    ReplacingFile file(path_);
    ASSERT_TRUE(file.Open());
    // Until Commit, the target path does not exist at all, because the pieces are written to a
    // temporary file.
    EXPECT_FALSE(std::ifstream(path_).good());  // nothing shows until the commit
    ASSERT_TRUE(file.Write("ab"));
    // The explicit-length overload of Write, appended after the first piece.
    ASSERT_TRUE(file.Write("cd", 2));
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(Read(path_), "abcd");
    EXPECT_EQ(Entries().size(), 1u);
}

TEST_F(ReplacingFileTest, AMissingFolderFailsAtCreate) {
    ReplaceFailure failure;
    const std::string path = dir_ + "/no/such/file";
    EXPECT_FALSE(ReplaceFileContents(path, "x", &failure));
    EXPECT_EQ(failure.stage, ReplaceFailure::kCreate);
    // The failure is reported at the create stage with the errno left by the system call, and
    // Describe words it as "cannot create <path>: <reason>".
    EXPECT_EQ(failure.error, ENOENT);
    EXPECT_EQ(failure.Describe(path), "cannot create " + path + ": No such file or directory");
}

TEST_F(ReplacingFileTest, AFailedWriteLeavesTheOldFileWhole) {
    Put(path_, "precious");
    // A file size limit makes the write fail as a full disk would, even for root.
    struct rlimit old;
    // The old limit is saved so it can be put back before any EXPECT runs.
    getrlimit(RLIMIT_FSIZE, &old);
    struct rlimit small = old;
    small.rlim_cur = 4096;
    // With SIGXFSZ ignored, going past RLIMIT_FSIZE makes write fail with EFBIG instead of killing
    // the test process.
    signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    ReplaceFailure failure;
    // 1 MiB against a 4096-byte limit, so the write stage is bound to fail.
    const bool ok = ReplaceFileContents(path_, std::string(1 << 20, 'x'), &failure);
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, SIG_DFL);
    EXPECT_FALSE(ok);
    EXPECT_EQ(failure.stage, ReplaceFailure::kWrite);
    EXPECT_EQ(failure.error, EFBIG);
    EXPECT_EQ(Read(path_), "precious");
    // The failed temporary has been removed, not just left unrenamed.
    EXPECT_EQ(Entries(), std::set<std::string>{"wa.user.dct"});
}

TEST_F(ReplacingFileTest, AnAbandonedWriteLeavesTheOldFile) {
    Put(path_, "old");
    {
        ReplacingFile file(path_);
        ASSERT_TRUE(file.Open());
        ASSERT_TRUE(file.Write("half"));
    }  // no commit
    EXPECT_EQ(Read(path_), "old");
    EXPECT_EQ(Entries(), std::set<std::string>{"wa.user.dct"});
}

TEST_F(ReplacingFileTest, ALinkIsReplacedAtItsTarget) {
    const std::string target = dir_ + "/real.ini";
    Put(target, "old");
    // The link is relative to the folder; afterwards lstat shows the link itself is still a link,
    // and its target holds the new contents.
    ASSERT_EQ(symlink("real.ini", path_.c_str()), 0);
    ASSERT_TRUE(ReplaceFileContents(path_, "new"));
    struct stat st;
    ASSERT_EQ(lstat(path_.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(Read(target), "new");
}

TEST_F(ReplacingFileTest, AWriterKilledHalfWayLeavesTheOldFileAndTheNextWriteClearsItsLeftOver) {
    Put(path_, "old");
    // The child writes 100000 bytes and then kills itself, so no destructor or cleanup runs; it
    // reaches _exit(1) only when Open or Write failed, and then WIFSIGNALED fails below.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ReplacingFile file(path_);
        if (file.Open() && file.Write(std::string(100000, 'x')))
            raise(SIGKILL);
        _exit(1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(Read(path_), "old");
    std::set<std::string> names = Entries();
    // Exactly the old file plus one leftover named "wa.user.dct.new-…".
    ASSERT_EQ(names.size(), 2u);
    names.erase("wa.user.dct");
    EXPECT_EQ(names.begin()->rfind("wa.user.dct.new-", 0), 0u);

    // The next replacement clears that leftover, since the killed writer's lock died with it.
    ASSERT_TRUE(ReplaceFileContents(path_, "newer"));
    EXPECT_EQ(Entries(), std::set<std::string>{"wa.user.dct"});
    EXPECT_EQ(Read(path_), "newer");
}

TEST_F(ReplacingFileTest, CleaningTakesOnlyOurOwnUnlockedLeftOvers) {
    const std::string stale = path_ + ".new-abc123";
    const std::string locked = path_ + ".new-LOCKED";
    // None of these may be removed: "abc" and "abc1234" have suffixes shorter and longer than
    // "abc123", one leftover belongs to another file, and ".tmp" is not a ".new-" name at all.
    const std::string others[] = {path_ + ".new-abc", dir_ + "/other.dct.new-abc123",
                                  path_ + ".new-abc1234", path_ + ".tmp"};
    for (const std::string &p : {stale, locked})
        Put(p, "x");
    for (const std::string &p : others)
        Put(p, "x");
    // Holding an exclusive flock on "LOCKED" stands for a writer that is still running, so its
    // file must survive.
    int held = open(locked.c_str(), O_RDONLY);  // a live writer's lock
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    // The return value counts the files removed: only "abc123".
    EXPECT_EQ(RemoveStaleReplacements(path_), 1);
    close(held);
    EXPECT_FALSE(std::ifstream(stale).good());
    EXPECT_TRUE(std::ifstream(locked).good());
    for (const std::string &p : others)
        EXPECT_TRUE(std::ifstream(p).good()) << p;
}

// Four threads each make 50 replacements of one letter repeated 5000+w times. The final file must
// be one writer's text whole, with a single letter throughout, and no temporary may be left.
TEST_F(ReplacingFileTest, ParallelWritersEachCommitWholeAndLeaveNothingBehind) {
    // Each writer's cleaning runs while the others write: none may take a live writer's file.
    std::vector<std::thread> writers;
    std::atomic<int> failures{0};
    for (int w = 0; w < 4; ++w)
        writers.emplace_back([&, w] {
            const std::string text(5000 + w, static_cast<char>('a' + w));
            for (int i = 0; i < 50; ++i)
                if (!ReplaceFileContents(path_, text))
                    ++failures;
        });
    for (std::thread &t : writers)
        t.join();
    EXPECT_EQ(failures, 0);
    const std::string last = Read(path_);
    ASSERT_GE(last.size(), 5000u);
    EXPECT_EQ(last, std::string(last.size(), last[0]));
    EXPECT_EQ(Entries(), std::set<std::string>{"wa.user.dct"});
}

}  // namespace
