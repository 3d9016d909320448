// The pinyin of city names, by the GB2312 order of readings.
#include "semantic/CityPinyin.h"

#include <gtest/gtest.h>

#include "CodePage.h"

namespace {

struct PinyinCase {
    const char *name;
    const char *pinyin;  // null: nothing
};

class Pinyin : public testing::TestWithParam<PinyinCase> {};

TEST_P(Pinyin, ReadsEachCharacterByItsGb2312Syllable) {
    const std::optional<std::string> result = CityNameToPinyin(GetParam().name);
    if (!GetParam().pinyin)
        EXPECT_EQ(result, std::nullopt) << GetParam().name;
    else
        EXPECT_EQ(result, std::string(GetParam().pinyin)) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Names, Pinyin,
    testing::Values(PinyinCase{"北京", "beijing"}, PinyinCase{"上海", "shanghai"},
                    PinyinCase{"西安", "xian"},         // syllables run together
                    PinyinCase{"重庆", "zhongqing"},    // the reading GB2312 files it under
                    PinyinCase{"啊", "a"},              // B0A1, the first row
                    PinyinCase{"座", "zuo"},            // D7F9, the last first-level one
                    PinyinCase{"亍", "zuo"},            // D8A1, second level: past the table
                    PinyinCase{"①", nullptr},           // A2D9, a symbol below B0A1
                    PinyinCase{"丂", nullptr},          // 8140, GBK below GB2312
                    PinyinCase{"A1北京", "A1beijing"},  // ASCII stays
                    PinyinCase{"", nullptr}, PinyinCase{"吕梁", "lvliang"},
                    PinyinCase{"😀", "?"}));  // not in code page 936: '?'

TEST(PinyinTable, HasItsRowsInAscendingCodeOrder) {
    EXPECT_STREQ(kPinyinSyllables[0].syllable, "a");
    EXPECT_EQ(static_cast<int>(kPinyinSyllables[0].code) - 65536, -20319);
    EXPECT_STREQ(kPinyinSyllables[kPinyinSyllableCount - 1].syllable, "zuo");
    EXPECT_EQ(static_cast<int>(kPinyinSyllables[kPinyinSyllableCount - 1].code) - 65536, -10254);
    for (size_t i = 1; i < kPinyinSyllableCount; ++i)
        EXPECT_LT(kPinyinSyllables[i - 1].code, kPinyinSyllables[i].code) << i;
}

// Every first-level character reads as the syllable of the last row at or before its code: a
// walk over all of them checks the table rows against their neighbours.
TEST(PinyinTable, EveryFirstLevelCharacterHasALetterReading) {
    for (int lead = 0xB0; lead <= 0xD7; ++lead) {
        for (int trail = 0xA1; trail <= 0xFE; ++trail) {
            if (lead == 0xD7 && trail > 0xF9)
                break;
            const std::string gbk{static_cast<char>(lead), static_cast<char>(trail)};
            const std::optional<std::string> pinyin = CityNameToPinyin(WideToUtf8(AnsiToWide(gbk)));
            ASSERT_TRUE(pinyin) << std::hex << lead << trail;
            EXPECT_GE(pinyin->size(), 1u);
            EXPECT_LE(pinyin->size(), 6u);
        }
    }
}

}  // namespace
