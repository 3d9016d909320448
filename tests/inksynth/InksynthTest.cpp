// The synthesiser's building blocks: the stroke-font reader, raw stroke data, reproducibility
// of samples from a seed, writers' own letter shapes, links and the pen model's geometry.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>

#include "inksynth/Augment.h"
#include "inksynth/Hand.h"
#include "inksynth/InkPng.h"
#include "inksynth/OutlineFace.h"
#include "inksynth/SampleMaker.h"
#include "inksynth/StrokeFace.h"
#include "inksynth/SvgFace.h"
#include "inksynth/TextComposer.h"

using namespace inksynth;

namespace {

// 95 glyphs: '!' .. '~' as a one-stroke bar, with real shapes for 'H', 'u', 'x' and 'i'.
std::string TinyFace(const std::string &wrapAfter = "") {
    std::string text;
    for (int c = 32; c < 127; ++c) {
        std::string rec;
        if (c == ' ')
            rec = "    1  1JZ";
        else if (c == 'H')  // two stems and a bar, cap height 12..-9
            rec = "    1  9F^KFK[ RYFY[ RKPYP";
        else if (c == 'u')
            rec = "    1  7I\\NMNXWX RWMW[";
        else if (c == 'x')
            rec = "    1  6I[NMW[ RWMN[";
        else if (c == 'i')  // stem and dot: the dot is a mark written late
            rec = "    1  6MWRMR[ RRFRG";
        else
            rec = "    1  3JZNMV[";
        text += rec + wrapAfter + "\n";
    }
    return text;
}

}  // namespace

TEST(StrokeFaceTest, ReadsGlyphsMarginsPenUpsAndMetrics) {
    std::string err;
    auto face = ParseHersheyFace(TinyFace(), &err);
    ASSERT_TRUE(face) << err;
    const Glyph *h = face->Find('H');
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->left, -12);  // 'F' - 'R'
    EXPECT_EQ(h->right, 12);  // '^' - 'R'
    ASSERT_EQ(h->strokes.size(), 3u);
    EXPECT_EQ(h->strokes[0][0].x, -7);   // 'K'
    EXPECT_EQ(h->strokes[0][0].y, -12);  // 'F'
    EXPECT_EQ(face->baseline, 9);        // bottom of 'x'
    EXPECT_EQ(face->xTop, -5);           // top of 'u'
    EXPECT_EQ(face->capTop, -12);        // top of 'H'
    EXPECT_EQ(face->Find('~')->strokes.size(), 1u);
    EXPECT_EQ(face->Find('\x7f'), nullptr);
    EXPECT_EQ(face->Find('\t'), nullptr);
}

TEST(StrokeFaceTest, RefusesBrokenFiles) {
    struct Case {
        const char *what;
        std::string text;
    };
    std::string good = TinyFace();
    const Case cases[] = {
        {"truncated record", good.substr(0, good.size() - 5)},
        {"too few glyphs", good.substr(0, good.find("\n") + 1)},
        {"letters in the count", "    1  xJZ\n" + good},
        {"empty", ""},
    };
    for (const Case &c : cases) {
        std::string err;
        EXPECT_FALSE(ParseHersheyFace(c.text, &err)) << c.what;
        EXPECT_FALSE(err.empty()) << c.what;
    }
}

namespace {

// A single-line SVG font of five glyphs: x, u and H give the metrics (y up in the file).
std::string TinySvgFont(const std::string &extraGlyph) {
    return R"(<svg><defs><font id="t" horiz-adv-x="500"><font-face units-per-em="1000"/>
<glyph unicode="x" horiz-adv-x="400" d="M 0 0 L 300 300 M 0 300 L 300 0" />
<glyph unicode="u" horiz-adv-x="400" d="M 0 300 L 0 50 C 0 0 300 0 300 50 L 300 300" />
<glyph unicode="H" horiz-adv-x="500" d="M 0 0 V 700 M 0 350 H 400 M 400 0 v 700" />
<glyph unicode="&#x22;" horiz-adv-x="200" d="M 50 700 l 0 -100 m 100 100 l 0 -100" />
<glyph unicode="&#xe9;" horiz-adv-x="400" d="M 0 0 L 10 10" />
)" + extraGlyph +
           "</font></defs></svg>";
}

}  // namespace

