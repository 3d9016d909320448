// The front end's own log lines of every request, line for line. Which requests write an
// Enter/Leave trace of their own, and which log their outcome, is fixed by contract and irregular;
// these tables hold it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "KitFixture.h"

namespace kit_test {
namespace {

// The lines of the front end (tag VRA_HWR) and of the plug-in's frame (the test plug-in's tag)
// written since the log was last cleared.
std::vector<std::string> RequestLog(const SysSession &sys) {
    // rfind at position 0 is a prefix test, so only lines that begin with one of the two tags are
    // kept.
    std::vector<std::string> lines;
    for (const std::string &line : sys.LogLines())
        if (line.rfind("[VRA_HWR]", 0) == 0 || line.rfind("[vra_hwr_test]", 0) == 0)
            lines.push_back(line);
    return lines;
}

// One table row: the request, the code it must return and the exact filtered log lines it must
// leave, in order.
struct RequestCase {
    const char *what;
    // Makes the request on session `id`; the returned code is checked against `code`.
    std::function<int(uint32_t id)> request;
    int code;
    std::vector<std::string> lines;
};

// Check clears the log first, so each case sees only the lines of its own request, including any
// free done inside the lambda.
class RequestLines : public KitTest {
  protected:
    void Check(const RequestCase &c, uint32_t id) {
        Sys().ClearLog();
        EXPECT_EQ(c.request(id), c.code) << c.what;
        EXPECT_EQ(RequestLog(Sys()), c.lines) << c.what;
    }
};

// One short writing shared by the cases; every recognition passes 12 bytes of it.
const std::vector<int16_t> kWriting = ShortWriting();

// A result record that goes to its free function when the case's request is done, as an
// application's would.
template <class Record, int (*Free)(Record *)>
struct Owned {
    // Value-initialised, so the free function is given an empty record when the request fills
    // nothing.
    Record record{};
    // Freeing inside the case's lambda puts the free function's lines into that case's log. That
    // is why the successful tables end with a vra_hwr_free_..._result trace.
    ~Owned() { Free(&record); }
};
using OwnedRecog = Owned<HwrRecogResult, vra_hwr_free_recog_result>;
using OwnedPinyin = Owned<HwrPinyinResult, vra_hwr_free_pinyin_result>;
using OwnedWords = Owned<HwrAssociateResult, vra_hwr_free_associate_words_result>;
using OwnedPenScript = Owned<HwrPenScriptResult, vra_hwr_free_pen_script_result>;

// An adjustment writes the same lines whether the plug-in takes it or refuses it.
const std::vector<std::string> kAdjustLines = {"[VRA_HWR][vra_hwr_associate_words_adjust]Enter",
                                               "[VRA_HWR][HwrSession::WordsAdjust]Enter",
                                               "[vra_hwr_test][VraHwrAssociateAdjustWords]Enter",
                                               "[vra_hwr_test][VraHwrAssociateAdjustWords]Leave",
                                               "[VRA_HWR][HwrSession::WordsAdjust]Leave",
                                               "[VRA_HWR][vra_hwr_associate_words_adjust]Leave"};

// Recognition whose record is freed before returning, so the free's lines follow the recog lines
// even when recog fails.
int Recog(uint32_t id, const int16_t *strokes, uint32_t bytes) {
    OwnedRecog r;
    return vra_hwr_recog(id, strokes, bytes, nullptr, &r.record);
}

// A request passes through the exported function and HwrSession into the plug-in, then copies the
// plug-in's result and calls the plug-in's free before leaving. recog, pinyin and pen script add
// an HwrSdk trace; associate, adjust and confirm do not. Only recog and its free write a SUCCESS
// line.
TEST_F(RequestLines, EveryRequestOnASessionWritesItsLinesInOrder) {
    ASSERT_EQ(InitKit(), 0);
    // All the cases run on this one session in table order, so an earlier case can shape a later
    // one.
    const uint32_t id = StartOk("capkey=hwr.local.associateword");
    const RequestCase cases[] = {
        {"recog",
         [](uint32_t s) { return Recog(s, kWriting.data(), 12); },
         0,
         {"[VRA_HWR][vra_hwr_recog]Enter", "[VRA_HWR][HwrSdk::Recog]Enter",
          "[VRA_HWR][HwrSession::Recog]Enter", "[vra_hwr_test][VraHwrRecog]Enter",
          "[vra_hwr_test][VraHwrRecog]Leave", "[VRA_HWR][HwrSession::CopyHwrRecogResult]Enter",
          "[VRA_HWR][HwrSession::CopyHwrRecogResult]Leave",
          "[vra_hwr_test][VraHwrFreeRecogResult]Enter",
          "[vra_hwr_test][VraHwrFreeRecogResult]Leave", "[VRA_HWR][HwrSession::Recog]Leave",
          "[VRA_HWR][HwrSdk::Recog] SUCCESS", "[VRA_HWR][HwrSdk::Recog]Leave",
          "[VRA_HWR][vra_hwr_recog]Leave", "[VRA_HWR][vra_hwr_free_recog_result]Enter",
          "[VRA_HWR][HwrSdk::FreeRecogResult]Enter", "[VRA_HWR][HwrSdk::FreeRecogResult] SUCCESS",
          "[VRA_HWR][HwrSdk::FreeRecogResult]Leave", "[VRA_HWR][vra_hwr_free_recog_result]Leave"}},
        {"pinyin",
         [](uint32_t s) {
             // Pinyin of a non-empty word; an empty word is refused with 1 in the next test.
             OwnedPinyin r;
             return vra_hwr_pinyin(s, nullptr, "zi", &r.record);
         },
         0,
         {"[VRA_HWR][vra_hwr_pinyin]Enter", "[VRA_HWR][HwrSdk::GetPinYin]Enter",
          "[VRA_HWR][HwrSession::GetPinYin]Enter", "[vra_hwr_test][VraHwrGetPinyin]Enter",
          "[vra_hwr_test][VraHwrGetPinyin]Leave", "[VRA_HWR][HwrSession::CopyHwrPinYinResult]Enter",
          "[VRA_HWR][HwrSession::CopyHwrPinYinResult]Leave",
          "[vra_hwr_test][VraHwrFreePinyinResult]Enter",
          "[vra_hwr_test][VraHwrFreePinyinResult]Leave", "[VRA_HWR][HwrSession::GetPinYin]Leave",
          "[VRA_HWR][HwrSdk::GetPinYin]Leave", "[VRA_HWR][vra_hwr_pinyin]Leave",
          "[VRA_HWR][vra_hwr_free_pinyin_result]Enter", "[VRA_HWR][HwrSdk::FreePinYinResult]Enter",
          "[VRA_HWR][HwrSdk::FreePinYinResult]Leave",
          "[VRA_HWR][vra_hwr_free_pinyin_result]Leave"}},
        {"associate",
         [](uint32_t s) {
             // Freed by its owner as the lambda returns, which adds the
             // HwrSdk::FreeAssociateWordsResult trace.
             OwnedWords r;
             return vra_hwr_associate_words(s, nullptr, "ab", &r.record);
         },
         0,
         {"[VRA_HWR][vra_hwr_associate_words]Enter",
          "[VRA_HWR][HwrSession::GetAssociateWords]Enter",
          "[vra_hwr_test][VraHwrGetAssociateWords]Enter",
          "[vra_hwr_test][VraHwrGetAssociateWords]Leave",
          "[VRA_HWR][HwrSession::CopyHwrAssociateResult]Enter",
          "[VRA_HWR][HwrSession::CopyHwrAssociateResult]Leave",
          "[vra_hwr_test][VraHwrFreeAssociateResult]Enter",
          "[vra_hwr_test][VraHwrFreeAssociateResult]Leave",
          "[VRA_HWR][HwrSession::GetAssociateWords]Leave",
          "[VRA_HWR][vra_hwr_associate_words]Leave",
          "[VRA_HWR][vra_hwr_free_associate_words_result]Enter",
          "[VRA_HWR][HwrSdk::FreeAssociateWordsResult]Enter",
          "[VRA_HWR][HwrSdk::FreeAssociateWordsResult]Leave",
          "[VRA_HWR][vra_hwr_free_associate_words_result]Leave"}},
        {"adjust", [](uint32_t s) { return vra_hwr_associate_words_adjust(s, nullptr, "ab"); }, 0,
         kAdjustLines},
        {"pen script",
         [](uint32_t s) {
             OwnedPenScript r;
             // Point (3, 4) is accepted, while (-2, 4) is refused with 1 in the next test.
             return vra_hwr_pen_script(s, nullptr, 3, 4, &r.record);
         },
         0,
         {"[VRA_HWR][vra_hwr_pen_script]Enter", "[VRA_HWR][HwrSdk::GetPenScript]Enter",
          "[VRA_HWR][HwrSession::GetPenScript]Enter", "[vra_hwr_test][VraHwrGetPenscript]Enter",
          "[vra_hwr_test][VraHwrGetPenscript]Leave",
          "[VRA_HWR][HwrSession::CopyHwrPenSciptResult]Enter",
          "[VRA_HWR][HwrSession::CopyHwrPenSciptResult]Leave",
          "[vra_hwr_test][VraHwrFreePenscriptResult]Enter",
          "[vra_hwr_test][VraHwrFreePenscriptResult]Leave",
          "[VRA_HWR][HwrSession::GetPenScript]Leave", "[VRA_HWR][HwrSdk::GetPenScript]Leave",
          "[VRA_HWR][vra_hwr_pen_script]Leave", "[VRA_HWR][vra_hwr_free_pen_script_result]Enter",
          "[VRA_HWR][HwrSdk::FreePenScriptResult]Enter",
          "[VRA_HWR][HwrSdk::FreePenScriptResult]Leave",
          "[VRA_HWR][vra_hwr_free_pen_script_result]Leave"}},
        {"confirm",
         [](uint32_t s) {
             HwrConfirmItem item{"x"};
             // Succeeds because the recog case earlier in the table gave this session a result;
             // confirming before any recognition returns 302.
             return vra_hwr_confirm(s, &item);
         },
         0,
         {"[VRA_HWR][vra_hwr_confirm]Enter", "[VRA_HWR][HwrSession::ConfirmResult]Enter",
          "[vra_hwr_test][VraHwrConfirmResult]Enter", "[vra_hwr_test][VraHwrConfirmResult]Leave",
          "[VRA_HWR][HwrSession::ConfirmResult]Leave", "[VRA_HWR][vra_hwr_confirm]Leave"}},
    };
    for (const RequestCase &c : cases)
        Check(c, id);
}

// A refusal found by the front end writes FAILED(code:text) inside the HwrSdk trace and never
// reaches HwrSession or the plug-in. Requests with no HwrSdk trace log FAILED directly inside the
// exported function's Enter/Leave. Freeing a null record is refused with 1 in the same way.
TEST_F(RequestLines, RefusedRequestsWriteTheirFailureInsideTheirOwnTrace) {
    ASSERT_EQ(InitKit(), 0);
    const uint32_t id = StartOk("capkey=hwr.local.associateword");
    // No session was started with id 200, so every request on it gives 16.
    const uint32_t stale = 200;
    const RequestCase cases[] = {
        {"recog without strokes",
         [](uint32_t s) { return Recog(s, nullptr, 12); },
         1,
         {"[VRA_HWR][vra_hwr_recog]Enter", "[VRA_HWR][HwrSdk::Recog]Enter",
          "[VRA_HWR][HwrSdk::Recog] FAILED(1:invalid argument)", "[VRA_HWR][HwrSdk::Recog]Leave",
          "[VRA_HWR][vra_hwr_recog]Leave", "[VRA_HWR][vra_hwr_free_recog_result]Enter",
          "[VRA_HWR][HwrSdk::FreeRecogResult]Enter", "[VRA_HWR][HwrSdk::FreeRecogResult] SUCCESS",
          "[VRA_HWR][HwrSdk::FreeRecogResult]Leave", "[VRA_HWR][vra_hwr_free_recog_result]Leave"}},
        {"recog on a stale id",
         [&](uint32_t) { return Recog(stale, kWriting.data(), 12); },
         16,
         {"[VRA_HWR][vra_hwr_recog]Enter", "[VRA_HWR][HwrSdk::Recog]Enter",
          "[VRA_HWR][HwrSdk::Recog] FAILED(16:no session with this id)",
          "[VRA_HWR][HwrSdk::Recog]Leave", "[VRA_HWR][vra_hwr_recog]Leave",
          "[VRA_HWR][vra_hwr_free_recog_result]Enter", "[VRA_HWR][HwrSdk::FreeRecogResult]Enter",
          "[VRA_HWR][HwrSdk::FreeRecogResult] SUCCESS", "[VRA_HWR][HwrSdk::FreeRecogResult]Leave",
          "[VRA_HWR][vra_hwr_free_recog_result]Leave"}},
        {"recog refused by the plug-in",
         [](uint32_t s) {
             // A plain record, with no free afterwards. The plug-in fails, so its free is never
             // called, and the front end writes 304 only after HwrSession has left.
             HwrRecogResult r{};
             return vra_hwr_recog(s, kWriting.data(), 12, "candnum=1,tp_recog=fail", &r);
         },
         304,
         {"[VRA_HWR][vra_hwr_recog]Enter", "[VRA_HWR][HwrSdk::Recog]Enter",
          "[VRA_HWR][HwrSession::Recog]Enter", "[vra_hwr_test][VraHwrRecog]Enter",
          "[vra_hwr_test][VraHwrRecog]Leave", "[VRA_HWR][HwrSession::Recog]Leave",
          "[VRA_HWR][HwrSdk::Recog] FAILED(304:engine call failed or found no candidate)",
          "[VRA_HWR][HwrSdk::Recog]Leave", "[VRA_HWR][vra_hwr_recog]Leave"}},
        {"pinyin with an empty word",
         [](uint32_t s) {
             HwrPinyinResult r{};
             // The empty word is caught in the HwrSdk layer before any HwrSession trace.
             return vra_hwr_pinyin(s, nullptr, "", &r);
         },
         1,
         {"[VRA_HWR][vra_hwr_pinyin]Enter", "[VRA_HWR][HwrSdk::GetPinYin]Enter",
          "[VRA_HWR][HwrSdk::GetPinYin] FAILED(1:invalid argument)",
          "[VRA_HWR][HwrSdk::GetPinYin]Leave", "[VRA_HWR][vra_hwr_pinyin]Leave"}},
        {"associate with a bad key value",
         [](uint32_t s) {
             HwrAssociateResult r{};
             // recursive=maybe is not an allowed value. The refusal is logged under
             // HwrSdk::GetWords, with no Enter/Leave trace of its own.
             return vra_hwr_associate_words(s, "recursive=maybe", "ab", &r);
         },
         3,
         {"[VRA_HWR][vra_hwr_associate_words]Enter",
          "[VRA_HWR][HwrSdk::GetWords] FAILED(3:invalid configuration: cannot be parsed, or a "
          "value is not allowed)",
          "[VRA_HWR][vra_hwr_associate_words]Leave"}},
        {"adjust on a stale id",
         [&](uint32_t) { return vra_hwr_associate_words_adjust(stale, nullptr, "ab"); },
         16,
         {"[VRA_HWR][vra_hwr_associate_words_adjust]Enter",
          "[VRA_HWR][HwrSdk::WordsAdjust] FAILED(16:no session with this id)",
          "[VRA_HWR][vra_hwr_associate_words_adjust]Leave"}},
        {"adjust refused by the plug-in",
         [](uint32_t s) { return vra_hwr_associate_words_adjust(s, nullptr, "refuse"); }, 304,
         kAdjustLines},
        {"pen script at a bad point",
         [](uint32_t s) {
             HwrPenScriptResult r{};
             // -2 is refused with 1 before the session layer is reached.
             return vra_hwr_pen_script(s, nullptr, -2, 4, &r);
         },
         1,
         {"[VRA_HWR][vra_hwr_pen_script]Enter", "[VRA_HWR][HwrSdk::GetPenScript]Enter",
          "[VRA_HWR][HwrSdk::GetPenScript] FAILED(1:invalid argument)",
          "[VRA_HWR][HwrSdk::GetPenScript]Leave", "[VRA_HWR][vra_hwr_pen_script]Leave"}},
        {"confirm of a text too long",
         [](uint32_t s) {
             // A text whose length equals HWR_MAX_CONFIRM_BYTES is already refused with 20.
             const std::string text(HWR_MAX_CONFIRM_BYTES, 'x');
             HwrConfirmItem item{text.c_str()};
             return vra_hwr_confirm(s, &item);
         },
         20,
         {"[VRA_HWR][vra_hwr_confirm]Enter",
          "[VRA_HWR][HwrSdk::ConfirmResult] FAILED(20:data too large)",
          "[VRA_HWR][vra_hwr_confirm]Leave"}},
        {"confirm on a stale id",
         [&](uint32_t) {
             HwrConfirmItem item{"x"};
             // A stale id on confirm logs only the FAILED line between the exported function's
             // Enter and Leave.
             return vra_hwr_confirm(stale, &item);
         },
         16,
         {"[VRA_HWR][vra_hwr_confirm]Enter",
          "[VRA_HWR][HwrSdk::ConfirmResult] FAILED(16:no session with this id)",
          "[VRA_HWR][vra_hwr_confirm]Leave"}},
        {"free without a record",
         [](uint32_t) { return vra_hwr_free_pinyin_result(nullptr); },
         1,
         {"[VRA_HWR][vra_hwr_free_pinyin_result]Enter", "[VRA_HWR][HwrSdk::FreePinYinResult]Enter",
          "[VRA_HWR][HwrSdk::FreePinYinResult] FAILED(1:invalid argument)",
          "[VRA_HWR][HwrSdk::FreePinYinResult]Leave",
          "[VRA_HWR][vra_hwr_free_pinyin_result]Leave"}},
    };
    // Each case runs against the same session id and a freshly cleared log.
    for (const RequestCase &c : cases)
        Check(c, id);
}

// These cases run in order and depend on one another. Stop uses the id that start wrote, and the
// second stop finds nothing: it returns 16 with no FAILED line. The second release and every call
// after it get 300, and an init with a bad value gives 3 without reaching the plug-in.
TEST_F(RequestLines, SessionStartStopAndReleaseWriteTheirLinesInOrder) {
    ASSERT_EQ(InitKit(), 0);
    // Written by the start case and read by both stop cases through their captures.
    uint32_t started = 0;
    const RequestCase cases[] = {
        {"start",
         [&](uint32_t) { return vra_hwr_session_start("capkey=hwr.local.letter", &started); },
         0,
         {"[VRA_HWR][vra_hwr_session_start]Enter", "[VRA_HWR][HwrSdk::StartSession]Enter",
          "[vra_hwr_test][VraHwrInit]Enter", "[vra_hwr_test][VraHwrInit]Leave",
          "[VRA_HWR][HwrSdk::CreateSession]Enter", "[VRA_HWR][HwrSession::HwrSession]Enter",
          "[VRA_HWR][HwrSession::HwrSession]Leave", "[VRA_HWR][HwrSdk::CreateSession]Leave",
          "[VRA_HWR][HwrSession::Start]Enter", "[vra_hwr_test][VraHwrStartSession]Enter",
          "[vra_hwr_test][VraHwrStartSession]Leave", "[VRA_HWR][HwrSession::Start]Leave",
          "[VRA_HWR][HwrSdk::StartSession]Leave", "[VRA_HWR][vra_hwr_session_start]Leave"}},
        {"start without an id",
         [](uint32_t) { return vra_hwr_session_start("capkey=hwr.local.letter", nullptr); },
         1,
         {"[VRA_HWR][vra_hwr_session_start]Enter", "[VRA_HWR][HwrSdk::StartSession]Enter",
          "[VRA_HWR][HwrSdk::StartSession] FAILED(1:invalid argument)",
          "[VRA_HWR][HwrSdk::StartSession]Leave", "[VRA_HWR][vra_hwr_session_start]Leave"}},
        {"stop",
         [&](uint32_t) { return vra_hwr_session_stop(started); },
         0,
         {"[VRA_HWR][vra_hwr_session_stop]Enter", "[VRA_HWR][HwrSession::Stop]Enter",
          "[vra_hwr_test][VraHwrStopSession]Enter", "[vra_hwr_test][VraHwrStopSession]Leave",
          "[VRA_HWR][HwrSession::Stop]Leave", "[VRA_HWR][HwrSession::~HwrSession]Enter",
          "[VRA_HWR][HwrSession::~HwrSession]Leave", "[VRA_HWR][vra_hwr_session_stop]Leave"}},
        {"stop of a stopped id",
         [&](uint32_t) { return vra_hwr_session_stop(started); },
         16,
         {"[VRA_HWR][vra_hwr_session_stop]Enter", "[VRA_HWR][vra_hwr_session_stop]Leave"}},
        {"release",
         [](uint32_t) { return vra_hwr_release(); },
         0,
         {"[VRA_HWR][vra_hwr_release]Enter", "[VRA_HWR][HwrSdk::Release]Enter",
          "[vra_hwr_test][VraHwrRelease]Enter", "[vra_hwr_test][VraHwrRelease]Leave",
          "[VRA_HWR][HwrSdk::Release]Leave", "[VRA_HWR][vra_hwr_release]Leave"}},
        {"release again",
         [](uint32_t) { return vra_hwr_release(); },
         300,
         {"[VRA_HWR][vra_hwr_release]Enter", "[VRA_HWR][HwrSdk::Release]Enter",
          "[VRA_HWR][HwrSdk::Release] FAILED(300:kit not initialised)",
          "[VRA_HWR][HwrSdk::Release]Leave", "[VRA_HWR][vra_hwr_release]Leave"}},
        {"stop after release",
         [](uint32_t) { return vra_hwr_session_stop(0); },
         300,
         {"[VRA_HWR][vra_hwr_session_stop]Enter",
          "[VRA_HWR][HwrSdk::StopSession] FAILED(300:kit not initialised)",
          "[VRA_HWR][vra_hwr_session_stop]Leave"}},
        {"init",
         [](uint32_t) { return vra_hwr_init("fileflag=other"); },
         3,
         {"[VRA_HWR][vra_hwr_init]Enter",
          "[VRA_HWR][HwrSdk::Init] FAILED(3:invalid configuration: cannot be parsed, or a value "
          "is not allowed)",
          "[VRA_HWR][vra_hwr_init]Leave"}},
    };
    // 0 is passed because each case ignores the id and captures what it needs.
    for (const RequestCase &c : cases)
        Check(c, 0);
}

}  // namespace
}  // namespace kit_test
