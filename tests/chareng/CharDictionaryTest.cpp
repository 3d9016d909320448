// Dictionary images that are broken in one way each are refused without reading outside them.
#include <gtest/gtest.h>

#include <functional>

#include "EngineFixtures.h"
#include "hwrbase/LittleEndian.h"

using namespace chareng_test;
using chareng::DictionaryError;

namespace {

// Patches a value into the image at a byte offset.
void PutU16(std::vector<uint8_t> &image, size_t at, uint16_t v) {
    // Writes through the hwrbase little-endian helper at image[at]; the caller keeps at + 2 within
    // the image, since nothing here checks the bound.
    hwrbase::PutU16(&image[at], v);
}
// Same as PutU16 for a 32-bit value; at + 4 must lie within the image.
void PutU32(std::vector<uint8_t> &image, size_t at, uint32_t v) {
    hwrbase::PutU32(&image[at], v);
}

// A sound image with every section: calibration, T1..T3, stroke matcher, main model with an
// MQDF group and a multi-template group, sub-language table.
std::vector<uint8_t> SoundImage() {
    // A 32-dimension projection, the size every dictionary in these tests is built with.
    TestProjection proj(32);
    auto shapes = Shapes();
    // Only the first four shapes are kept, so the code table holds four classes, 'a' to 'd', all
    // in group 6.
    shapes.resize(4);
    chartrain::DictionarySpec spec = SpecFor(proj, shapes, {6, 6, 6, 6}, {'a', 'b', 'c', 'd'});
    // Both alternative code tables copy the main one, so every code table is present and valid.
    spec.altTraditional = spec.codes;
    spec.altSimplified = spec.codes;
    // One calibration pair per class with a nonzero scale, which the "calibration scale of 0" case
    // later overwrites.
    spec.calibration.assign(4, {1, 1});
    chartrain::Prototype p;
    p.points = {{1, 2}, {3, 4}, {5, 6}};
    // One stroke-matcher entry per class: class 0 has one prototype, class 2 has two and classes 1
    // and 3 have none.
    spec.subModel = {{{p}}, {}, {{p, p}}, {}};
    spec.hasSublang = true;
    spec.sublang = {{'a'}, {'b', 'c'}};
    return chartrain::WriteDictionary(spec);
}

// Returns where the main model's header begins. Sections are laid out in header-word order after
// the fixed header, so their sizes in words 0 to 5 (calibration, T1 to T3, the stroke matcher's
// header block and its index) are added onto kHeaderBytes.
size_t MainHeaderOffset(const std::vector<uint8_t> &img) {
    size_t off = chareng::kHeaderBytes;
    for (int w = 0; w <= 5; ++w)
        off += chareng::ReadU32(img.data() + 4 * w);
    return off;
}
// Returns where the stroke matcher's header block begins: after the fixed header plus the sizes in
// words 0 to 3 (calibration and T1 to T3).
size_t SubHeaderOffset(const std::vector<uint8_t> &img) {
    size_t off = chareng::kHeaderBytes;
    for (int w = 0; w <= 3; ++w)
        off += chareng::ReadU32(img.data() + 4 * w);
    return off;
}

// Makes word 4 (the stroke matcher's header block) `w4` bytes and word 5 (its index) what the
// two held together, so that every later section stays in place.
void MoveSubModelSplit(std::vector<uint8_t> &image, uint32_t w4) {
    // Both old sizes are read before either word is overwritten, because the new word 5 is
    // computed from them.
    const uint32_t was4 = chareng::ReadU32(image.data() + 16),
                   was5 = chareng::ReadU32(image.data() + 20);
    PutU32(image, 16, w4);
    // Keeps word 4 + word 5 unchanged. For example, was4 = 120, was5 = 16 and w4 = 100 give a word
    // 5 of 36, still 136 bytes in all. The main model therefore starts where it did.
    PutU32(image, 20, was5 + was4 - w4);
}

// One broken image. breakIt edits a copy of the sound image, and expected is the DictionaryError
// that the check must return, compared as an int.
struct Case {
    const char *name;
    std::function<void(std::vector<uint8_t> &)> breakIt;
    DictionaryError expected;
    bool startRefuses;  // CharEngineStart, which does not know the size, refuses it too
};

// Each case breaks the image in one way only, so the error returned shows which check caught it.
TEST(CharDictionaryTest, BrokenImagesAreRefused) {
    const std::vector<uint8_t> sound = SoundImage();
    // The unbroken image must pass; otherwise every refusal below would prove nothing.
    ASSERT_EQ(CharEngineCheckDictionary(sound.data(), sound.size()), 0);
    const Case cases[] = {
        {"projection word 0x40000", [](auto &i) { PutU32(i, 28, 0x40000); },
         DictionaryError::kProjectionKind, true},
        {"image cut inside the projection", [](auto &i) { i.resize(i.size() - 100); },
         DictionaryError::kTruncated, false},
        {"image shorter than its header", [](auto &i) { i.resize(20); },
         DictionaryError::kTruncated, false},
        {"T1 size past the end", [](auto &i) { PutU32(i, 4, 0x7FFFFFF0); },
         DictionaryError::kTruncated, false},
        {"T2 of another size than T1",
         [](auto &i) { PutU32(i, 8, chareng::ReadU32(i.data() + 4) - 2); },
         DictionaryError::kSectionSize, false},
        {"group size one byte larger",
         [](auto &i) {
             // The group sizes are 4-byte entries, so 4 * 6 selects group 6, where all four
             // classes lie.
             const size_t at = MainHeaderOffset(i) + chareng::kMainOffGroupSizes + 4 * 6;
             PutU32(i, at, chareng::ReadU32(i.data() + at) + 1);
         },
         DictionaryError::kGroups, true},
        {"group class count off by one",
         [](auto &i) { PutU16(i, MainHeaderOffset(i) + chareng::kMainOffGroupCounts + 2 * 6, 5); },
         DictionaryError::kGroups, true},
        {"eigenvector count 6",
         [](auto &i) { i[MainHeaderOffset(i) + chareng::kMainOffEigenCounts + 2] = 6; },
         DictionaryError::kEigenCount, true},
        {"delta of 0 for the records' kind",
         [](auto &i) { PutU16(i, MainHeaderOffset(i) + chareng::kMainOffDelta, 0); },
         DictionaryError::kDelta, true},
        {"calibration scale of 0", [](auto &i) { PutU16(i, chareng::kHeaderBytes + 4 + 2, 0); },
         DictionaryError::kCalibration, true},
        {"prototype offset past its block",
         [](auto &i) {
             // The index comes right after the header block, whose size is word 4 (byte 16). This
             // is the index's first entry.
             const size_t index = SubHeaderOffset(i) + chareng::ReadU32(i.data() + 16);
             // The entry becomes 0x01FFFFF0, whose low 24 bits, 0xFFFFF0, lie far past the
             // prototype block.
             PutU32(i, index, 0x01000000u | 0x00FFFFF0u);
         },
         DictionaryError::kSubModel, true},
        {"sub-language entry longer than the image",
         [](auto &i) { PutU16(i, i.size() - 6, 0x7FFF); }, DictionaryError::kSublang, false},
        {"divisor of 0",
         [](auto &i) { PutU32(i, MainHeaderOffset(i) + chareng::kMainOffDivisor, 0); },
         DictionaryError::kMainHeader, true},
        {"negative divisor",
         [](auto &i) { PutU32(i, MainHeaderOffset(i) + chareng::kMainOffDivisor, 0xFFFFFFF0u); },
         DictionaryError::kMainHeader, true},
        {"main model size past the end", [](auto &i) { PutU32(i, 24, 0x7FFFFFF0); },
         DictionaryError::kTruncated, false},
        {"main header block shorter than its fixed part", [](auto &i) { PutU32(i, 24, 200); },
         DictionaryError::kMainHeader, true},
        {"D in the main header is not that of word 7",
         [](auto &i) { PutU32(i, MainHeaderOffset(i) + chareng::kMainOffDim, 64); },
         DictionaryError::kMainHeader, true},
        {"raw feature count not 2944",
         [](auto &i) { PutU32(i, MainHeaderOffset(i) + chareng::kMainOffRawCount, 2943); },
         DictionaryError::kMainHeader, true},
        {"odd T1 size", [](auto &i) { PutU32(i, 4, chareng::ReadU32(i.data() + 4) - 1); },
         DictionaryError::kSectionSize, true},
        {"calibration table not 4 bytes a class",
         [](auto &i) { PutU32(i, 0, chareng::ReadU32(i.data()) - 4); },
         DictionaryError::kSectionSize, true},
        {"unknown group type 4",
         [](auto &i) { i[MainHeaderOffset(i) + chareng::kMainOffGroupTypes + 6] = 4; },
         DictionaryError::kGroups, true},
        {"continuation flag in a group of type 0",
         [](auto &i) {
             // The first record of the main model starts right after the main header's fixed part.
             const size_t rec = MainHeaderOffset(i) + chareng::kMainHeaderBytes;
             // Sets the continuation flag in that record's header and keeps its other bits.
             PutU16(i, rec, chareng::ReadU16(i.data() + rec) | chareng::kRecordMoreFlag);
         },
         DictionaryError::kGroups, true},
        {"eigenvectors that the group's bytes do not hold",
         [](auto &i) { i[MainHeaderOffset(i) + chareng::kMainOffEigenCounts] = 1; },
         DictionaryError::kGroups, true},
        // Records without eigenvectors are 2 + D bytes, as type-2 records are: the record
        // header becomes the class index.
        {"type-2 record naming a class past the code table",
         [](auto &i) {
             // Group 6 is retyped as indexed, and its first record's header is set to 4. With four
             // codes, 'a' to 'd', index 4 is one past the last class.
             const size_t mh = MainHeaderOffset(i);
             i[mh + chareng::kMainOffGroupTypes + 6] = chareng::kGroupIndexed;
             PutU16(i, mh + chareng::kMainHeaderBytes, 4);
         },
         DictionaryError::kGroups, true},
        {"type-3 template counts that do not fill the group",
         [](auto &i) { i[MainHeaderOffset(i) + chareng::kMainOffGroupTypes + 6] = 3; },
         DictionaryError::kGroups, true},
        {"stroke-matcher header block shorter than its fixed part",
         [](auto &i) { MoveSubModelSplit(i, 100); }, DictionaryError::kSubModel, true},
        {"stroke-matcher index not 4 bytes a class",
         [](auto &i) { MoveSubModelSplit(i, chareng::ReadU32(i.data() + 16) + 1); },
         DictionaryError::kSubModel, true},
        {"more sub-language entries than the image holds",
         [](auto &i) { PutU16(i, i.size() - 12, 3); }, DictionaryError::kSublang, false},
    };
    // Every case starts from a fresh copy of the sound image, so breaks never add up.
    for (const Case &c : cases) {
        std::vector<uint8_t> img = sound;
        c.breakIt(img);
        EXPECT_EQ(CharEngineCheckDictionary(img.data(), img.size()), static_cast<int>(c.expected))
            << c.name;
        // CharEngineStart takes no size, so it is tried only on breaks it can see without one.
        // Truncation and sub-language cases are left to the size-aware check.
        if (c.startRefuses) {
            // A full-size work buffer, so a refusal cannot come from lack of working memory.
            std::vector<uint8_t> work(kCharEngineWorkSize);
            EXPECT_EQ(CharEngineStart(img.data(), nullptr, work.data()), nullptr) << c.name;
        }
    }
}

TEST(CharDictionaryTest, NullDictionaryGivesNoHandle) {
    // Filled with 0xAB so that any byte the engine clears shows up as 0.
    std::vector<uint8_t> work(kCharEngineWorkSize, 0xAB);
    EXPECT_EQ(CharEngineStart(nullptr, nullptr, work.data()), nullptr);
    // The start clears the work memory up to at least kCharEngineMinWorkSize, even when it then
    // refuses a null dictionary.
    EXPECT_EQ(work[kCharEngineMinWorkSize - 1], 0) << "the work memory is cleared first";
    // A null image of size 0 must give a nonzero error and must not be read.
    EXPECT_NE(CharEngineCheckDictionary(nullptr, 0), 0);
}

}  // namespace