TEST(SvgFaceTest, ReadsPenPathsWithCurvesRelativeMovesAndEntities) {
    std::string err;
    auto face =
        ParseSvgFace(TinySvgFont(R"(<glyph unicode="o" d="M 0 0 L 100 0 L 100 100 Z"/>)"), &err);
    ASSERT_TRUE(face) << err;
    // y turned down: the top of 'H' is at -700, the baseline at 0.
    EXPECT_EQ(face->baseline, 0);
    EXPECT_EQ(face->capTop, -700);
    EXPECT_EQ(face->xTop, -300);
    const Glyph *h = face->Find('H');
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->right, 500);
    ASSERT_EQ(h->strokes.size(), 3u);
    EXPECT_EQ(h->strokes[2].front().x, 400);  // v is relative to the moveto
    EXPECT_EQ(h->strokes[2].back().y, -700);
    // The cubic becomes a polyline from (0, -50) to (300, -50) through the curve's bottom.
    const Glyph *u = face->Find('u');
    ASSERT_EQ(u->strokes.size(), 1u);
    EXPECT_GT(u->strokes[0].size(), 8u);
    float lowest = -1000;
    for (const Point &p : u->strokes[0])
        lowest = std::max(lowest, p.y);
    EXPECT_NEAR(lowest, -12.5f, 0.5f);  // a cubic with controls at 0 reaches 1/4 of 50
    // An entity names the quote mark; moves after the first are relative too.
    const Glyph *quote = face->Find('"');
    ASSERT_NE(quote, nullptr);
    ASSERT_EQ(quote->strokes.size(), 2u);
    EXPECT_EQ(quote->strokes[1].front().x, 150);
    // Closepath returns to the subpath's start; a glyph outside ASCII is left out.
    const Stroke &o = face->Find('o')->strokes[0];
    EXPECT_EQ(o.back().x, o.front().x);
    EXPECT_EQ(o.back().y, o.front().y);
    EXPECT_EQ(face->Find('\x7f'), nullptr);
}

// A glyph without its own advance takes the font's, as SVG fonts define it; a space has no
// path; a ligature ("fi") is no one character and is left out.
TEST(SvgFaceTest, GlyphsWithoutTheirOwnAdvanceTakeTheFonts) {
    std::string err;
    auto face = ParseSvgFace(TinySvgFont(R"(<glyph unicode="a" d="M 0 0 L 200 300" />
<glyph unicode=" " horiz-adv-x="300" />
<glyph unicode="&amp;" horiz-adv-x="450" d="M 0 0 L 10 10" />
<glyph unicode="fi" d="M 0 0 L 10 10" />)"),
                             &err);
    ASSERT_TRUE(face) << err;
    ASSERT_NE(face->Find('a'), nullptr);
    EXPECT_EQ(face->Find('a')->right, 500);
    EXPECT_EQ(face->Find('x')->right, 400);
    ASSERT_NE(face->Find(' '), nullptr);
    EXPECT_EQ(face->Find(' ')->strokes.size(), 0u);
    EXPECT_EQ(face->Find(' ')->right, 300);
    ASSERT_NE(face->Find('&'), nullptr);
    EXPECT_EQ(face->Find('&')->right, 450);
    EXPECT_EQ(face->Find('f'), nullptr);
}

TEST(SvgFaceTest, RefusesBrokenPathsAndFontsWithoutMetrics) {
    std::string err;
    EXPECT_FALSE(
        ParseSvgFace(TinySvgFont(R"(<glyph unicode="a" d="M 0 0 A 5 5 0 0 0 10 10"/>)"), &err));
    EXPECT_NE(err.find("'a'"), std::string::npos) << err;
    EXPECT_FALSE(ParseSvgFace(TinySvgFont(R"(<glyph unicode="b" d="M 0 0 L 5"/>)"), &err));
    EXPECT_FALSE(ParseSvgFace("<svg><glyph unicode=\"a\" d=\"M 0 0 L 1 1\"/></svg>", &err));
    EXPECT_NE(err.find("metrics"), std::string::npos) << err;
    EXPECT_FALSE(ParseSvgFace("<svg></svg>", &err));
    EXPECT_FALSE(LoadSvgFace("/nonexistent/font.svg", &err));
}

