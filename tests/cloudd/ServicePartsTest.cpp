// The pieces of hwr-cloudd without a network: result tokens, the replay guard, the XML answers as
// the plug-in reads them, the keys file, task texts and the command line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AnswerXml.h"
#include "AppKeys.h"
#include "Base64Url.h"
#include "CloudTask.h"
#include "HwrResponse.h"
#include "KitTestSupport.h"
#include "ReplayGuard.h"
#include "RequestHandler.h"
#include "ResultToken.h"
#include "ServiceOptions.h"
#include "XmlAnswer.h"

namespace {

using namespace cloudd;

// Lengths 0 to 4, the last with zero and high bytes, cover every remainder the encoding pads.
TEST(CloudBase64Url, RoundTripsAndRefusesWhatNoEncodingMakes) {
    for (const std::string &bytes : {std::string(), std::string("f"), std::string("fo"),
                                     std::string("foo"), std::string("\xff\xfe\x00\x01", 4)}) {
        std::string back;
        ASSERT_TRUE(Base64UrlDecode(Base64UrlEncode(bytes), &back));
        EXPECT_EQ(back, bytes);
    }
    // 0xfb 0xff are the bits 111110 111111 1111, padded to sextets 62, 63, 60, which the URL
    // alphabet writes as '-', '_', '8', with no '=' after them.
    EXPECT_EQ(Base64UrlEncode("\xfb\xff"), "-_8");
    std::string out;
    // Each input is something no encoder output looks like: one leftover character, '=' padding,
    // the standard alphabet's '+' and '/', "Zh" whose last four bits (from 'h') are not zero, and
    // a blank.
    for (const char *bad : {"A", "Zm9v=", "Zm+v", "Zm/v", "Zh", "Zm9=", "a b"})
        EXPECT_FALSE(Base64UrlDecode(bad, &out)) << bad;
}

// Fills every field, with one candidate that has values and one without and ink holding zero and
// 0xff bytes, so the round trip checks each; the id is new on every call.
TokenContent SampleContent() {
    TokenContent c;
    c.id = NewRecognitionId();
    c.issuedMs = 1700000000123;
    c.appKey = "app-1";
    c.capkey = "hwr.cloud.freewrite.english";
    c.taskConfig = "capkey=hwr.cloud.freewrite.english,candnum=5";
    c.candidates = {{"hello", {104, 101, 108, 108, 111}}, {"hallo", {}}};
    c.ink = std::string("\x0a\x00\x0a\x00\xff\xff\x00\x00\xff\xff\xff\xff", 12);
    return c;
}

TEST(CloudResultToken, OpensWhatItSignedAndNothingElse) {
    const TokenSigner signer(std::string(32, 's'));
    const TokenContent c = SampleContent();
    const std::string token = signer.Sign(c);
    // Tokens begin with the version "1.", which a check below replaces by "2".
    EXPECT_EQ(token.rfind("1.", 0), 0u);
    TokenContent back;
    ASSERT_TRUE(signer.Open(token, &back));
    EXPECT_EQ(back.id, c.id);
    EXPECT_EQ(back.issuedMs, c.issuedMs);
    EXPECT_EQ(back.appKey, c.appKey);
    EXPECT_EQ(back.capkey, c.capkey);
    EXPECT_EQ(back.taskConfig, c.taskConfig);
    ASSERT_EQ(back.candidates.size(), 2u);
    EXPECT_EQ(back.candidates[0].text, "hello");
    EXPECT_EQ(back.candidates[0].values, c.candidates[0].values);
    EXPECT_EQ(back.ink, c.ink);
    EXPECT_EQ(back.IdText().size(), 32u);

    // Any changed character, a cut, another secret or another version: refused.
    for (size_t i = 0; i < token.size(); i += 3) {
        std::string t = token;
        t[i] = t[i] == 'A' ? 'B' : 'A';
        EXPECT_FALSE(signer.Open(t, &back)) << i;
    }
    EXPECT_FALSE(signer.Open(token.substr(0, token.size() - 1), &back));
    EXPECT_FALSE(signer.Open("2" + token.substr(1), &back));
    EXPECT_FALSE(TokenSigner(std::string(32, 't')).Open(token, &back));
    EXPECT_FALSE(signer.Open("", &back));
    EXPECT_FALSE(signer.Open("1..", &back));
    // Two recognitions of the same writing are two tokens.
    EXPECT_NE(signer.Sign(SampleContent()), signer.Sign(SampleContent()));
}

TEST(CloudReplayGuard, AdmitsOnceWhileTheDateHolds) {
    // Room for four keys; Admit's second argument is when the key lapses and the third is now: k1
    // admitted at 100 until 200 is still seen at 150 and replayed there.
    MemoryReplayGuard guard(4);
    using A = ReplayGuard::Admission;
    EXPECT_FALSE(guard.Seen("k1", 100));
    EXPECT_EQ(guard.Admit("k1", 200, 100), A::kAdmitted);
    EXPECT_TRUE(guard.Seen("k1", 150));
    EXPECT_EQ(guard.Admit("k1", 200, 150), A::kReplayed);
    // Once its date no longer holds, a request could not pass the date check anyway; its key is
    // free again.
    EXPECT_EQ(guard.Admit("k1", 400, 201), A::kAdmitted);
    // k1 to k4, each live until 400, now fill the four places.
    EXPECT_EQ(guard.Admit("k2", 400, 201), A::kAdmitted);
    EXPECT_EQ(guard.Admit("k3", 400, 201), A::kAdmitted);
    EXPECT_EQ(guard.Admit("k4", 400, 201), A::kAdmitted);
    // Full of live keys: refused rather than forgetting one.
    EXPECT_EQ(guard.Admit("k5", 400, 201), A::kFailed);
    // Expired ones make room.
    EXPECT_EQ(guard.Admit("k5", 600, 401), A::kAdmitted);
    // All four keys lapsed at 400, so at 401 they were dropped and only k5 remains.
    EXPECT_EQ(guard.Size(), 1u);
}

TEST(CloudReplayGuard, KeyCoversPathSignatureTaskAndBody) {
    // Signed headers, a path and a body; the key is a 32-character digest of all of them.
    ServiceRequest r;
    r.path = "/Recognise";
    r.headers = {{"x-app-key", "a"},
                 {"x-request-date", "2024-01-01 00:00:00"},
                 {"x-session-key", "s"},
                 {"x-task-config", "capkey=x"}};
    r.body = "body";
    const std::string key = ReplayKey(r);
    EXPECT_EQ(key.size(), 32u);
    // The same request always yields the same key.
    EXPECT_EQ(ReplayKey(r), key);
    auto changed = [&](auto change) {
        ServiceRequest c = r;
        change(c);
        return ReplayKey(c);
    };
    EXPECT_NE(changed([](ServiceRequest &c) { c.body = "bodz"; }), key);
    EXPECT_NE(changed([](ServiceRequest &c) { c.path = "/ConfirmResult"; }), key);
    EXPECT_NE(
        changed([](ServiceRequest &c) { c.headers["x-request-date"] = "2024-01-01 00:00:01"; }),
        key);
    EXPECT_NE(changed([](ServiceRequest &c) { c.headers["x-task-config"] = "capkey=y"; }), key);
    // Adding a header that was absent, x-udid, changes the key too.
    EXPECT_NE(changed([](ServiceRequest &c) { c.headers["x-udid"] = "1:u"; }), key);
    // Lengths are part of the digest: moving a byte between parts is another request.
    EXPECT_NE(changed([](ServiceRequest &c) {
                  // "capkey=x" with "body" and "capkey=xb" with "ody" join to the same bytes; only
                  // the lengths tell them apart.
                  c.headers["x-task-config"] = "capkey=xb";
                  c.body = "ody";
              }),
              key);
}

// What the service writes, the plug-in reads back as it was: blanks its XML reader would fold,
// markup characters, characters XML cannot carry.
TEST(CloudXmlAnswer, CandidateTextsArriveExactlyAtThePlugIn) {
    kit_test::SysSession sys;
    // Leading, trailing and doubled blanks, a tab and a line feed are what an XML reader could
    // fold; markup characters need escaping; non-ASCII, one-blank and empty texts test the edges.
    const std::vector<std::string> texts = {
        "a",          " lead",  "trail ", "two  blanks", "tab\there",
        "line\nfeed", "<&>\"'", "中文",   " ",           ""};
    std::vector<Candidate> candidates;
    for (const std::string &t : texts)
        candidates.push_back({t, {}});
    // A control character that XML 1.0 cannot carry arrives as the UTF-8 bytes of U+FFFD in its
    // place.
    candidates.push_back({"bad\x01", {}});
    // Values at both ends of the 16-bit range.
    candidates.push_back({"v", {1, 65535}});
    const std::string xml = RecognitionAnswer("tok", candidates);
    hwrcloud::HwrResponse r;
    ASSERT_TRUE(r.InitFromResponse(xml.c_str(), static_cast<int>(xml.size()))) << xml;
    ASSERT_EQ(r.Items().size(), candidates.size());
    for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(r.Items()[i].text, texts[i]) << i;
    EXPECT_EQ(r.Items()[texts.size()].text, "bad\xef\xbf\xbd");
    EXPECT_EQ(r.Items().back().values, (std::vector<uint16_t>{1, 65535}));
    EXPECT_EQ(r.GetResultToken(), "tok");

    // The message holds a '<', so failure answers are checked for escaping too.
    const std::string failure = FailureAnswer("StaleRequest", "a < b");
    hwrcloud::AnswerXml doc;
    ASSERT_TRUE(doc.Parse(failure.c_str()));
    std::string code, message;
    EXPECT_TRUE(hwrcloud::AnswerXml::ChildText(doc.Root(), "ResCode", &code));
    EXPECT_TRUE(hwrcloud::AnswerXml::ChildText(doc.Root(), "ErrorMessage", &message));
    EXPECT_EQ(code, "StaleRequest");
    EXPECT_EQ(message, "a < b");
}

TEST(CloudKeysFile, PairsPerLineWithCommentsAndFaultsByLine) {
    kit_test::TempDir dir;
    AppKeys keys;
    std::string error;
    // A comment line, a blank line, a CRLF ending, a tab between keys and blanks around them must
    // all be accepted, giving two pairs.
    ASSERT_TRUE(keys.Load(dir.Write("k", "# apps\n\nappA devA\r\n  appB\tdevB  \n"), &error))
        << error;
    EXPECT_EQ(keys.Size(), 2u);
    std::string dev;
    EXPECT_TRUE(keys.DeveloperKey("appB", &dev));
    EXPECT_EQ(dev, "devB");
    EXPECT_FALSE(keys.DeveloperKey("appC", &dev));
    struct Row {
        const char *text;
        const char *error;
    } rows[] = {
        {"appA\n", ":1: a line holds an application key and its developer key"},
        {"a b\nc d e\n", ":2: a line holds an application key and its developer key"},
        {"a b\n#\na c\n", ":3: application key a is given twice"},
    };
    for (const Row &r : rows) {
        AppKeys k;
        EXPECT_FALSE(k.Load(dir.Write("bad", r.text), &error));
        EXPECT_NE(error.find(r.error), std::string::npos) << error;
    }
    // A file that does not exist fails to load as well.
    EXPECT_FALSE(AppKeys().Load(dir.File("missing"), &error));
}

TEST(CloudTaskText, CapabilityRoutesAndCallKeys) {
    // Each cloud capability maps to one local capability; a name with an extra part maps to
    // nothing.
    EXPECT_EQ(LocalCapkeyFor("hwr.cloud.letter"), "hwr.local.letter");
    EXPECT_EQ(LocalCapkeyFor("hwr.cloud.gesture"), "hwr.local.gesture");
    EXPECT_EQ(LocalCapkeyFor("hwr.cloud.freewrite.english"), "hwr.local.freestylus.v7");
    EXPECT_EQ(LocalCapkeyFor("hwr.cloud.freewrite"), "hwr.local.freestylus");
    EXPECT_EQ(LocalCapkeyFor("hwr.cloud.letter.x"), "");
    CloudTask t;
    ASSERT_EQ(ReadCloudTask("candnum=5,capkey=hwr.cloud.freewrite.english,dispcode=nochange,"
                            "realtime=no,recogrange=upper,lang=english,latitude=1.000000,"
                            "calltype=1,resPrefix=en_",
                            &t),
              TaskFault::kNone);
    EXPECT_EQ(t.localCapkey, "hwr.local.freestylus.v7");
    EXPECT_EQ(t.resPrefix, "en_");
    // Of the nine pairs only candnum, dispcode and recogrange are passed on, in their given order;
    // capkey, realtime, lang, latitude, calltype and resPrefix are not.
    EXPECT_EQ(t.callConfig, "candnum=5,dispcode=nochange,recogrange=upper");
    // Empty task: no capkey; a word without '=' or a 0xff byte: malformed; a well-formed
    // capability with no local route: unsupported.
    EXPECT_EQ(ReadCloudTask("", &t), TaskFault::kNoCapkey);
    EXPECT_EQ(ReadCloudTask("capkey", &t), TaskFault::kMalformed);
    EXPECT_EQ(ReadCloudTask("capkey=hwr.cloud.l\xff", &t), TaskFault::kMalformed);
    EXPECT_EQ(ReadCloudTask("capkey=hwr.cloud.pinyin", &t), TaskFault::kUnsupported);
    // The prefix key is read both as "resPrefix" above and "resprefix" here; a slash or 33
    // characters is refused.
    EXPECT_EQ(ReadCloudTask("capkey=hwr.cloud.letter,resprefix=a/b", &t), TaskFault::kBadPrefix);
    EXPECT_EQ(ReadCloudTask("capkey=hwr.cloud.letter,resprefix=" + std::string(33, 'a'), &t),
              TaskFault::kBadPrefix);
}

TEST(CloudServiceOptions, CommandLine) {
    ServiceOptions o;
    std::string error;
    bool help = false;
    // No --sessions is given, so the 5 checked below is its default.
    ASSERT_TRUE(ParseServiceOptions({"--listen", "0.0.0.0:8080", "--datapath", "d", "--keys", "k",
                                     "--threads", "4", "--store", "postgresql://h/db"},
                                    &o, &error, &help))
        << error;
    EXPECT_EQ(o.host, "0.0.0.0");
    EXPECT_EQ(o.port, 8080);
    EXPECT_EQ(o.threads, 4);
    EXPECT_EQ(o.store, "postgresql://h/db");
    EXPECT_EQ(o.sessions, 5);
    // Brackets around an IPv6 host are stripped, and port 0 is accepted.
    ASSERT_TRUE(ParseServiceOptions({"--listen", "[::1]:0", "--datapath", "d", "--keys", "k"}, &o,
                                    &error, &help));
    EXPECT_EQ(o.host, "::1");
    struct Row {
        std::vector<std::string> words;
        const char *error;
    } rows[] = {
        {{"--datapath", "d", "--keys", "k"}, "--listen is required"},
        {{"--listen", "h", "--datapath", "d", "--keys", "k"}, "--listen wants HOST:PORT"},
        {{"--listen", "h:70000", "--datapath", "d", "--keys", "k"}, "--listen wants HOST:PORT"},
        {{"--listen", "h:1", "--datapath", "d", "--keys", "k", "--sessions", "6"}, "--sessions"},
        {{"--listen", "h:1", "--datapath", "d", "--keys", "k", "--bogus"}, "--bogus"},
    };
    // Each bad command line must fail with an error naming the problem: no --listen, no port, a
    // port above 65535, a sessions count of 6, an unknown option.
    for (const Row &r : rows) {
        EXPECT_FALSE(ParseServiceOptions(r.words, &o, &error, &help)) << r.error;
        EXPECT_NE(error.find(r.error), std::string::npos) << error;
    }
}

}  // namespace
