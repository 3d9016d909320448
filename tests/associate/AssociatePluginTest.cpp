// The association plug-in through the kit's public interface: the real libvra_hwr.so loads the
// real libvra_hwr_associate.so, which reads the shipped dictionaries of resources/hwr.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "KitTestSupport.h"
#include "vra_hwr.h"

using Words = std::vector<std::string>;

namespace {

// The shipped dictionary directory: the default data path of every Kit, and the source of the
// reference copies of wa.user.dct and wa.system.dct that tests compare against or copy from.
const std::string kData = QV_HWR_SOURCE_DATA_DIR;
// The size in bytes of a user dictionary saved whole; tests compare a file's size with it after a
// stop to tell a complete save from a partial one.
constexpr size_t kUserDictSize = 1064984;

std::string Slurp(const std::string &path) {
    return kit_test::ReadFile(path);
}

bool FileExists(const std::string &path) {
    return std::ifstream(path).good();
}

using kit_test::FilesIn;

// The system library and the kit over a data path, released in reverse order.
class Kit {
  public:
    // sys_ is a member, so it is constructed before this body calls vra_hwr_init; the init code is
    // kept rather than asserted so each test decides whether a failed init matters.
    explicit Kit(const std::string &dataPath = kData) {
        code_ = vra_hwr_init(("datapath=" + dataPath).c_str());
    }
    // Sessions still open are stopped before vra_hwr_release, so a session's stop, which saves its
    // user dictionary, runs while the kit is still initialised.
    ~Kit() {
        for (uint32_t id : open_)
            vra_hwr_session_stop(id);
        vra_hwr_release();
    }
    int code() const { return code_; }
    const kit_test::SysSession &sys() const { return sys_; }
    std::string Dir() const { return sys_.Dir().Path(); }
    // The user dictionary of the sessions StartWithUserFile starts.
    std::string UserFile() const { return Dir() + "/wa.user.dct"; }

    // Starts a session; 0 and the id, or the code.
    int Start(const std::string &config, uint32_t *id) {
        // The capability key always comes first and the caller's config follows a comma; an empty
        // config leaves a trailing comma, which the start accepts (see
        // DefaultUserFileLivesInTheAuthPath).
        const int rc =
            vra_hwr_session_start(("capkey=hwr.local.associateword," + config).c_str(), id);
        // Only ids of successful starts are recorded, so the destructor never stops an id the kit
        // did not issue.
        if (rc == 0)
            open_.push_back(*id);
        return rc;
    }
    int StartWithUserFile(uint32_t *id) { return Start("userdatapath=" + UserFile(), id); }
    int Stop(uint32_t id) {
        const int rc = vra_hwr_session_stop(id);
        // The id is dropped only after a successful stop, so the destructor does not stop it a
        // second time; the id must be one that Start recorded.
        if (rc == 0)
            open_.erase(std::find(open_.begin(), open_.end(), id));
        return rc;
    }