TEST(SvgFaceTest, TheFaceLibraryServesEmsFacesFromTheSvgFontFolder) {
    const std::string dir = ::testing::TempDir() + "/svgfonts";
    ::mkdir(dir.c_str(), 0777);
    std::ofstream(dir + "/EMSTech.svg") << TinySvgFont("");
    FaceLibrary faces("/nonexistent-hershey", "/nonexistent-hand", "/nonexistent-fonts", dir);
    const std::vector<std::string> names = faces.KnownNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "ems-felix"), names.end());
    std::string err;
    const StrokeFace *tech = faces.Get("ems-tech", &err);
    ASSERT_TRUE(tech) << err;
    EXPECT_EQ(tech->name, "ems-tech");
    EXPECT_EQ(faces.Get("ems-tech", &err), tech);  // loaded once
    EXPECT_FALSE(faces.Get("ems-allure", &err));   // known, but not in the folder
    EXPECT_NE(err.find("EMSAllure.svg"), std::string::npos) << err;
}

TEST(InkTest, RawStrokeDataRoundTripsAndRefusesWhatTheKitRefuses) {
    PenPaths ink;
    ink.strokes = {{{1.4f, 2.6f}, {1.4f, 2.6f}, {5, 6}}, {{7, 8}}};
    std::vector<int16_t> raw = ToRawStrokes(ink);
    // The repeated point is dropped; each stroke ends in (-1, 0), the writing in (-1, -1).
    EXPECT_EQ(raw, (std::vector<int16_t>{1, 3, 5, 6, -1, 0, 7, 8, -1, 0, -1, -1}));
    PenPaths back;
    ASSERT_TRUE(FromRawStrokes(raw.data(), raw.size() / 2, back));
    ASSERT_EQ(back.strokes.size(), 2u);
    EXPECT_EQ(back.strokes[0].size(), 2u);
    struct Bad {
        const char *what;
        std::vector<int16_t> pairs;
    };
    const Bad bad[] = {
        {"no end", {1, 1, -1, 0}},
        {"empty stroke", {-1, 0, -1, -1}},
        {"end inside a stroke", {1, 1, -1, -1}},
        {"negative coordinate", {5, -3, -1, 0, -1, -1}},
        {"data after the end", {1, 1, -1, 0, -1, -1, 2, 2}},
    };
    for (const Bad &b : bad)
        EXPECT_FALSE(FromRawStrokes(b.pairs.data(), b.pairs.size() / 2, back)) << b.what;
}

TEST(InkTest, RawStrokeFileIsLittleEndianPairs) {
    PenPaths ink;
    ink.strokes = {{{258, 1}}};
    std::string path = ::testing::TempDir() + "/one.raw";
    ASSERT_TRUE(WriteRawStrokeFile(path, ink));
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, std::string("\x02\x01\x01\x00\xff\xff\x00\x00\xff\xff\xff\xff", 12));
    PenPaths back;
    std::string err;
    ASSERT_TRUE(ReadRawStrokeFile(path, back, &err)) << err;
    EXPECT_EQ(back.strokes[0][0].x, 258);
}

TEST(SampleMakerTest, ASampleDependsOnlyOnSeedAndIndex) {
    std::string err;
    auto face = ParseHersheyFace(TinyFace(), &err);
    ASSERT_TRUE(face) << err;
    TextSampler words = TextSampler::FromWords({"mix", "hit", "tux"}, {3, 2, 1}, 0.6f);
    SampleMaker a({{&*face, 1}}, nullptr, words, TextMix{}, 42);
    SampleMaker b({{&*face, 1}}, nullptr, words, TextMix{}, 42);
    SampleMaker c({{&*face, 1}}, nullptr, words, TextMix{}, 43);
    Sample late = a.Make(17);
    a.Make(3);
    Sample again = b.Make(17);  // a different history, the same sample
    EXPECT_EQ(late.text, again.text);
    EXPECT_EQ(ToRawStrokes(late.ink), ToRawStrokes(again.ink));
    EXPECT_NE(ToRawStrokes(c.Make(17).ink), ToRawStrokes(late.ink));
    EXPECT_FALSE(late.ink.strokes.empty());
}

// Makers of one seed over the tiny face, so that two of them differ only by the writer options
// a test turns on.
class SampleMakerOptions : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string err;
        face_ = ParseHersheyFace(TinyFace(), &err);
        ASSERT_TRUE(face_) << err;
    }
    SampleMaker Maker() const { return SampleMaker({{&*face_, 1}}, nullptr, words_, TextMix{}, 7); }

  private:
    std::optional<StrokeFace> face_;
    TextSampler words_ = TextSampler::FromWords({"Hux", "Hix"}, {1, 1}, 0.6f);
};

