// hwr.local.letter and hwr.local.gesture through the kit's public interface: the real
// libvra_hwr.so loading the real libvra_hwr_local_recog.so with the shipped dictionaries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "KitTestSupport.h"
#include "vra_hwr.h"

namespace {

using Points = std::vector<std::pair<int, int>>;
using Writing = std::vector<int16_t>;

// Strokes through the given corner points, each edge drawn with points every 8 pixels, as a
// digitiser reports a pen.
Writing Write(const std::vector<Points> &strokes) {
    // Each edge is cut into n = max(1, length / 8) integer-interpolated steps: (20, 20) to (20,
    // 300) has length 280, so n = 35 and steps of exactly 8, while (20, 300) to (200, 300) has
    // length 180, n = 22 and steps of 8 or 9.
    std::vector<Points> drawn;
    for (const Points &s : strokes) {
        Points d;
        for (size_t i = 0; i < s.size(); ++i) {
            // Only the first point is added alone; each edge adds its points from k = 1, so a
            // corner shared by two edges appears once.
            if (i == 0) {
                d.push_back(s[0]);
                continue;
            }
            const auto [x0, y0] = s[i - 1];
            const auto [x1, y1] = s[i];
            // The floor of 1 makes an edge shorter than 8 pixels, or of zero length, still add its
            // end point, and keeps the division below from being by zero.
            const int n = std::max(1, int(std::hypot(x1 - x0, y1 - y0) / 8));
            for (int k = 1; k <= n; ++k)
                d.push_back({x0 + (x1 - x0) * k / n, y0 + (y1 - y0) * k / n});
        }
        drawn.push_back(std::move(d));
    }
    return kit_test::Writing(drawn);
}

// 49 points on the ellipse, the last repeating the first at (cx, cy - ry), handed to Write; for
// Ellipse(150, 150, 90, 130) the edges are about 12 to 17 pixels long, so Write gives each one or
// two steps.
Writing Ellipse(int cx, int cy, int rx, int ry) {
    Points p;
    for (int i = 0; i <= 48; ++i) {
        const double a = -M_PI / 2 - 2 * M_PI * i / 48;  // from the top, counter-clockwise
        p.push_back(
            {cx + int(std::lround(rx * std::cos(a))), cy + int(std::lround(ry * std::sin(a)))});
    }
    return Write({p});
}

// Copies each text into a std::string, so it must run before the result is freed.
std::vector<std::string> Texts(const HwrRecogResult &r) {
    std::vector<std::string> out;
    for (uint32_t i = 0; i < r.count; ++i)
        out.push_back(r.items[i].text);
    return out;
}

// Space-separated candidates for failure messages; an empty list gives an empty string.
std::string Join(const std::vector<std::string> &texts) {
    std::string s;
    for (const std::string &t : texts)
        s += (s.empty() ? "" : " ") + t;
    return s;
}

class LetterPlugin : public testing::Test {
  protected:
    // Every test needs the system session before the kit is used; TearDown releases the kit after
    // each one.
    void SetUp() override { ASSERT_EQ(sys.InitCode(), 0); }
    void TearDown() override { vra_hwr_release(); }

    void Init(const std::string &datapath) {
        // Released first so that the kit is initialised afresh with this data path.
        vra_hwr_release();
        ASSERT_EQ(vra_hwr_init(("datapath=" + datapath).c_str()), 0);
    }
    uint32_t StartOk(const std::string &config) {
        uint32_t id = 0;
        // EXPECT rather than ASSERT: a failed start is reported with its configuration, id stays 0
        // and the test goes on.
        EXPECT_EQ(vra_hwr_session_start(config.c_str(), &id), 0) << config;
        return id;
    }
    // The candidates of one recognition; `code` receives its result.
    std::vector<std::string> Recog(uint32_t id, const Writing &w, const char *config,
                                   int *code = nullptr) {
        HwrRecogResult result{};
        // The length is in bytes, two per int16_t value: a writing of 100 values passes 200.
        const int c =
            vra_hwr_recog(id, w.data(), static_cast<uint32_t>(w.size() * 2), config, &result);
        // A caller that asks for the code checks it itself; otherwise anything but 0 fails the
        // test.
        if (code)
            *code = c;
        else
            EXPECT_EQ(c, 0) << (config ? config : "");
        // These keys return text only, never value arrays.
        for (uint32_t i = 0; i < result.count; ++i) {
            EXPECT_EQ(result.items[i].values, nullptr);
            EXPECT_EQ(result.items[i].value_count, 0u);
        }
        std::vector<std::string> texts = Texts(result);
        vra_hwr_free_recog_result(&result);
        return texts;
    }