  private:
    kit_test::SysSession sys_;
    int code_;
    // Ids of sessions started through this Kit and not yet stopped through it, in start order.
    std::vector<uint32_t> open_;
};

// Copies every candidate into owned strings before the record is freed; a null config leaves the
// session's current settings in force, and code, when given, receives the call's return value.
Words Associate(uint32_t id, const std::string &words, const char *config = nullptr,
                int *code = nullptr) {
    // Zero-initialised so count reads 0 even if the call leaves the record untouched.
    HwrAssociateResult r{};
    const int rc = vra_hwr_associate_words(id, config, words.c_str(), &r);
    if (code)
        *code = rc;
    Words out;
    for (uint32_t i = 0; i < r.count; ++i)
        out.emplace_back(r.items[i]);
    // A failing call must hand back an empty record, never partial candidates.
    if (rc != 0) {
        EXPECT_EQ(r.count, 0u);
    }
    // Freed only after the copy loop, since items point into the record.
    vra_hwr_free_associate_words_result(&r);
    return out;
}

bool Contains(const Words &w, const std::string &s) {
    return std::find(w.begin(), w.end(), s) != w.end();
}

// ---------------------------------------------------------------------------------------------

TEST(AssociatePlugin, RanksContinuationsFromTheShippedDictionary) {
    Kit kit;
    ASSERT_EQ(kit.code(), 0);
    uint32_t id = 0;
    ASSERT_EQ(kit.StartWithUserFile(&id), 0);
    int rc;
    const Words zhong = Associate(id, "中", "recursive=no", &rc);
    ASSERT_EQ(rc, 0);
    ASSERT_EQ(zhong.size(), 16u);  // the default candnum
    EXPECT_EQ(Words(zhong.begin(), zhong.begin() + 3), (Words{"国", "心", "央"}));
    // Widening to 64 candidates reaches 文, which lies outside the default 16.
    EXPECT_TRUE(Contains(Associate(id, "中", "candnum=64"), "文"));
    EXPECT_TRUE(Contains(Associate(id, "今天", "recursive=no"), "下午"));
    // Single-character mode: the first characters, each once.
    const Words single = Associate(id, "中", "associatemodel=single,candnum=64");
    ASSERT_FALSE(single.empty());
    EXPECT_EQ(single[0], "国");
    for (const std::string &w : single)
        EXPECT_EQ(w.size(), 3u) << w;  // one CJK character
    // A set no smaller than the vector proves that no character repeats.
    EXPECT_EQ(std::set<std::string>(single.begin(), single.end()).size(), single.size());
    // Recursive association falls back to the last character.
    EXPECT_TRUE(Associate(id, "丨今天", "recursive=no").empty());
    EXPECT_TRUE(Contains(Associate(id, "丨今天"), "下午"));
}

TEST(AssociatePlugin, TextWithoutContinuationFailsWithAnEmptyRecord) {
    Kit kit;
    uint32_t id = 0;
    ASSERT_EQ(kit.StartWithUserFile(&id), 0);
    int rc;
    // Both a text with no continuation and English text end in HWR_ERR_ENGINE, and Associate
    // checks that the record is empty.
    EXPECT_TRUE(Associate(id, "丨丨", "recursive=no", &rc).empty());
    EXPECT_EQ(rc, HWR_ERR_ENGINE);
    EXPECT_TRUE(Associate(id, "hello world", nullptr, &rc).empty());
    EXPECT_EQ(rc, HWR_ERR_ENGINE);
}

TEST(AssociatePlugin, CandnumOutsideTheEngineRangeKeepsTheLimitInForce) {
    Kit kit;
    uint32_t id = 0;
    ASSERT_EQ(kit.StartWithUserFile(&id), 0);
    EXPECT_EQ(Associate(id, "中", "candnum=5").size(), 5u);
    int rc;
    // 300 is rejected by the engine yet the call still returns 0: the earlier limit of 5 stays in
    // force, which shows that a per-call candnum persists in the session.
    EXPECT_EQ(Associate(id, "中", "candnum=300", &rc).size(), 5u);
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(
        kit.sys().Logged("[vra_hwr_associate][HwrAssociateEngine::SetConfig] Set associate "
                         "candnum failed(1)."));
    // 256 is accepted, so the engine's range reaches at least 256.
    EXPECT_EQ(Associate(id, "中", "candnum=256").size(), 256u);
}

TEST(AssociatePlugin, AdjustedWordsOutrankTheTrieAndOutliveTheSession) {
    Kit kit;
    const std::string user = kit.UserFile();
    uint32_t id = 0;
    ASSERT_EQ(kit.StartWithUserFile(&id), 0);
    EXPECT_EQ(vra_hwr_associate_words_adjust(id, nullptr, "中秋"), 0);
    EXPECT_EQ(vra_hwr_associate_words_adjust(id, nullptr, "中关村"), 0);
    Words got = Associate(id, "中");
    ASSERT_GE(got.size(), 3u);
    // The most recently adjusted word leads: 中关村 gives 关村, then 中秋 gives 秋, and only then comes
    // the trie's 国.
    EXPECT_EQ(Words(got.begin(), got.begin() + 3), (Words{"关村", "秋", "国"}));
    ASSERT_EQ(kit.Stop(id), 0);
    // The stop saved a full-sized user dictionary.
    EXPECT_EQ(Slurp(user).size(), kUserDictSize);

    // A new session of the set reads the learnt words back.
    ASSERT_EQ(kit.StartWithUserFile(&id), 0);
    got = Associate(id, "中", "recursive=no,candnum=3");
    EXPECT_EQ(got, (Words{"关村", "秋", "国"}));
    // Continuations of a two-character text also come from the learnt 中关村.
    EXPECT_EQ(Associate(id, "中关", "recursive=no", nullptr).front(), "村");
}

TEST(AssociatePlugin, AdjustmentChecksTheWord) {
    Kit kit;
    uint32_t id = 0;
    ASSERT_EQ(kit.StartWithUserFile(&id), 0);
    const struct {
        const char *word;
        int code;
    } cases[] = {
        {"ab", HWR_ERR_NOT_SUPPORTED},  // English comes first, before the length
        {"it's well-known", HWR_ERR_NOT_SUPPORTED},
        {"中", HWR_ERR_INVALID_ARG},
        {"中国", 0},
        {"一二三四五六七八九十一二三四五", 0},  // 15
        {"一二三四五六七八九十一二三四五六", HWR_ERR_TOO_LARGE},
        {"\xe4\xb8", HWR_ERR_INVALID_ARG},  // cut UTF-8
        {"", HWR_ERR_INVALID_ARG},
    };
    // Every case runs against the same session, so the accepted words (中国 and the 15-character
    // one) are learnt along the way; streaming c.word names the failing case.
    for (const auto &c : cases)
        EXPECT_EQ(vra_hwr_associate_words_adjust(id, nullptr, c.word), c.code) << c.word;
}

TEST(AssociatePlugin, CreatesTheUserFileFromTheDefault) {
    Kit kit;
    const std::string user = kit.UserFile();
    // The user file must be absent, so the equality below can only come from the start copying the
    // default byte for byte.
    ASSERT_FALSE(FileExists(user));
    uint32_t id = 0;
    ASSERT_EQ(kit.StartWithUserFile(&id), 0);
    EXPECT_EQ(Slurp(user), Slurp(kData + "/wa.user.dct"));
    EXPECT_TRUE(kit.sys().LogContains("Load User Dict not exists:" + user));
}

TEST(AssociatePlugin, DefaultUserFileLivesInTheAuthPath) {
    Kit kit;
    uint32_t id = 0;
    ASSERT_EQ(kit.Start("", &id), 0);
    // With no userdatapath, the session puts its user dictionary under the auth directory of the
    // system session.
    EXPECT_TRUE(kit.sys().LogContains("userDataPath is not exist，using default path"));
    EXPECT_EQ(Slurp(kit.Dir() + "/auth/wa.user.dct").size(), kUserDictSize);
}

TEST(AssociatePlugin, PrefixNamesTheFilesOfADictionarySet) {
    // A data path with the keyed dictionaries under the prefix keyed_ only.
    kit_test::TempDir data;
    // Only the keyed_ files are copied, so any file without the prefix that appears later was
    // created by the kit.
    for (const char *f : {"keyed_wa.system.dct", "keyed_wa.user.dct"})
        data.Write(f, Slurp(kData + "/" + f));
    Kit kit(data.Path());
    const std::string dir = kit.Dir();
    uint32_t keyed = 0;
    // The userdatapath names wa.user.dct, but the prefix is applied to the file name:
    // keyed_wa.user.dct is created and the plain name is not.
    ASSERT_EQ(kit.Start("resPrefix=keyed_,userdatapath=" + dir + "/wa.user.dct", &keyed), 0);
    EXPECT_TRUE(FileExists(dir + "/keyed_wa.user.dct"));
    EXPECT_FALSE(FileExists(dir + "/wa.user.dct"));
    // The plain set is not there: its system dictionary is missing.
    uint32_t plain = 0;
    EXPECT_EQ(kit.Start("userdatapath=" + dir + "/wa.user.dct", &plain), HWR_ERR_RESOURCE_MISSING);
    EXPECT_TRUE(kit.sys().LogContains("wa.user.dct missing"));
}

TEST(AssociatePlugin, KeyedDictionaryGivesThePlainCandidates) {
    Kit kit;
    uint32_t plain = 0, keyed = 0;
    ASSERT_EQ(kit.Start("userdatapath=" + kit.UserFile(), &plain), 0);
    // Both sessions name the same userdatapath; the prefix keeps their user files apart.
    ASSERT_EQ(kit.Start("resPrefix=keyed_,userdatapath=" + kit.UserFile(), &keyed), 0);
    for (const char *text : {"中", "今天", "我们", "中华人民", "的"}) {
        for (const char *config : {"recursive=no", "associatemodel=single,candnum=40"}) {
            SCOPED_TRACE(std::string(text) + " " + config);
            int a, b;
            // For each text in both modes, the keyed set must give the same candidates and the
            // same return code as the plain set.
            EXPECT_EQ(Associate(plain, text, config, &a), Associate(keyed, text, config, &b));
            EXPECT_EQ(a, b);
        }
    }
}

TEST(AssociatePlugin, SessionsOfOneSetShareTheEngine) {
    Kit kit;
    const std::string config = "userdatapath=" + kit.UserFile();
    uint32_t a = 0, b = 0;
    ASSERT_EQ(kit.Start(config, &a), 0);
    // Clearing the log here leaves only the second start's lines for the checks that follow.
    kit.sys().ClearLog();
    ASSERT_EQ(kit.Start(config, &b), 0);
    EXPECT_TRUE(kit.sys().LogContains("fetch engine handle = "));
    // No user dictionary init and no file load on the second start show that the engine of the
    // first start was reused.
    EXPECT_FALSE(kit.sys().LogContains("InitVraEngineHandle_i user_dict_file_name"));
    EXPECT_FALSE(kit.sys().LogContains("FileReader::Load"));
    // Each session learns into its own copy; the one that stops last writes the file last.
    ASSERT_EQ(vra_hwr_associate_words_adjust(a, nullptr, "中秋"), 0);
    EXPECT_EQ(Associate(a, "中", "candnum=1"), Words{"秋"});
    // b still ranks 国 first: a's adjustment reached only a's copy.
    EXPECT_EQ(Associate(b, "中", "candnum=1"), Words{"国"});
    ASSERT_EQ(kit.Stop(a), 0);
    ASSERT_EQ(kit.Stop(b), 0);
    // The engine exits once the last session of the set has stopped.
    EXPECT_TRUE(kit.sys().LogContains("engine exit, handle = "));
}

TEST(AssociatePlugin, StopWritesTheUserFileEvenWithoutAdjustment) {
    Kit kit;
    const std::string user = kit.UserFile();
    uint32_t id = 0;
    ASSERT_EQ(kit.StartWithUserFile(&id), 0);
    { std::ofstream(user, std::ios::trunc) << "x"; }
    ASSERT_EQ(kit.Stop(id), 0);
    EXPECT_EQ(Slurp(user), Slurp(kData + "/wa.user.dct"));
}

TEST(AssociatePlugin, FullDiskLeavesThePreviousUserFileWhole) {
    Kit kit;
    const std::string user = kit.UserFile();
    uint32_t id = 0;
    ASSERT_EQ(kit.StartWithUserFile(&id), 0);
    ASSERT_EQ(vra_hwr_associate_words_adjust(id, nullptr, "中秋"), 0);
    ASSERT_EQ(kit.Stop(id), 0);
    // Holds the file as saved with 中秋 only, the state a failed save must leave intact.
    const std::string before = Slurp(user);
    ASSERT_EQ(kit.StartWithUserFile(&id), 0);
    ASSERT_EQ(vra_hwr_associate_words_adjust(id, nullptr, "中关村"), 0);

    // A file-size limit stands in for a full disk: writes past it fail with EFBIG.
    kit.sys().ClearLog();
    struct rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    const sighandler_t oldHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // 256 KiB is below kUserDictSize (about 1 MiB), so the save cannot finish; SIGXFSZ is ignored
    // above so the write fails with EFBIG instead of killing the test process.
    small.rlim_cur = 256 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const int rc = kit.Stop(id);
    // The limit and the handler are restored right after the stop, before any check, so a failed
    // expectation cannot leave them in force.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(rc, 0);  // saving never fails the stop
    EXPECT_EQ(Slurp(user), before);
    for (const std::string &f : FilesIn(kit.Dir()))
        EXPECT_EQ(f.find("wa.user.dct."), std::string::npos) << f;
    EXPECT_TRUE(kit.sys().LogContains("fwrite() error! Writing user dictionary to file failed."));
}

TEST(AssociatePlugin, RefusesBrokenDictionaries) {
    const std::string system = Slurp(kData + "/wa.system.dct");
    const std::string userDefault = Slurp(kData + "/wa.user.dct");
    std::string badChecksum = system, badFormat = system, badRecord = system;
    // Flips one bit of the 32-bit value at byte 168, which the badRecord setup below reads and
    // rewrites as the stored checksum.
    badChecksum[168] ^= 1;
    badFormat[0] = 2;
    // Record 0 claims to run past the data; the checksum is made to match again.
    auto put32 = [](std::string &b, size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); };
    // The checksum is treated as a byte sum: the old bytes of the field at 176 are subtracted and
    // the new ones added, with unsigned wrap-around; on a little-endian host 0x7fffffff is ff ff
    // ff 7f, so 892 is added.
    uint32_t sum;
    std::memcpy(&sum, &badRecord[168], 4);
    for (int i = 0; i < 4; ++i)
        sum -= static_cast<uint8_t>(badRecord[176 + i]);
    put32(badRecord, 176, 0x7fffffff);
    for (int i = 0; i < 4; ++i)
        sum += static_cast<uint8_t>(badRecord[176 + i]);
    put32(badRecord, 168, sum);
    struct Case {
        const char *name;
        std::string system;
        const char *user;  // the user's own file, or null to have it made from the default
        int code;
        const char *line;
    };
    const std::vector<Case> cases = {
        {"bad checksum", badChecksum, nullptr, HWR_ERR_ENGINE, "Get Engine buffer size failed(6)."},
        {"wrong format number", badFormat, nullptr, HWR_ERR_ENGINE,
         "Get Engine buffer size failed(6)."},
        {"truncated", system.substr(0, system.size() / 2), nullptr, HWR_ERR_ENGINE,
         "Get Engine buffer size failed(6)."},
        {"record past the data", badRecord, nullptr, HWR_ERR_ENGINE, "Engine Init Failed(6)"},
        {"user dictionary of the wrong size", system, "not a ring", HWR_ERR_ENGINE,
         "Session Init Failed(10)."},
        {"empty user dictionary", system, "", HWR_ERR_RESOURCE_MISSING, "wa.user.dct missing"},
    };
    // Each case gets a fresh data directory holding its own system dictionary plus the shipped
    // default user dictionary.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        kit_test::TempDir data;
        data.Write("wa.system.dct", c.system);
        data.Write("wa.user.dct", userDefault);
        Kit kit(data.Path());
        const std::string user = kit.UserFile();
        // With no user text, the start has to create the user file from the default; an empty text
        // gives an empty user file, which the start reports as missing.
        if (c.user)
            std::ofstream(user, std::ios::binary) << c.user;
        uint32_t id = 0;
        EXPECT_EQ(kit.StartWithUserFile(&id), c.code);
        EXPECT_TRUE(kit.sys().LogContains(c.line));
        // Whatever the cause, a refused start also logs the generic session failure.
        EXPECT_TRUE(kit.sys().LogContains("StartSession failed."));
    }
}