TEST_F(SampleMakerOptions, LeaveOtherSamplesAsTheyWereAndChangeOnlyTheirOwnHabits) {
    SampleMaker plain = Maker(), off = Maker(), loops = Maker(), rough = Maker();
    SampleMaker hurried = Maker(), coarse = Maker();
    off.SetLongLoops(0);
    off.SetRoughShapes(0);
    off.SetHurried(0);
    off.SetCoarseDigitiser(0);
    loops.SetLongLoops(1);
    rough.SetRoughShapes(1);
    hurried.SetHurried(1);
    coarse.SetCoarseDigitiser(1);
    for (uint64_t i = 0; i < 5; ++i) {
        Sample a = plain.Make(i), b = off.Make(i), c = loops.Make(i), d = rough.Make(i);
        Sample h = hurried.Make(i), k = coarse.Make(i);
        // Data sets made before the options existed are made again byte for byte.
        EXPECT_EQ(ToRawStrokes(a.ink), ToRawStrokes(b.ink));
        // The same writer, only with long loops or rough letters (a rough hand draws more
        // at random, so what it writes may differ).
        EXPECT_EQ(a.text, c.text);
        for (const Sample *s : {&c, &d}) {
            EXPECT_EQ(a.style.slantDeg, s->style.slantDeg);
            EXPECT_EQ(a.style.xHeight, s->style.xHeight);
        }
        EXPECT_GE(c.style.ascender, 1.15f);
        EXPECT_GE(c.style.descender, 1.15f);
        EXPECT_LE(c.style.widthScale, a.style.widthScale);
        EXPECT_EQ(a.style.ascender, d.style.ascender);
        EXPECT_GE(d.style.shapeVariation, 0.9f);
        EXPECT_GE(d.style.mixFaces, 0.25f);
        EXPECT_NE(ToRawStrokes(a.ink), ToRawStrokes(d.ink));
        // A hurried writer and a coarse tablet write the same text in the same size.
        EXPECT_EQ(a.text, h.text);
        EXPECT_EQ(a.text, k.text);
        EXPECT_EQ(a.style.xHeight, h.style.xHeight);
        EXPECT_GT(h.style.penStep, a.style.penStep);
        EXPECT_GT(h.style.hooks, 0.0f);
        EXPECT_EQ(h.style.staircase, 0.0f);
        EXPECT_EQ(k.style.hooks, 0.0f);
        EXPECT_GE(k.style.staircase, k.style.xHeight / 16 - 1e-4f);
        EXPECT_LE(k.style.staircase, std::max(1.0f, k.style.xHeight / 6) + 1e-4f);
        // A coarse tablet's pen moves along one axis at a time.
        const hwrtool::Ink ink = ToInk(k.ink);
        for (const auto &stroke : ink.strokes)
            for (size_t j = 1; j < stroke.size(); ++j)
                EXPECT_TRUE(stroke[j].x == stroke[j - 1].x || stroke[j].y == stroke[j - 1].y) << i;
    }
}

// A folder of fetched hand fonts: handfonts.txt and NAME.woff files. Any outline font serves
// as the file (FreeType reads it by its contents); DejaVu Sans comes with fonts-dejavu-core.
static std::string HandFontsFolder() {
    const std::string font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    EXPECT_TRUE(std::ifstream(font)) << font << " is missing (fonts-dejavu-core)";
    std::string dir = ::testing::TempDir() + "/handfonts";
    ::mkdir(dir.c_str(), 0777);
    for (const char *name : {"plain-hand", "caps-hand"}) {
        std::ifstream in(font, std::ios::binary);
        std::ofstream(dir + "/" + name + ".woff", std::ios::binary) << in.rdbuf();
    }
    std::ofstream(dir + "/handfonts.txt")
        << "# comment\n\nplain-hand   # trailing comment\ncaps-hand capitals\nnot-fetched\n";
    return dir;
}

