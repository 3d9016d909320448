// Sessions, request checks, result copies and the failure lines of the front end.
#include <gtest/gtest.h>

#include <cstring>

#include "KitFixture.h"

// Declared with C linkage; PublicHeader.CompilesAsC expects it to return 1.
extern "C" int kit_c_header_check(void);

namespace kit_test {
namespace {

// Plain KitTest, so each test's sessions are stopped and the kit is released on teardown.
class Sessions : public KitTest {};

TEST(PublicHeader, CompilesAsC) {
    EXPECT_EQ(kit_c_header_check(), 1);
}

// The system library is up but the kit is not: every request that needs the kit returns 300,
// including release, which also logs its failure. Freeing a record still succeeds.
TEST(KitState, CallsBeforeInitialisation) {
    SysSession sys;
    uint32_t id = 0;
    std::vector<int16_t> w = ShortWriting();
    HwrRecogResult r{};
    HwrPinyinResult p{};
    HwrAssociateResult a{};
    HwrPenScriptResult ps{};
    HwrConfirmItem item{"x"};
    EXPECT_EQ(vra_hwr_session_start("capkey=hwr.local.letter", &id), 300);
    EXPECT_EQ(vra_hwr_recog(0, w.data(), 12, nullptr, &r), 300);
    EXPECT_EQ(vra_hwr_pinyin(0, nullptr, "x", &p), 300);
    EXPECT_EQ(vra_hwr_associate_words(0, nullptr, "x", &a), 300);
    EXPECT_EQ(vra_hwr_associate_words_adjust(0, nullptr, "x"), 300);
    EXPECT_EQ(vra_hwr_pen_script(0, nullptr, 1, 1, &ps), 300);
    EXPECT_EQ(vra_hwr_confirm(0, &item), 300);
    EXPECT_EQ(vra_hwr_session_stop(0), 300);
    EXPECT_EQ(vra_hwr_release(), 300);
    EXPECT_EQ(vra_hwr_free_recog_result(&r), 0) << "free functions work in any state";
    EXPECT_TRUE(sys.Logged("[VRA_HWR][HwrSdk::Release] FAILED(300:kit not initialised)"));
}

TEST(KitState, InitNeedsTheSystemLibraryAndHappensOnce) {
    // With no system session, init returns 100 before the configuration is even looked at.
    EXPECT_EQ(vra_hwr_init(nullptr), 100);
    SysSession sys;
    // With the system session up, a bad value and a key with no value both give 3. The first good
    // init gives 0 and any later one 301. Init and release also log the module in and out of the
    // system library.
    EXPECT_EQ(vra_hwr_init("fileflag=other"), 3);
    EXPECT_EQ(vra_hwr_init("datapath"), 3);
    EXPECT_EQ(vra_hwr_init(nullptr), 0);
    EXPECT_EQ(vra_hwr_init(nullptr), 301);
    EXPECT_TRUE(sys.Logged("[VRA_HWR][HwrSdk::Init] FAILED(301:kit already initialised)"));
    EXPECT_TRUE(sys.Logged("[VRA_HWR][vra_hwr_init]Enter"));
    EXPECT_TRUE(sys.Logged("[VRA_HWR][vra_hwr_init]Leave"));
    EXPECT_TRUE(sys.LogContains("[vra_sys][VRA_SDKLogIn] module 2 logged in"));
    EXPECT_EQ(vra_hwr_release(), 0);
    EXPECT_TRUE(sys.LogContains("[vra_sys][VRA_SDKLogOut] module 2 logged out"));
}

// A missing capkey gives 4 before any other key is judged. candnum 11, a value in the wrong case,
// splitmode=single on a letter session and a key with no value each give 3.
TEST_F(Sessions, SessionConfigurationIsChecked) {
    ASSERT_EQ(InitKit(), 0);
    struct Case {
        const char *config;
        int code;
    } cases[] = {
        {"candnum=5,realtime=yes", 4},
        {"capkey=hwr.local.letter,candnum=11", 3},
        {"capkey=hwr.local.letter,realtime=Yes", 3},
        {"capkey=hwr.local.letter,splitmode=single", 3},  // only recognition takes single
        {"capkey=hwr.local.letter,candnum", 3},
        {"capkey=hwr.local.letter,realtime=yes,candnum=1", 0},
    };
    // Start records any session that opens, so teardown stops it.
    for (const Case &c : cases) {
        uint32_t id = 0;
        EXPECT_EQ(Start(c.config, id), c.code) << c.config;
    }
    uint32_t id = 0;
    // A null configuration or a null id pointer gives 1.
    EXPECT_EQ(vra_hwr_session_start(nullptr, &id), 1);
    EXPECT_EQ(vra_hwr_session_start("capkey=hwr.local.letter", nullptr), 1);
    EXPECT_TRUE(Sys().Logged(
        "[VRA_HWR][HwrSdk::StartSession] FAILED(4:capkey missing in the session configuration)"));
}

// Ids are the lowest free slot. After 0 and 1 are taken, stopping 0 frees it for the next start,
// and a second stop of 0 gives 16.
TEST_F(Sessions, IdsAreLowestFreeSlots) {
    ASSERT_EQ(InitKit(), 0);
    EXPECT_EQ(StartOk("capkey=hwr.local.letter"), 0u);
    EXPECT_EQ(StartOk("capkey=hwr.local.letter"), 1u);
    EXPECT_EQ(vra_hwr_session_stop(0), 0);
    EXPECT_EQ(vra_hwr_session_stop(0), 16);
    // Removes the id stopped by hand so the fixture's list matches the sessions that are open.
    open_.erase(open_.begin());
    EXPECT_EQ(StartOk("capkey=hwr.local.letter"), 0u);
}

// Once the only session is stopped, every session request gives 16 for its old id, for ids never
// started, for 255, for 256 and for the largest uint32.
TEST_F(Sessions, StaleAndForgedIdsGiveCodes) {
    ASSERT_EQ(InitKit(), 0);
    uint32_t id = StartOk("capkey=hwr.local.associateword");
    ASSERT_EQ(vra_hwr_session_stop(id), 0);
    // The stopped id is dropped so teardown does not stop it again.
    open_.clear();
    std::vector<int16_t> w = ShortWriting();
    for (uint32_t bad : {id, 7u, 255u, 256u, 0xFFFFFFFFu}) {
        HwrRecogResult r{};
        HwrAssociateResult a{};
        HwrConfirmItem item{"x"};
        EXPECT_EQ(vra_hwr_recog(bad, w.data(), 12, nullptr, &r), 16) << bad;
        EXPECT_EQ(vra_hwr_associate_words(bad, nullptr, "x", &a), 16) << bad;
        EXPECT_EQ(vra_hwr_associate_words_adjust(bad, nullptr, "x"), 16) << bad;
        EXPECT_EQ(vra_hwr_confirm(bad, &item), 16) << bad;
        EXPECT_EQ(vra_hwr_session_stop(bad), 16) << bad;
    }
}

// The system configuration caps sessions at 3, so a fourth cloud start gives 17 and the common
// layer logs both counts. With one local session open the cap becomes 5: one local and four cloud
// sessions start, and the sixth start is refused.
TEST_F(Sessions, LimitFromSystemLibraryAndLocalKeysRaiseItToFive) {
    ASSERT_EQ(InitKit("datapath=/d", "maxsessions=3,serviceurl=http://127.0.0.1:9"), 0);
    for (int i = 0; i < 3; ++i)
        StartOk("capkey=hwr.cloud.letter");
    uint32_t id = 0;
    EXPECT_EQ(Start("capkey=hwr.cloud.letter", id), 17);
    EXPECT_TRUE(
        Sys().Logged("[qvcommon][SdkInterface::StartSession] Too Many Session    [SessionCount : "
                     "3],[MaxSessionCount : 3]"));
    // Frees all three slots before the local session is opened.
    StopAll();
    StartOk("capkey=hwr.local.letter");
    for (int i = 0; i < 4; ++i)
        StartOk("capkey=hwr.cloud.letter");
    EXPECT_EQ(Start("capkey=hwr.cloud.letter", id), 17);
}

// Release is refused with 18 while a session is open. The plug-in stays loaded and the session
// still recognises; release succeeds once all sessions are stopped.
TEST_F(Sessions, ReleaseRefusedWhileSessionsAreOpen) {
    ASSERT_EQ(InitKit(), 0);
    uint32_t id = StartOk("capkey=hwr.local.letter");
    EXPECT_EQ(vra_hwr_release(), 18);
    EXPECT_TRUE(IsLoaded(PluginDir("wellformed") + "/libvra_hwr_local_recog.so"));
    EXPECT_EQ(RecogTexts(id, ShortWriting()).size(), 4u) << "still working";
    StopAll();
    EXPECT_EQ(vra_hwr_release(), 0);
}

// Each writing goes to a normal session and to a real-time one. The real-time session takes pieces
// that do not end in (-1, -1) or that hold only pen-ups. Both refuse a -1 paired with anything but
// a marker, such as (5, -1) or (-1, 3), and writing that reaches (-1, -1) or its end straight
// after a point.
TEST_F(Sessions, StrokeValidation) {
    ASSERT_EQ(InitKit(), 0);
    uint32_t plain = StartOk("capkey=hwr.local.letter");
    uint32_t live = StartOk("capkey=hwr.local.letter,realtime=yes");
    struct Case {
        std::vector<int16_t> strokes;
        int plainCode, liveCode;
        const char *plainLine;
    } cases[] = {
        {ShortWriting(), 0, 0, nullptr},
        {Strokes({{-1, 0}, {-1, -1}}), 1, 0,
         "[VRA_HWR][HwrToolFunc::IsStrokesValid] Count in bytes = 8, Invalid. "},
        {Strokes({{1, 1}, {10, 10}, {-1, 0}}), 1, 0,
         "[VRA_HWR][HwrToolFunc::IsStrokesValid] Invalid tail[(10,10)(-1,0)], not (-1,0)(-1,-1)."},
        {Strokes({{5, -1}, {-1, 0}, {-1, -1}}), 1, 1,
         "[VRA_HWR][HwrToolFunc::IsStrokesValid] Invalid point(5,-1)."},
        {Strokes({{-1, 3}, {-1, 0}, {-1, -1}}), 1, 1,
         "[VRA_HWR][HwrToolFunc::IsStrokesValid] Invalid point(-1,3)."},
        // Pen-ups alone: nothing written. A real-time piece may be pen-ups only (the plug-in
        // judges the whole writing).
        {Strokes({{-1, 0}, {-1, 0}, {-1, -1}}), 1, 0,
         "[VRA_HWR][HwrToolFunc::IsStrokesValid] No point in the writing, only pen-ups."},
        {Strokes({{1, 1}, {-1, 0}, {2, 2}, {-1, 0}, {-1, -1}}), 0, 0, nullptr},
        {Strokes({{1, 1}, {2, 2}, {-1, -1}}), 1, 1, nullptr},
        {Strokes({{1, 1}, {2, 2}}), 1, 1, nullptr},
    };
    for (const Case &c : cases) {
        Sys().ClearLog();
        auto plainTexts = RecogTexts(plain, c.strokes);
        // Only code 1 counts as a refusal here; any other outcome, success included, counts as 0.
        EXPECT_EQ(plainTexts[0] == "code:1" ? 1 : 0, c.plainCode) << plainTexts[0];
        if (c.plainLine) {
            EXPECT_TRUE(Sys().Logged(c.plainLine)) << c.plainLine;
        }
        auto liveTexts = RecogTexts(live, c.strokes);
        EXPECT_EQ(liveTexts[0] == "code:1" ? 1 : 0, c.liveCode) << liveTexts[0];
    }
    // Lengths that are no multiple of 4 and real-time pieces of one point.
    HwrRecogResult r{};
    std::vector<int16_t> w = ShortWriting();
    // One extra int16 makes 14 bytes, which is not a whole number of four-byte points. 4 bytes is
    // a single point, which the real-time check also refuses.
    w.push_back(0);
    EXPECT_EQ(vra_hwr_recog(plain, w.data(), 14, nullptr, &r), 1);
    EXPECT_EQ(vra_hwr_recog(live, w.data(), 14, nullptr, &r), 1);
    EXPECT_EQ(vra_hwr_recog(live, w.data(), 4, nullptr, &r), 1);
    EXPECT_TRUE(Sys().Logged("[VRA_HWR][HwrToolFunc::IsStrokesValid_RealTime] Point num <= 1."));
    // Ends with (-1, -1) straight after a point; the real-time session refuses it and logs that
    // tail.
    std::vector<int16_t> badTail = Strokes({{1, 1}, {2, 2}, {-1, -1}});
    EXPECT_EQ(vra_hwr_recog(live, badTail.data(), 12, nullptr, &r), 1);
    EXPECT_TRUE(Sys().Logged(
        "[VRA_HWR][HwrToolFunc::IsStrokesValid_RealTime] Invalid tail[(2,2)(-1,-1)]."));
    // The call's realtime does not change the session's.
    std::vector<int16_t> piece = Strokes({{10, 10}, {-1, 0}});
    // The piece ends in a pen-up: the real-time session still accepts it and the plain one still
    // refuses it.
    EXPECT_EQ(RecogTexts(live, piece, "realtime=no").size(), 4u);
    EXPECT_EQ(RecogTexts(plain, piece, "realtime=yes")[0], "code:1");
}

// A null stroke pointer gives 1 before the record is touched. A size over the limit gives 20 after
// the record is emptied, without the all-zero data ever being judged as strokes. A candnum of 0 or
// with no value gives 3, an unknown id gives 16 even with a call key recognition accepts, and a
// null record gives 1.
TEST_F(Sessions, RecogChecksComeInOrder) {
    ASSERT_EQ(InitKit(), 0);
    uint32_t id = StartOk("capkey=hwr.local.letter");
    std::vector<int16_t> big(65540 / 2, 0);
    // Non-null garbage, so the checks show when the record is reset.
    HwrRecogResult r{reinterpret_cast<HwrRecogResultItem *>(8), 5};
    EXPECT_EQ(vra_hwr_recog(id, nullptr, 12, nullptr, &r), 1);
    EXPECT_EQ(r.count, 5u) << "a null pointer fails before the record is emptied";
    EXPECT_EQ(vra_hwr_recog(id, big.data(), 65540, nullptr, &r), 20);
    EXPECT_EQ(r.items, nullptr);
    EXPECT_EQ(r.count, 0u);
    std::vector<int16_t> w = ShortWriting();
    EXPECT_EQ(vra_hwr_recog(id, w.data(), 12, "candnum=0", &r), 3);
    EXPECT_EQ(vra_hwr_recog(id, w.data(), 12, "candnum", &r), 3);
    EXPECT_EQ(vra_hwr_recog(99, w.data(), 12, "splitmode=single", &r), 16);
    EXPECT_EQ(vra_hwr_recog(id, nullptr, 12, nullptr, nullptr), 1);
    EXPECT_TRUE(Sys().Logged("[VRA_HWR][HwrSdk::Recog] FAILED(20:data too large)"));
}

// The test plug-in echoes the effective configuration in its first text: session keys plus
// defaults, keys lower-cased and in sorted order. Call keys override or add for that one call
// only, and the next call sees the session's values again.
TEST_F(Sessions, CallConfigurationOverridesForOneCall) {
    ASSERT_EQ(InitKit(), 0);
    uint32_t id = StartOk("capkey=hwr.local.letter,appkey=mine");
    const std::string defaults =
        "cfg:appkey=mine,candnum=10,capkey=hwr.local.letter,dispcode=nochange,fullhalf=half,"
        "openslant=no,realtime=no,splitmode=line,wordmode=mixed";
    EXPECT_EQ(RecogTexts(id, ShortWriting())[0], defaults);
    EXPECT_EQ(RecogTexts(id, ShortWriting(), "candnum=3,Domain=x")[0],
              "cfg:appkey=mine,candnum=3,capkey=hwr.local.letter,dispcode=nochange,domain=x,"
              "fullhalf=half,openslant=no,realtime=no,splitmode=line,wordmode=mixed");
    EXPECT_EQ(RecogTexts(id, ShortWriting())[0], defaults);
    EXPECT_TRUE(Sys().Logged("[VRA_HWR][HwrSdk::Recog] SUCCESS"));
    EXPECT_TRUE(Sys().Logged("[VRA_HWR][vra_hwr_recog]Enter"));
    EXPECT_TRUE(Sys().Logged("[vra_hwr_test][VraHwrRecog]Leave"));
}

// Results are copied out of the plug-in, so they stay readable after stop and release. A null text
// comes back as "", an item with no values as null and 0, and an empty result as null items. Free
// resets a record to null and 0, and freeing a null record gives 1.
TEST_F(Sessions, ResultsAreDeepCopiesThatOutliveTheKit) {
    ASSERT_EQ(InitKit(), 0);
    uint32_t id = StartOk("capkey=hwr.local.letter");
    std::vector<int16_t> w = ShortWriting();
    HwrRecogResult normal{}, odd{}, empty{};
    ASSERT_EQ(vra_hwr_recog(id, w.data(), 12, nullptr, &normal), 0);
    // tp_ keys steer the test plug-in: tp_recog=nulltexts returns null texts, and tp_recog=empty
    // returns no candidate.
    ASSERT_EQ(vra_hwr_recog(id, w.data(), 12, "tp_recog=nulltexts", &odd), 0);
    ASSERT_EQ(vra_hwr_recog(id, w.data(), 12, "tp_recog=empty", &empty), 0);
    StopAll();
    ASSERT_EQ(vra_hwr_release(), 0);
    // The plug-in is unloaded; the copies are the caller's.
    ASSERT_EQ(normal.count, 4u);
    EXPECT_STREQ(normal.items[1].text, "bytes:12");
    ASSERT_EQ(normal.items[1].value_count, 1u);
    EXPECT_EQ(normal.items[1].values[0], 10);
    EXPECT_EQ(normal.items[0].values, nullptr);
    EXPECT_EQ(normal.items[0].value_count, 0u);
    ASSERT_EQ(odd.count, 2u);
    EXPECT_STREQ(odd.items[0].text, "") << "a null text becomes the empty string";
    EXPECT_STREQ(odd.items[1].text, "");
    ASSERT_EQ(odd.items[0].value_count, 3u);
    EXPECT_EQ(odd.items[0].values[2], 65535);
    EXPECT_EQ(empty.count, 0u);
    EXPECT_EQ(empty.items, nullptr);
    for (HwrRecogResult *r : {&normal, &odd, &empty}) {
        EXPECT_EQ(vra_hwr_free_recog_result(r), 0);
        EXPECT_EQ(r->items, nullptr);
        EXPECT_EQ(r->count, 0u);
        EXPECT_EQ(vra_hwr_free_recog_result(r), 0) << "freeing twice is harmless";
    }
    EXPECT_EQ(vra_hwr_free_recog_result(nullptr), 1);
    EXPECT_EQ(vra_hwr_free_pinyin_result(nullptr), 1);
    EXPECT_EQ(vra_hwr_free_associate_words_result(nullptr), 1);
    EXPECT_EQ(vra_hwr_free_pen_script_result(nullptr), 1);
}

// When the plug-in fails, the front end returns 304 and never calls the plug-in's free, because
// there is nothing to copy.
TEST_F(Sessions, FailingPluginRecognitionLeavesTheRecordEmpty) {
    ASSERT_EQ(InitKit(), 0);
    uint32_t id = StartOk("capkey=hwr.local.letter");
    EXPECT_EQ(RecogTexts(id, ShortWriting(), "tp_recog=fail")[0], "code:304");
    EXPECT_TRUE(Sys().Logged(
        "[VRA_HWR][HwrSdk::Recog] FAILED(304:engine call failed or found no candidate)"));
    EXPECT_FALSE(Sys().Logged("[vra_hwr_test][VraHwrFreeRecogResult]Enter"))
        << "no plug-in free after a failure";
}

// Association echoes the word with "-next" and then the effective configuration, which shows its
// defaults. associatemodel=both and an empty word are refused, while unknown keys pass an
// adjustment. An adjustment refused by the plug-in returns 304 with no FAILED line.
TEST_F(Sessions, AssociationPinyinPenScriptAndConfirm) {
    ASSERT_EQ(InitKit(), 0);
    uint32_t id = StartOk("capkey=hwr.local.associateword");
    HwrAssociateResult a{};
    ASSERT_EQ(vra_hwr_associate_words(id, nullptr, "今天", &a), 0);
    ASSERT_EQ(a.count, 2u);
    EXPECT_STREQ(a.items[0], "今天-next");
    EXPECT_STREQ(a.items[1],
                 "associatemodel=multi,candnum=16,capkey=hwr.local.associateword,dispcode=nochange,"
                 "fullhalf=half,openslant=no,realtime=no,recursive=yes,splitmode=line,"
                 "wordmode=mixed");
    EXPECT_EQ(vra_hwr_free_associate_words_result(&a), 0);
    EXPECT_EQ(a.items, nullptr);
    ASSERT_EQ(vra_hwr_associate_words(id, "tp_assoc=nulltexts", "x", &a), 0);
    EXPECT_STREQ(a.items[0], "");
    EXPECT_STREQ(a.items[1], "second");
    vra_hwr_free_associate_words_result(&a);
    EXPECT_EQ(vra_hwr_associate_words(id, "associatemodel=both", "x", &a), 3);
    EXPECT_EQ(vra_hwr_associate_words(id, nullptr, "", &a), 1);
    EXPECT_EQ(vra_hwr_associate_words_adjust(id, "anything=goes", "ok"), 0);
    Sys().ClearLog();
    EXPECT_EQ(vra_hwr_associate_words_adjust(id, nullptr, "refuse"), 304);
    EXPECT_FALSE(Sys().LogContains("FAILED")) << "plug-in codes of adjustments pass without a line";

    HwrPinyinResult p{};
    // Pinyin's second text shows the default pinyinmodel; pinyinmodel=tone is refused with 3.
    ASSERT_EQ(vra_hwr_pinyin(id, nullptr, "中", &p), 0);
    ASSERT_EQ(p.count, 2u);
    EXPECT_STREQ(p.items[0], "py:中");
    EXPECT_NE(std::string(p.items[1]).find("pinyinmodel=withtone"), std::string::npos);
    vra_hwr_free_pinyin_result(&p);
    EXPECT_EQ(vra_hwr_pinyin(id, "pinyinmodel=tone", "中", &p), 3);

    HwrPenScriptResult ps{};
    // Point (-1, 0) is accepted, while (-1, 3) and (5, -1) give 1. The one item holds dim1 * dim2
    // = 6 values, so data[5] is the last of them.
    ASSERT_EQ(vra_hwr_pen_script(id, nullptr, -1, 0, &ps), 0);
    ASSERT_EQ(ps.count, 1u);
    EXPECT_EQ(ps.items[0].dim1 * ps.items[0].dim2, 6);
    EXPECT_EQ(ps.items[0].data[5], 50);
    EXPECT_EQ(ps.items[0].value1, -1);
    vra_hwr_free_pen_script_result(&ps);
    EXPECT_EQ(ps.items, nullptr);
    EXPECT_EQ(vra_hwr_pen_script(id, nullptr, -1, 3, &ps), 1);
    EXPECT_EQ(vra_hwr_pen_script(id, nullptr, 5, -1, &ps), 1);

    uint32_t letter = StartOk("capkey=hwr.local.letter");
    // Confirming gives 302 before any recognition on the session. After one, 2047 bytes pass, 2048
    // give 20, and both an empty text and a null item give 1.
    std::string longText(2047, 'a');
    HwrConfirmItem item{longText.c_str()};
    EXPECT_EQ(vra_hwr_confirm(letter, &item), 302) << "nothing recognised yet";
    RecogTexts(letter, ShortWriting());
    EXPECT_EQ(vra_hwr_confirm(letter, &item), 0);
    longText.push_back('a');
    item.text = longText.c_str();
    EXPECT_EQ(vra_hwr_confirm(letter, &item), 20);
    item.text = "";
    EXPECT_EQ(vra_hwr_confirm(letter, &item), 1);
    EXPECT_EQ(vra_hwr_confirm(letter, nullptr), 1);
}

// Stop passes on the plug-in's -1 yet still frees the id: a second stop gives 16 and the next
// start reuses it.
TEST_F(Sessions, FailedPluginStopStillFreesTheId) {
    ASSERT_EQ(InitKit(), 0);
    uint32_t id = StartOk("capkey=hwr.local.letter,tp_stop=fail");
    EXPECT_EQ(vra_hwr_session_stop(id), -1);
    // The id is already free, so teardown must not stop it again.
    open_.clear();
    EXPECT_TRUE(Sys().LogContains("[VRA_HWR][HwrSdk::StopSession] FAILED(-1:"));
    EXPECT_EQ(vra_hwr_session_stop(id), 16);
    EXPECT_EQ(StartOk("capkey=hwr.local.letter"), id);
    StopAll();
    EXPECT_EQ(vra_hwr_release(), 0) << "the plug-in drops its leftover engine at release";
}

// A plug-in start failure returns 306 and leaves no half-open session, so slot 0 goes to the next
// start.
TEST_F(Sessions, FailedPluginStartLeavesNoSession) {
    ASSERT_EQ(InitKit(), 0);
    uint32_t id = 0;
    EXPECT_EQ(Start("capkey=hwr.local.letter,tp_start=fail", id), 306);
    EXPECT_EQ(StartOk("capkey=hwr.local.letter"), 0u) << "slot 0 stayed free";
}

}  // namespace
}  // namespace kit_test
