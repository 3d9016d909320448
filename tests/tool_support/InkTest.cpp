// The tools' one ink reader: raw stroke data in its two forms, InkML with its transcription, and
// ink files told apart by their content.
#include <gtest/gtest.h>

#include "KitTestSupport.h"
#include "hwrtool/Ink.h"
#include "hwrtool/InkFile.h"
#include "hwrtool/InkML.h"

using namespace hwrtool;

namespace {

// Each stroke is written as "|" followed by "x,y " for each point, so stroke boundaries and point
// order both show in one string the cases can compare.
std::string Render(const Ink &ink) {
    std::string out;
    for (const InkStroke &s : ink.strokes) {
        out += "|";
        for (const InkPoint &p : s)
            out += std::to_string(p.x) + "," + std::to_string(p.y) + " ";
    }
    return out;
}

TEST(InkML, ParsesTracesAndFitsCoordinates) {
    // With traceFormat T, Y, X, the point "0 400 300" reads as x 300, y 400. In the differences
    // case a ' prefix makes values steps from the previous point (300 plus 10 is 310), and
    // unprefixed values keep that mode (320). A " prefix changes the step itself: x keeps its step
    // of 10 to reach 330, while y's step grows from 0 to 5 to reach 305.
    struct Case {
        const char *name, *text, *strokes;
    } cases[] = {
        {"plain", "<ink><trace>300 400, 310 420</trace><trace>500 400</trace></ink>",
         "|300,400 310,420 |500,400 "},
        {"namespaces, groups, comments",
         "<?xml version='1.0'?><!-- x --><inkml:ink xmlns:inkml='http://www.w3.org/2003/InkML'>"
         "<inkml:traceGroup><inkml:trace id='t1'>300 300, 600 300</inkml:trace></inkml:traceGroup>"
         "<annotation>a &lt; b</annotation></inkml:ink>",
         "|300,300 600,300 "},
        {"channel order from traceFormat",
         "<ink><traceFormat><channel name='T'/><channel name='Y'/><channel name='X'/>"
         "</traceFormat><trace>0 400 300, 1 401 302</trace></ink>",
         "|300,400 302,401 "},
        {"pen-up traces are skipped",
         "<ink><trace type='penUp'>1 1</trace><trace type='penDown'>300 300, 400 400</trace></ink>",
         "|300,300 400,400 "},
        {"first and second differences", "<ink><trace>300 300, '10 '0, 10 0, \"0 \"5</trace></ink>",
         "|300,300 310,300 320,300 330,305 "},
        {"negative coordinates are shifted", "<ink><trace>-300 -300, 300 300</trace></ink>",
         "|0,0 600,600 "},
        {"small units are scaled up", "<ink><trace>1.5 2, 3.5 2, 3.5 4</trace></ink>",
         "|750,1000 1750,1000 1750,2000 "},
        {"wide ink is scaled down", "<ink><trace>0 0, 64000 32000</trace></ink>",
         "|0,0 32000,16000 "},
        {"CDATA", "<ink><trace><![CDATA[300 300, 400 400]]></trace></ink>", "|300,300 400,400 "},
    };
    // Coordinates are fitted on parsing. Negatives are shifted so the least is 0 (-300 becomes 0,
    // 300 becomes 600), small decimal units are scaled up (1.5 times 500 is 750) and wide ink is
    // halved (64000 becomes 32000).
    for (const Case &c : cases) {
        Ink ink;
        std::string error;
        ASSERT_TRUE(ParseInkML(c.text, ink, error)) << c.name << ": " << error;
        EXPECT_EQ(Render(ink), c.strokes) << c.name;
    }
}

TEST(InkML, RefusesBrokenDocuments) {
    const char *bad[] = {
        "",
        "<trace>1 2</trace>",                // no <ink>
        "<ink></ink>",                       // no trace
        "<ink><trace>1 2, 3</trace></ink>",  // a point without Y
        "<ink><trace>1 x</trace></ink>",
        "<ink><trace>1 2",                    // unterminated
        "<ink><trace a=b>1 2</trace></ink>",  // unquoted attribute
        "<ink><trace>1e300 1</trace></ink>",
        "<ink><traceFormat><channel name='T'/></traceFormat><trace>1</trace></ink>",
    };
    // Every refusal must also leave a message in error. The cases include a point missing its Y,
    // an unquoted attribute, a value as large as 1e300 and a format whose only channel is T.
    for (const char *text : bad) {
        Ink ink;
        std::string error;
        EXPECT_FALSE(ParseInkML(text, ink, error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

TEST(Ink, StrokeDataRoundTrip) {
    Ink ink{{{{1, 2}, {3, 4}}, {{5, 6}}}};
    std::vector<int16_t> data = ToStrokeData(ink);
    // Stroke data is a flat list of x,y pairs: (-1, 0) closes each stroke and (-1, -1) closes the
    // writing, so strokes of 2 and 1 points give 12 values.
    EXPECT_EQ(data, (std::vector<int16_t>{1, 2, 3, 4, -1, 0, 5, 6, -1, 0, -1, -1}));
    Ink back;
    std::string error;
    // The count passed is of points, that is pairs, not of values.
    ASSERT_TRUE(FromStrokeData(data.data(), data.size() / 2, back, error));
    EXPECT_EQ(Render(back), "|1,2 3,4 |5,6 ");
    // (-1, 3) is neither marker, so reading fails.
    std::vector<int16_t> bad = {1, 2, -1, 3};
    EXPECT_FALSE(FromStrokeData(bad.data(), 2, back, error));
    // Anything after the writing end is refused.
    std::vector<int16_t> trailing = {1, 2, -1, 0, -1, -1, 4, 4};
    EXPECT_FALSE(FromStrokeData(trailing.data(), 4, back, error));

    Ink parsed;
    // A document written by WriteInkML must parse back to the same points.
    ASSERT_TRUE(ParseInkML(WriteInkML(Ink{{{{300, 400}, {350, 450}}}}), parsed, error)) << error;
    EXPECT_EQ(Render(parsed), "|300,400 350,450 ");
}

TEST(Ink, StrokeDataFormsRefuseWhatTheyMust) {
    const struct {
        const char *what;
        std::vector<int16_t> data;
        bool lenient, whole;
        const char *strokes;  // as read, when read
    } cases[] = {
        {"whole writing", {1, 1, 2, 2, -1, 0, 3, 3, -1, 0, -1, -1}, true, true, "|1,1 2,2 |3,3 "},
        {"no writing end", {1, 1, -1, 0}, true, false, "|1,1 "},
        {"no ends at all", {1, 1, 2, 2}, true, false, "|1,1 2,2 "},
        {"end inside a stroke", {1, 1, -1, -1}, true, false, "|1,1 "},
        {"empty stroke", {1, 1, -1, 0, -1, 0, -1, -1}, true, false, "|1,1 "},
        {"only the markers", {-1, 0, -1, -1}, true, false, ""},
        {"nothing", {}, true, false, ""},
        {"negative coordinate", {5, -3, -1, 0, -1, -1}, false, false, ""},
        {"x of -1 that is no marker", {-1, 5, -1, 0, -1, -1}, false, false, ""},
        {"data after the end", {1, 1, -1, 0, -1, -1, 2, 2}, false, false, ""},
    };
    for (const auto &c : cases) {
        for (StrokeForm form : {StrokeForm::kLenient, StrokeForm::kWhole}) {
            // Each case runs in both forms. The lenient form accepts missing ends, a stroke cut
            // off by the writing end and empty strokes, reading what it can. The whole form wants
            // every stroke closed and the writing end last. Both refuse negative coordinates, an x
            // of -1 paired with any y other than 0 or -1, and data after the end.
            const bool want = form == StrokeForm::kLenient ? c.lenient : c.whole;
            Ink ink;
            std::string error;
            // Half the values is the point count; a failed read must set error.
            EXPECT_EQ(FromStrokeData(c.data.data(), c.data.size() / 2, ink, error, form), want)
                << c.what << (form == StrokeForm::kWhole ? " (whole)" : " (lenient)");
            if (want)
                EXPECT_EQ(Render(ink), c.strokes) << c.what;
            else
                EXPECT_FALSE(error.empty()) << c.what;
        }
    }
    // Ink without points has no stroke data, not a bare writing end.
    EXPECT_TRUE(ToStrokeData(Ink{{{}, {}}}).empty());
}

TEST(InkML, TranscriptionIsTheFirstTruthAnnotationDecoded) {
    const struct {
        const char *annotations, *truth;
    } cases[] = {
        {"<annotation type='truth'>hello</annotation>", "hello"},
        {"<annotation type=\"transcription\"> two\n\t words </annotation>", "two words"},
        {"<annotation type='writer'>x</annotation><annotation type='truth'>a &lt; b &amp;amp; "
         "&#x4E2D;&#25991;</annotation>",
         "a < b &amp; \xE4\xB8\xAD\xE6\x96\x87"},
        {"<annotation type='truth'><![CDATA[&lt;as is>]]></annotation>", "&lt;as is>"},
        {"<annotation type='truth'>first</annotation><annotation type='truth'>second</annotation>",
         "first"},
        {"<annotation type='truth'>&bogus; &#xD800;</annotation>", "&bogus; &#xD800;"},
        {"<annotation>untyped</annotation>", ""},
        {"", ""},
    };
    // Only an annotation typed truth or transcription counts, and only the first of them. Its
    // blanks are trimmed and collapsed, and entities are decoded once, so "&amp;amp;" leaves
    // "&amp;". CDATA is taken as it is, and an unknown entity or a surrogate code point stays as
    // written.
    for (const auto &c : cases) {
        const std::string doc =
            std::string("<ink>") + c.annotations + "<trace>300 300, 400 400</trace></ink>";
        Ink ink;
        // truth starts as "left over" so that a document with no truth annotation can be seen to
        // clear it to empty.
        std::string error, truth = "left over";
        ASSERT_TRUE(ParseInkML(doc, ink, error, &truth)) << doc << ": " << error;
        EXPECT_EQ(truth, c.truth) << doc;
        // The trace must still parse alongside the annotations.
        EXPECT_EQ(Render(ink), "|300,300 400,400 ") << doc;
    }
}

TEST(Ink, FilesAreReadByContent) {
    kit_test::TempDir dir;
    std::string raw = dir.Write("w.raw", ToRawBytes({10, 10, -1, 0, -1, -1}));
    std::string odd = dir.Write("odd.raw", std::string("\x01\x00\x02", 3));
    std::string inkml = dir.Write("w.xml", "\xEF\xBB\xBF\n <ink><trace>300 300</trace></ink>");
    StrokeBytes bytes;
    std::string error;
    // Auto picks the format from the content. The 12 bytes of raw data read as 6 values; the
    // 3-byte file still loads, with lengthBytes keeping 3 while data holds two values. The XML
    // file is recognised despite the bytes and blanks before <ink>.
    ASSERT_TRUE(LoadStrokeFile(raw, InkFormat::Auto, bytes, error));
    EXPECT_EQ(bytes.lengthBytes, 12u);
    EXPECT_EQ(bytes.data, (std::vector<int16_t>{10, 10, -1, 0, -1, -1}));
    ASSERT_TRUE(LoadStrokeFile(odd, InkFormat::Auto, bytes, error)) << "raw bytes pass as they are";
    EXPECT_EQ(bytes.lengthBytes, 3u);
    EXPECT_EQ(bytes.data, (std::vector<int16_t>{1, 2}));
    ASSERT_TRUE(LoadStrokeFile(inkml, InkFormat::Auto, bytes, error)) << error;
    EXPECT_EQ(bytes.data, (std::vector<int16_t>{300, 300, -1, 0, -1, -1}));
    // Forced to Raw, the InkML text is read as bytes, so it cannot give the six stroke values.
    EXPECT_FALSE(LoadStrokeFile(inkml, InkFormat::Raw, bytes, error) && bytes.data.size() == 6);
    // A file that does not exist fails to load.
    EXPECT_FALSE(LoadStrokeFile(dir.File("absent"), InkFormat::Auto, bytes, error));
    // Raw data whose first x is 60 begins with '<' too.
    std::string lt = dir.Write("lt.raw", ToRawBytes({60, 10, -1, 0, -1, -1}));
    ASSERT_TRUE(LoadStrokeFile(lt, InkFormat::Auto, bytes, error)) << error;
    EXPECT_EQ(bytes.data, (std::vector<int16_t>{60, 10, -1, 0, -1, -1}));
    Ink ink;
    // LoadInk needs whole points, so the 3-byte file fails here although LoadStrokeFile took it.
    EXPECT_FALSE(LoadInk(odd, InkFormat::Auto, ink, error)) << "strokes need whole points";
    ASSERT_TRUE(LoadInk(raw, InkFormat::Auto, ink, error)) << error;
    EXPECT_EQ(Render(ink), "|10,10 ");
    std::string open = dir.Write("open.raw", ToRawBytes({10, 10, -1, 0}));
    EXPECT_TRUE(LoadInk(open, InkFormat::Auto, ink, error));
    // Data with a stroke end but no writing end passes the default lenient form and fails the
    // whole form, whose message starts with the file's path and ": ".
    EXPECT_FALSE(LoadInk(open, InkFormat::Auto, ink, error, StrokeForm::kWhole));
    EXPECT_EQ(error.rfind(open + ": ", 0), 0u) << error;
}

TEST(Ink, WrittenStrokeFilesReadBackByteForByte) {
    kit_test::TempDir dir;
    const std::vector<int16_t> data = {258, 1, -1, 0, -1, -1};
    std::string error;
    // The written file must hold exactly the 12 bytes shown, and ToRawBytes and FromRawBytes must
    // give back the same values.
    ASSERT_TRUE(WriteStrokeFile(dir.File("one.raw"), data, error)) << error;
    EXPECT_EQ(kit_test::ReadFile(dir.File("one.raw")),
              std::string("\x02\x01\x01\x00\xff\xff\x00\x00\xff\xff\xff\xff", 12));
    EXPECT_EQ(FromRawBytes(ToRawBytes(data)), data);
    // A write into a folder that does not exist fails with the path in its message.
    EXPECT_FALSE(WriteStrokeFile(dir.File("no/such/folder.raw"), data, error));
    EXPECT_NE(error.find("no/such/folder.raw"), std::string::npos) << error;
}

}  // namespace