TEST(FaceLibraryTest, HandFontsComeFromTheFolderListWithTheirCapitalsMark) {
    FaceLibrary faces("/nonexistent-hershey", HandFontsFolder());
    std::vector<std::string> names = faces.KnownNames();
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(names.end() - 3, names.end()),
              (std::vector<std::string>{"plain-hand", "caps-hand", "not-fetched"}));

    std::string err;
    const StrokeFace *plain = faces.Get("plain-hand", &err);
    ASSERT_TRUE(plain) << err;
    EXPECT_FALSE(plain->capitalsOnly);
    EXPECT_GT(plain->XHeight(), 0);
    ASSERT_TRUE(plain->Find('a'));
    EXPECT_FALSE(plain->Find('a')->strokes.empty());
    EXPECT_EQ(faces.Get("plain-hand", &err), plain);  // loaded once
    const StrokeFace *caps = faces.Get("caps-hand", &err);
    ASSERT_TRUE(caps) << err;
    EXPECT_TRUE(caps->capitalsOnly);

    EXPECT_FALSE(faces.Get("not-fetched", &err));  // listed, but no file
    EXPECT_FALSE(err.empty());
    err.clear();
    EXPECT_FALSE(faces.Get("nobody", &err));
    EXPECT_NE(err.find("fetch-handfonts.sh"), std::string::npos) << err;
}

// The tools' --faces lists: a typing slip must stop the tool, not train on weight 0.
TEST(FaceLibraryTest, FaceMixListsTakeNamesAndWeightsAndRefuseSlips) {
    FaceLibrary faces("/nonexistent-hershey", HandFontsFolder());
    std::vector<SampleMaker::FaceChoice> mix;
    std::string err;
    ASSERT_TRUE(ParseFaceMix("plain-hand:2.5,,caps-hand", faces, &mix, &err)) << err;
    ASSERT_EQ(mix.size(), 2u);
    EXPECT_EQ(mix[0].face->name, "plain-hand");
    EXPECT_EQ(mix[0].weight, 2.5f);
    EXPECT_EQ(mix[1].face->name, "caps-hand");
    EXPECT_EQ(mix[1].weight, 1.0f);

    const struct {
        const char *list;
        const char *error;  // a part of the message
    } kRefused[] = {
        {"plain-hand:x", "'x' in 'plain-hand:x' is not a number above 0"},
        {"plain-hand:", "'' in 'plain-hand:'"},
        {"plain-hand:1x", "'1x'"},
        {"plain-hand:0", "'0'"},
        {"plain-hand:-1", "'-1'"},
        {"plain-hand:nan", "'nan'"},
        {"plain-hand:inf", "'inf'"},
        {"plain-hand:1,nobody:1", "nobody"},
        {"", "no faces"},
        {",", "no faces"},
    };
    for (const auto &c : kRefused) {
        err.clear();
        EXPECT_FALSE(ParseFaceMix(c.list, faces, &mix, &err)) << c.list;
        EXPECT_NE(err.find(c.error), std::string::npos) << c.list << ": " << err;
    }
}

// The tiny face written as it stands, for the composer's layout tests.
class TextComposerTest : public testing::Test {
  protected:
    void SetUp() override {
        std::string err;
        face_ = ParseHersheyFace(TinyFace(), &err);
        ASSERT_TRUE(face_) << err;
        hand_.emplace(Hand::Plain(*face_, nullptr));
        composer_.emplace(*hand_);
    }
    std::optional<StrokeFace> face_;
    std::optional<Hand> hand_;
    std::optional<TextComposer> composer_;
};

TEST_F(TextComposerTest, LongLoopsRaiseCapitalsOverAnUnchangedBody) {
    WriterStyle style;
    style.letterJitter = 0;
    WriterStyle loopy = style;
    Random draw(3);
    loopy.LengthenLoops(draw);
    loopy.widthScale = style.widthScale;
    Random r1(4), r2(4);
    PenPaths usual = composer_->Layout("Hu", style, r1), tall = composer_->Layout("Hu", loopy, r2);
    ASSERT_EQ(usual.strokes.size(), tall.strokes.size());
    // H's stems reach higher by the writer's ascender; u's body keeps its place and size.
    float rise = -1 - BoundsOf(usual.strokes[0]).minY;
    ASSERT_GT(rise, 0.1f);
    EXPECT_NEAR(-1 - BoundsOf(tall.strokes[0]).minY, rise * loopy.ascender, 1e-3f);
    Box u0 = BoundsOf(usual.strokes.back()), u1 = BoundsOf(tall.strokes.back());
    EXPECT_NEAR(u0.minY, u1.minY, 1e-4f);
    EXPECT_NEAR(u0.maxY, u1.maxY, 1e-4f);
}