    kit_test::SysSession sys;
};

// Each row opens its own session on the shipped data, recognises once with the row's call
// configuration (none when call is null) and stops; only the first candidate is checked against
// acceptable.
TEST_F(LetterPlugin, ShippedSetsRecogniseWriting) {
    Init(QV_SHIPPED_DATA_DIR);
    struct Row {
        const char *session;
        Writing writing;
        std::vector<std::string> acceptable;  // the first candidate is one of these
        const char *call = nullptr;
    } rows[] = {
        {"capkey=hwr.local.letter", Write({{{20, 20}, {20, 300}, {200, 300}}}), {"L"}},
        {"capkey=hwr.local.letter",
         Write({{{30, 300}, {110, 20}, {190, 300}}, {{60, 200}, {160, 200}}}),
         {"A"}},
        {"capkey=hwr.local.letter",
         Write({{{20, 20}, {200, 20}, {20, 300}, {200, 300}}}),
         {"Z", "z", "2"}},
        {"capkey=hwr.local.letter", Ellipse(150, 150, 90, 130), {"O", "o", "0"}},
        {"capkey=hwr.local.letter",
         Write({{{100, 20}, {100, 300}}, {{20, 160}, {180, 160}}}),
         {"+", "t"}},
        // Chinese through the resource prefix zh_. Alone, one or two lines are as much "-", "_"
        // or "=" as they are characters.
        {"capkey=hwr.local.letter,resPrefix=zh_",
         Write({{{20, 150}, {300, 150}}}),
         {"一", "-", "_"}},
        {"capkey=hwr.local.letter,resPrefix=zh_",
         Write({{{20, 150}, {300, 150}}}),
         {"一"},
         "recogrange=gb"},
        {"capkey=hwr.local.letter,resPrefix=zh_",
         Write({{{70, 110}, {250, 105}}, {{20, 210}, {300, 205}}}),
         {"二"},
         "recogrange=gb"},
        {"capkey=hwr.local.letter,resPrefix=zh_",
         Write({{{40, 40}, {280, 40}}, {{60, 160}, {260, 160}}, {{20, 290}, {300, 290}}}),
         {"三"}},
        {"capkey=hwr.local.letter,resPrefix=zh_",
         Write({{{20, 150}, {300, 150}}, {{160, 20}, {160, 300}}}),
         {"十"}},
        {"capkey=hwr.local.letter,resPrefix=zh_",
         Write({{{40, 40}, {40, 280}}, {{40, 40}, {260, 40}, {260, 280}}, {{40, 270}, {260, 270}}}),
         {"口"}},
        // ... and 人 as much "^".
        {"capkey=hwr.local.letter,resPrefix=zh_",
         Write({{{160, 20}, {150, 140}, {30, 300}}, {{150, 140}, {300, 300}}}),
         {"人", "^", "入"}},
        {"capkey=hwr.local.letter,resPrefix=zh_",
         Write({{{160, 20}, {150, 140}, {30, 300}}, {{150, 140}, {300, 300}}}),
         {"人", "入", "八"},
         "recogrange=gb"},
        // Gestures: code - 1 as text; line right is gesture 1, line up gesture 7.
        {"capkey=hwr.local.gesture", Write({{{20, 150}, {300, 150}}}), {"0"}},
        {"capkey=hwr.local.gesture", Write({{{150, 300}, {150, 20}}}), {"6"}},
        {"capkey=hwr.local.gesture", Write({{{20, 150}, {150, 280}, {300, 20}}}), {"22"}},
    };
    for (const Row &r : rows) {
        const uint32_t id = StartOk(r.session);
        const std::vector<std::string> texts = Recog(id, r.writing, r.call);
        ASSERT_FALSE(texts.empty()) << r.session;
        EXPECT_NE(std::find(r.acceptable.begin(), r.acceptable.end(), texts[0]), r.acceptable.end())
            << r.session << " gave " << Join(texts);
        // At most the 10 the session's key table asks for; a gesture is only ever the first.
        if (std::string(r.session).find("gesture") != std::string::npos) {
            EXPECT_EQ(texts.size(), 1u);
        } else {
            EXPECT_LE(texts.size(), 10u);
        }
        EXPECT_EQ(vra_hwr_session_stop(id), 0);
    }
}

// One square writing in every row; each row fixes the call's return code and the exact number of
// candidates, so an unsupported range yields no candidates, and the gesture key takes the letter
// keys and still gives one.
TEST_F(LetterPlugin, CallConfigurationOfTheLetterAndGestureKeys) {
    Init(QV_SHIPPED_DATA_DIR);
    // A square: many characters look like it, so every count asked for is there.
    const Writing square =
        Write({{{40, 40}, {40, 280}}, {{40, 40}, {260, 40}, {260, 280}}, {{40, 270}, {260, 270}}});
    struct Row {
        const char *session;
        const char *call;
        int code;
        size_t count;
    } rows[] = {
        {"capkey=hwr.local.letter", "candnum=3", 0, 3},
        {"capkey=hwr.local.letter,candnum=2", nullptr, 0, 2},
        // The digit range holds ten classes of twelve records each: the engine's 100 nearest
        // templates (each record also matched with the strokes reversed) cover nine of them.
        {"capkey=hwr.local.letter", "recogrange=number", 0, 9},
        {"capkey=hwr.local.letter", "recogrange=gb", HWR_ERR_NOT_SUPPORTED, 0},
        {"capkey=hwr.local.letter,resPrefix=zh_", "recogrange=gb,candnum=5", 0, 5},
        // Only the Latin script needs sublang; English letters are not "latin" resources.
        {"capkey=hwr.local.letter", "sublang=klingon", 0, 10},
        {"capkey=hwr.local.gesture", "recogrange=gb,candnum=5,sublang=x,dispcode=totraditional", 0,
         1},
    };
    for (const Row &r : rows) {
        const uint32_t id = StartOk(r.session);
        int code = 0;
        // Passing code turns off Recog's own check, so rows expecting an error do not fail there.
        const std::vector<std::string> texts = Recog(id, square, r.call, &code);
        EXPECT_EQ(code, r.code) << r.session << " / " << (r.call ? r.call : "");
        EXPECT_EQ(texts.size(), r.count) << r.session << " / " << (r.call ? r.call : "");
        EXPECT_EQ(vra_hwr_session_stop(id), 0);
    }
}

TEST_F(LetterPlugin, ResourceSetsOfOtherScriptsAndBrokenOnes) {
    // Resource sets made from the shipped Latin dictionary: a sub-language script, a Tibetan
    // set whose map turns "L" into two Tibetan letters, and a cut dictionary.
    kit_test::TempDir dir;
    // The shipped folder's path ends with a separator, since file names are appended to it
    // directly; the size check makes sure a real dictionary was read.
    const std::string dic = kit_test::ReadFile(std::string(QV_SHIPPED_DATA_DIR) + "letter.dic");
    ASSERT_GT(dic.size(), 1000u);
    dir.Write("la_letter.conf", "language: latin\n");
    dir.Write("la_letter.dic", dic);
    dir.Write("bo_letter.conf", "language: tibetan\nrecogRange: tibetan\n");
    dir.Write("bo_letter.dic", dic);
    dir.Write("bo_tibetanmap.txt", "004c 0f400f71\n");
    dir.Write("cut_letter.conf", "language: english\n");
    // The cut set loses its last 100 bytes, so its conf and dictionary exist but the engine
    // session cannot start.
    dir.Write("cut_letter.dic", dic.substr(0, dic.size() - 100));
    // Like the Tibetan set but with no nomap_tibetanmap.txt, so its start fails as a missing
    // resource.
    dir.Write("nomap_letter.conf", "language: tibetan\nrecogRange: tibetan\n");
    dir.Write("nomap_letter.dic", dic);
    // The folder path gets a trailing separator, as the shipped one has.
    Init(dir.Path() + "/");

    struct StartRow {
        const char *session;
        int code;
    } starts[] = {
        {"capkey=hwr.local.letter,resPrefix=cut_", HWR_ERR_ENGINE_SESSION},
        {"capkey=hwr.local.letter,resPrefix=nomap_", HWR_ERR_RESOURCE_MISSING},
        {"capkey=hwr.local.letter,resPrefix=none_", HWR_ERR_RESOURCE_MISSING},
        {"capkey=hwr.local.gesture", HWR_ERR_RESOURCE_MISSING},
        {"capkey=hwr.local.letter,resPrefix=la_,realtime=yes", HWR_ERR_NOT_SUPPORTED},
    };
    // Each start must fail with its code: none_ has no files, the temporary folder holds no
    // gesture dictionary, and realtime=yes is refused even for the complete la_ set.
    for (const StartRow &r : starts) {
        uint32_t id = 0;
        EXPECT_EQ(vra_hwr_session_start(r.session, &id), r.code) << r.session;
    }

    const Writing l = Write({{{20, 20}, {20, 300}, {200, 300}}});
    const uint32_t la = StartOk("capkey=hwr.local.letter,resPrefix=la_");
    int code = 0;
    // The latin script needs a known sub-language on every call: none gives HWR_ERR_NO_SUBLANG and
    // an unknown one HWR_ERR_CONFIG, both with no candidates.
    EXPECT_TRUE(Recog(la, l, nullptr, &code).empty());
    EXPECT_EQ(code, HWR_ERR_NO_SUBLANG);
    EXPECT_TRUE(Recog(la, l, "sublang=esperanto", &code).size() > 0);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(Recog(la, l, "sublang=klingon", &code).empty());
    EXPECT_EQ(code, HWR_ERR_CONFIG);
    EXPECT_EQ(vra_hwr_session_stop(la), 0);

    // Writing l is the "L" shape, so the expected top text is the map's two-unit value for "L",
    // not "L" itself.
    const uint32_t bo = StartOk("capkey=hwr.local.letter,resPrefix=bo_");
    const std::vector<std::string> texts = Recog(bo, l, nullptr);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0], "\u0F40\u0F71");
    EXPECT_EQ(vra_hwr_session_stop(bo), 0);
}