TEST(AssociatePlugin, OffersOnlyAssociation) {
    Kit kit;
    uint32_t id = 0;
    ASSERT_EQ(kit.StartWithUserFile(&id), 0);
    const std::vector<int16_t> strokes = kit_test::Polyline({{10, 10}});
    HwrRecogResult recog{};
    // An association session answers recognition, pinyin and confirmation with
    // HWR_ERR_NOT_SUPPORTED rather than an engine error.
    EXPECT_EQ(vra_hwr_recog(id, strokes.data(), 12, nullptr, &recog), HWR_ERR_NOT_SUPPORTED);
    HwrPinyinResult pinyin{};
    EXPECT_EQ(vra_hwr_pinyin(id, nullptr, "中", &pinyin), HWR_ERR_NOT_SUPPORTED);
    HwrConfirmItem confirm{const_cast<char *>("中国")};
    EXPECT_EQ(vra_hwr_confirm(id, &confirm), HWR_ERR_NOT_SUPPORTED);
}

TEST(AssociatePlugin, SessionsRunInParallel) {
    Kit kit;
    const std::string config = "userdatapath=" + kit.UserFile();
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            uint32_t id = 0;
            // Calls the C API directly because Kit::Start appends to open_ without a lock, so
            // calling it from four threads would race.
            if (vra_hwr_session_start(("capkey=hwr.local.associateword," + config).c_str(), &id) !=
                0) {
                ++failures;
                return;
            }
            const char *texts[] = {"中", "今天", "我们", "大学"};
            for (int i = 0; i < 40; ++i) {
                HwrAssociateResult r{};
                // (i + t) % 4 staggers the threads: at i = 0, thread 1 asks for 今天 while thread 0
                // asks for 中.
                if (vra_hwr_associate_words(id, nullptr, texts[(i + t) % 4], &r) != 0)
                    ++failures;
                vra_hwr_free_associate_words_result(&r);
            }
            // Odd threads learn 中秋 and even ones 大学生, so the four concurrent saves differ in
            // content.
            if (vra_hwr_associate_words_adjust(id, nullptr, t % 2 ? "中秋" : "大学生") != 0)
                ++failures;
            if (vra_hwr_session_stop(id) != 0)
                ++failures;
        });
    }
    for (std::thread &th : threads)
        th.join();
    EXPECT_EQ(failures.load(), 0);
    // Whichever of the four stops saved last, the user file must be whole.
    EXPECT_EQ(Slurp(kit.UserFile()).size(), kUserDictSize);
}

}  // namespace