TEST_F(TextComposerTest, DelayedMarksAreWrittenAfterTheWord) {
    WriterStyle style;
    style.letterJitter = 0;
    style.delayMarks = 1;
    Random rng(1);
    PenPaths ink = composer_->Layout("iu", style, rng);
    // i's stem, u's two strokes, then i's dot.
    ASSERT_EQ(ink.strokes.size(), 4u);
    EXPECT_LT(BoundsOf(ink.strokes.back()).maxY, -0.9f);  // the dot sits above the x-height
    style.delayMarks = 0;
    PenPaths inOrder = composer_->Layout("iu", style, rng);
    EXPECT_LT(BoundsOf(inOrder.strokes[1]).maxY, -0.9f);
}

TEST_F(TextComposerTest, PrintLettersLinkWhenTheWriterConnects) {
    WriterStyle style;
    style.letterJitter = 0;
    style.letterGap = 0.1f;
    Random rng(2);
    // "uu": two strokes each; a link runs the second stroke of the first u into the second u.
    EXPECT_EQ(composer_->Layout("uu", style, rng).strokes.size(), 4u);
    style.connect = 1;
    PenPaths linked = composer_->Layout("uu", style, rng);
    ASSERT_EQ(linked.strokes.size(), 3u);
    EXPECT_GT(BoundsOf(linked.strokes[1]).Width(), 1.0f);  // it spans both letters
    // Never across a word gap.
    EXPECT_EQ(composer_->Layout("u u", style, rng).strokes.size(), 4u);
}

bool SameStrokes(const HandGlyph &a, const HandGlyph &b) {
    if (a.strokes.size() != b.strokes.size())
        return false;
    for (size_t i = 0; i < a.strokes.size(); ++i) {
        if (a.strokes[i].size() != b.strokes[i].size())
            return false;
        for (size_t k = 0; k < a.strokes[i].size(); ++k)
            if (std::fabs(a.strokes[i][k].x - b.strokes[i][k].x) > 1e-4f ||
                std::fabs(a.strokes[i][k].y - b.strokes[i][k].y) > 1e-4f)
                return false;
    }
    return true;
}

TEST(HandTest, EachWriterFormsTheFacesLettersInOwnWay) {
    std::string err;
    auto face = ParseHersheyFace(TinyFace(), &err);
    ASSERT_TRUE(face) << err;
    Hand plain = Hand::Plain(*face, nullptr);
    // In x-height units: 'u' sits on the baseline and reaches the x-height.
    Box u;
    for (const Stroke &st : plain.Find('u')->strokes)
        for (Point p : st)
            u.Add(p);
    EXPECT_NEAR(u.minY, -1, 1e-5);
    EXPECT_NEAR(u.maxY, 0, 0.8);
    WriterStyle style;
    style.reverse = 0;
    Random rng(9);
    // No variation: the face's own glyphs.
    EXPECT_TRUE(
        SameStrokes(*Hand::Draw({{&*face, 1}}, nullptr, style, rng).Find('u'), *plain.Find('u')));
    style.shapeVariation = 0.8f;
    Hand a = Hand::Draw({{&*face, 1}}, nullptr, style, rng);
    Hand b = Hand::Draw({{&*face, 1}}, nullptr, style, rng);
    EXPECT_FALSE(SameStrokes(*a.Find('H'), *plain.Find('H')));
    EXPECT_FALSE(SameStrokes(*a.Find('H'), *b.Find('H')));
    // Still a letter of about the same size.
    Box h;
    for (const Stroke &st : a.Find('H')->strokes)
        for (Point p : st)
            h.Add(p);
    EXPECT_NEAR(h.maxY, 0, 0.4);
    EXPECT_NEAR(h.minY, plain.Find('H')->strokes[0][0].y, 0.6);
}

TEST(HandTest, CapitalsOnlyFacesWriteOnlyCapitals) {
    std::string err;
    auto face = ParseHersheyFace(TinyFace(), &err);
    auto caps = ParseHersheyFace(TinyFace(), &err);
    ASSERT_TRUE(face && caps) << err;
    caps->name = "caps";
    caps->capitalsOnly = true;
    WriterStyle style;
    style.mixFaces = 1;  // every letter borrowed if it could be
    for (uint64_t seed = 0; seed < 20; ++seed) {
        Random rng(seed);
        Hand hand = Hand::Draw({{&*face, 1}, {&*caps, 100}}, nullptr, style, rng);
        EXPECT_NE(hand.name(), "caps");
        // A capitals-only face is scaled by its cap height, the main face by its x-height: the
        // same 'u' glyph comes out at one size only when it is the main face's.
        EXPECT_TRUE(SameStrokes(*hand.Find('u'), *Hand::Plain(*face, nullptr).Find('u')));
    }
}

