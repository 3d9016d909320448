// The dictionaries in resources/hwr are sound and recognise plain writing.
#include <gtest/gtest.h>

#include "EngineFixtures.h"
#include "KitTestSupport.h"

using namespace chareng_test;

namespace {

// Reads the named file under QV_HWR_RESOURCES and copies its bytes into a vector, the form the
// engine and the dictionary check take.
std::vector<uint8_t> ReadResource(const std::string &name) {
    const std::string bytes = kit_test::ReadFile(std::string(QV_HWR_RESOURCES) + "/" + name);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// One case: a dictionary file, the mask set as kCharParamRange, one writing, and the codes
// accepted as the first candidate.
struct Row {
    const char *file;
    uint32_t range;
    Pairs writing;
    std::vector<uint16_t> acceptable;  // the first candidate is one of these
};

TEST(ShippedDictionariesTest, RecogniseSimpleWriting) {
    // The two zh_letter.dic rows draw the same line under two masks: with 0x3F1F a dash or
    // underscore may also come first, with 0x3F00 only U+4E00 passes.
    const Row rows[] = {
        {"letter.dic", 0x1F, Line(100, 10, 100, 300), {'1', 'l', 'I', '|'}},
        {"letter.dic", 0x1F, Circle(150, 150, 120), {'o', 'O', '0'}},
        {"letter.dic", 0x1F, Polyline({{20, 20}, {20, 300}, {200, 300}}), {'L'}},
        {"zh_letter.dic", 0x3F1F, Line(10, 150, 300, 150), {0x4E00, '-', '_'}},
        {"zh_letter.dic", 0x3F00, Line(10, 150, 300, 150), {0x4E00}},
        {"gesture.dic", 0x80, Line(10, 150, 300, 150), {1}},
        {"gesture.dic", 0x80, Line(150, 300, 150, 10), {7}},
    };
    // Each row loads its dictionary into a new Engine and sets its own range, so no setting
    // carries over from the row before.
    for (const Row &row : rows) {
        std::vector<uint8_t> image = ReadResource(row.file);
        ASSERT_FALSE(image.empty()) << row.file;
        // The image must pass CharEngineCheckDictionary before an engine is built from it; a file
        // that fails stops the test at that row.
        ASSERT_EQ(CharEngineCheckDictionary(image.data(), image.size()), 0) << row.file;
        Engine e(image);
        ASSERT_NE(e.h, nullptr);
        e.Set(kCharParamRange, static_cast<int32_t>(row.range));
        // The special-code table is filled with 1, 2, … kCharSpecialCodes; the gesture rows then
        // expect small codes such as 1 and 7.
        std::vector<uint16_t> gestureCodes(kCharSpecialCodes);
        for (int i = 0; i < kCharSpecialCodes; ++i)
            gestureCodes[i] = static_cast<uint16_t>(i + 1);
        CharEngineSetParam(e.h, kCharParamSpecial, gestureCodes.data());
        const auto r = e.Recog(row.writing);
        ASSERT_FALSE(r.codes.empty()) << row.file;
        // On failure the message names the file and prints the code in hex after "U+".
        EXPECT_NE(std::find(row.acceptable.begin(), row.acceptable.end(), r.codes[0]),
                  row.acceptable.end())
            << row.file << ": got U+" << std::hex << r.codes[0];
    }
}

// The gesture recogniser of the shipped dictionary: a rectangle or a triangle is one whichever
// corner the pen starts at and whichever way it goes round, in one stroke or in several.
TEST(ShippedDictionariesTest, ClosedGesturesFromAnyCornerInEitherDirection) {
    std::vector<uint8_t> image = ReadResource("gesture.dic");
    Engine e(image);
    ASSERT_NE(e.h, nullptr);
    e.Set(kCharParamRange, 0x80);
    std::vector<uint16_t> gestureCodes(kCharSpecialCodes);
    for (int i = 0; i < kCharSpecialCodes; ++i)
        gestureCodes[i] = static_cast<uint16_t>(i + 1);
    CharEngineSetParam(e.h, kCharParamSpecial, gestureCodes.data());
    struct Shape {
        uint16_t code;
        std::vector<kit_test::Point> corners;
    };
    const Shape shapes[] = {
        {39, {{20, 40}, {300, 40}, {300, 240}, {20, 240}}},
        {38, {{160, 20}, {300, 260}, {20, 260}}},
    };
    for (const Shape &shape : shapes) {
        const size_t n = shape.corners.size();
        for (size_t start = 0; start < n; ++start) {
            for (int way : {1, -1}) {
                std::vector<kit_test::Point> round;
                // Builds n+1 corners that end where they began. For n=4, start=0, way=-1 the index
                // gives 0, 3, 2, 1, 0. The two added n keep the sum above zero before the modulo
                // when way is -1.
                for (size_t k = 0; k <= n; ++k)
                    round.push_back(
                        shape.corners[(start + n + way * static_cast<int>(k % n) + n) % n]);
                // One stroke, and the same sides with the pen lifted at every corner.
                std::vector<std::vector<kit_test::Point>> sides;
                // Each side is its own two-point stroke, so the lifted run has n strokes.
                for (size_t k = 0; k + 1 < round.size(); ++k)
                    sides.push_back({round[k], round[k + 1]});
                // The first pass sends the whole outline as one stroke, the second sends one
                // stroke per side. With a rectangle and a triangle, both directions and both
                // passes, that is 28 recognitions.
                for (int lifted = 0; lifted < 2; ++lifted) {
                    const auto r =
                        e.Recog(lifted ? kit_test::Writing(sides) : kit_test::Writing({round}));
                    ASSERT_FALSE(r.codes.empty());
                    EXPECT_EQ(r.codes[0], shape.code)
                        << "gesture " << shape.code << " from corner " << start << ", way " << way
                        << (lifted ? ", a stroke a side" : ", one stroke");
                }
            }
        }
    }
}

}  // namespace