// Both sessions use the same zh_ resources, and a is stopped before b's call.
TEST_F(LetterPlugin, SessionsShareTheDictionaryAndReportUsage) {
    Init(QV_SHIPPED_DATA_DIR);
    const uint32_t a = StartOk("capkey=hwr.local.letter,resPrefix=zh_");
    const uint32_t b = StartOk("capkey=hwr.local.letter,resPrefix=zh_");
    const Writing one = Write({{{20, 150}, {300, 150}}});
    EXPECT_EQ(Recog(a, one, "candnum=1,recogrange=gb"), std::vector<std::string>{"一"});
    EXPECT_EQ(vra_hwr_session_stop(a), 0);
    // The other session still reads the dictionary the first one gave back.
    EXPECT_EQ(Recog(b, one, "candnum=1,recogrange=gb"), std::vector<std::string>{"一"});
    EXPECT_EQ(vra_hwr_session_stop(b), 0);
    // After one recognition in each of the two sessions the history holds two entries; the last
    // records the key without its resource prefix, the top text and the writing's bytes, two per
    // value.
    const auto history = sys.History();
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history.back().capkey, "hwr.local.letter");
    EXPECT_EQ(history.back().result, "一");
    EXPECT_EQ(history.back().data.size(), one.size() * 2);
}

}  // namespace