TEST(AugmentTest, PenSpeedSamplingFollowsTheStepAndKeepsTheEnds) {
    PenPaths ink;
    ink.strokes = {{{0, 0}, {100, 0}}};
    Random rng(5);
    ResampleByPenSpeed(ink, 4, 0, rng);
    const Stroke &s = ink.strokes[0];
    EXPECT_EQ(s.front().x, 0);
    EXPECT_EQ(s.back().x, 100);
    // Full speed in the middle: about 100 / 4 points, fewer than with a slower pen.
    EXPECT_GT(s.size(), 20u);
    EXPECT_LT(s.size(), 45u);
    PenPaths slow;
    slow.strokes = {{{0, 0}, {100, 0}}};
    ResampleByPenSpeed(slow, 2, 0, rng);
    EXPECT_GT(slow.strokes[0].size(), s.size());
}

// A coarse digitiser: every point on the grid, every move one step along x or along y, close
// to the straight way, and the stroke still runs from where it began to where it ended.
TEST(AugmentTest, StaircaseMovesOneGridStepAlongAnAxisAtATime) {
    auto near = [](Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y) < 1e-3f; };
    PenPaths ink;
    ink.strokes.push_back({{1, 1}, {41, 23}, {41, 61}});
    ink.strokes.push_back({{100, 100}});
    const float step = 4;
    Staircase(ink, step);
    ASSERT_EQ(ink.strokes.size(), 2u);
    const Stroke &s = ink.strokes[0];
    EXPECT_TRUE(near(s.front(), {0, 0}));
    EXPECT_TRUE(near(s.back(), {40, 60}));
    for (size_t i = 1; i < s.size(); ++i) {
        const float dx = std::fabs(s[i].x - s[i - 1].x), dy = std::fabs(s[i].y - s[i - 1].y);
        EXPECT_TRUE((dx == step && dy == 0) || (dx == 0 && dy == step)) << "point " << i;
    }
    // Close to the straight way: no point of the first leg lies more than a step off it.
    for (const Point &p : s) {
        if (p.y > 24)
            break;
        const float off = std::fabs(22 * p.x - 40 * p.y) / std::hypot(22.f, 40.f);
        EXPECT_LE(off, step) << p.x << "," << p.y;
    }
    EXPECT_TRUE(near(ink.strokes[1][0], {100, 100}));
    Staircase(ink, 0);  // no digitiser grid: unchanged
    EXPECT_TRUE(near(ink.strokes[0].back(), {40, 60}));

    // Grids finer and coarser than the writing's points, and one of fractional cells.
    for (float cell : {1.0f, 3.0f, 7.5f}) {
        PenPaths w;
        w.strokes = {{{10, 10}, {70, 40}, {75, 90}}, {{5, 5}}};
        Staircase(w, cell);
        ASSERT_EQ(w.strokes.size(), 2u) << cell;
        EXPECT_EQ(w.strokes[1].size(), 1u) << cell;
        const Stroke &t = w.strokes[0];
        ASSERT_GT(t.size(), 2u) << cell;
        EXPECT_LE(std::hypot(t.front().x - 10, t.front().y - 10), cell) << cell;
        EXPECT_LE(std::hypot(t.back().x - 75, t.back().y - 90), cell) << cell;
        for (size_t k = 0; k < t.size(); ++k) {
            EXPECT_NEAR(t[k].x / cell, std::round(t[k].x / cell), 1e-3f) << cell;
            EXPECT_NEAR(t[k].y / cell, std::round(t[k].y / cell), 1e-3f) << cell;
            if (k == 0)
                continue;
            const float dx = std::fabs(t[k].x - t[k - 1].x), dy = std::fabs(t[k].y - t[k - 1].y);
            EXPECT_TRUE((dx == 0) != (dy == 0)) << cell << " at " << k;
            EXPECT_NEAR(dx + dy, cell, 1e-3f) << cell << " at " << k;
        }
    }
}

// Hooks grow a stroke at its ends by a short tick and leave the stroke's own points as they
// were; with no chance of a hook nothing changes and no random number is drawn.
TEST(AugmentTest, HooksAddAShortTickWhereThePenLandsAndLifts) {
    PenPaths ink;
    ink.strokes = {{{0, 0}, {20, 0}, {40, 0}, {60, 0}}, {{0, 10}}};
    const Stroke before = ink.strokes[0];
    const float scale = 50;
    Random rng(3);
    AddHooks(ink, 1, scale, rng);
    const Stroke &s = ink.strokes[0];
    ASSERT_EQ(s.size(), before.size() + 4);
    for (size_t k = 0; k < before.size(); ++k) {
        EXPECT_EQ(s[2 + k].x, before[k].x);
        EXPECT_EQ(s[2 + k].y, before[k].y);
    }
    // Each hook: its far end 0.04 to 0.12 of the scale from the stroke's end, and a point
    // halfway along it.
    const Point ends[][3] = {{s[0], s[1], s[2]}, {s[s.size() - 1], s[s.size() - 2], s.end()[-3]}};
    for (const auto &h : ends) {
        const float len = std::hypot(h[0].x - h[2].x, h[0].y - h[2].y);
        EXPECT_GE(len, 0.04f * scale - 1e-3f);
        EXPECT_LE(len, 0.12f * scale + 1e-3f);
        EXPECT_NEAR(h[1].x, (h[0].x + h[2].x) / 2, 1e-3f);
        EXPECT_NEAR(h[1].y, (h[0].y + h[2].y) / 2, 1e-3f);
    }
    // A single point is no stroke to hook.
    EXPECT_EQ(ink.strokes[1].size(), 1u);

    PenPaths none;
    none.strokes = {before};
    Random a(5), b(5);
    AddHooks(none, 0, scale, a);
    EXPECT_EQ(none.strokes[0].size(), before.size());
    EXPECT_EQ(a.Next(), b.Next());
}

TEST(AugmentTest, ShearLeansTopsToTheRight) {
    PenPaths ink;
    ink.strokes = {{{0, 0}, {0, -10}}};
    Shear(ink, 45);
    EXPECT_NEAR(ink.strokes[0][1].x, 10, 1e-4);
    EXPECT_EQ(ink.strokes[0][0].x, 0);
}

TEST(InkPngTest, WritesAPngFile) {
    PenPaths ink;
    ink.strokes = {{{0, 0}, {30, 10}}};
    std::string path = ::testing::TempDir() + "/ink.png";
    std::string err;
    ASSERT_TRUE(WriteInkPng(path, ink, PngOptions{}, &err)) << err;
    std::ifstream in(path, std::ios::binary);
    char sig[8];
    in.read(sig, 8);
    EXPECT_EQ(std::string(sig, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    PenPaths empty;
    EXPECT_FALSE(WriteInkPng(path, empty, PngOptions{}, &err));
}

namespace {

// A picture with thick strokes drawn by a callback deciding which pixels are ink.
template <typename F>
std::vector<unsigned char> Picture(int w, int h, F ink) {
    std::vector<unsigned char> img(size_t(w) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img[size_t(y) * w + x] = ink(x, y) ? 1 : 0;
    return img;
}

}  // namespace

TEST(OutlineFaceTest, ABarBecomesOneStrokeDrawnFromTheLeft) {
    auto img = Picture(40, 12, [](int x, int y) { return x >= 3 && x <= 36 && y >= 4 && y <= 7; });
    std::vector<Stroke> s = TraceCentreLines(img, 40, 12);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_LT(s[0].front().x, s[0].back().x);
    EXPECT_GT(s[0].back().x - s[0].front().x, 25);
    for (const Point &p : s[0])
        EXPECT_NEAR(p.y, 5.5, 1.6);
}

TEST(OutlineFaceTest, ACrossIsTwoStraightStrokesAndARingOneClosedStroke) {
    auto cross = Picture(41, 41, [](int x, int y) {
        return (std::abs(x - 20) <= 1 && y >= 4 && y <= 36) ||
               (std::abs(y - 20) <= 1 && x >= 4 && x <= 36);
    });
    std::vector<Stroke> s = TraceCentreLines(cross, 41, 41);
    ASSERT_EQ(s.size(), 2u);  // straight through the crossing, not four arms
    for (const Stroke &st : s)
        EXPECT_GT(PathLength(st), 25);

    auto ring = Picture(41, 41, [](int x, int y) {
        double r = std::hypot(x - 20, y - 20);
        return r >= 11 && r <= 14;
    });
    s = TraceCentreLines(ring, 41, 41);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_LT(std::hypot(s[0].front().x - s[0].back().x, s[0].front().y - s[0].back().y), 3);
    EXPECT_GT(PathLength(s[0]), 60);  // about 2 pi 12.5
}
