/*
 * Turns a UTF-8 city name into toneless pinyin by converting it to code page 936 bytes and reading
 * them one character at a time. Bytes below 0x80 pass through unchanged. Each two-byte character
 * is looked up in kPinyinSyllables, whose rows hold the first GB2312 code of each reading in
 * ascending order, so a character takes the syllable of the last row whose code is not above its
 * own. The table is constant and the function keeps no state between calls.
 */
#include "CityPinyin.h"

#include <iterator>

#include "CodePage.h"

// The first-level characters of GB2312 (B0A1 to D7F9) are sorted by reading: every character from
// a syllable's first code up to the next syllable's first code reads as that syllable.
const PinyinSyllable kPinyinSyllables[kPinyinSyllableCount] = {
    {"a", 0xB0A1},      {"ai", 0xB0A3},    {"an", 0xB0B0},     {"ang", 0xB0B9},
    {"ao", 0xB0BC},     {"ba", 0xB0C5},    {"bai", 0xB0D7},    {"ban", 0xB0DF},
    {"bang", 0xB0EE},   {"bao", 0xB0FA},   {"bei", 0xB1AD},    {"ben", 0xB1BC},
    {"beng", 0xB1C0},   {"bi", 0xB1C6},    {"bian", 0xB1DE},   {"biao", 0xB1EA},
    {"bie", 0xB1EE},    {"bin", 0xB1F2},   {"bing", 0xB1F8},   {"bo", 0xB2A3},
    {"bu", 0xB2B8},     {"ca", 0xB2C1},    {"cai", 0xB2C2},    {"can", 0xB2CD},
    {"cang", 0xB2D4},   {"cao", 0xB2D9},   {"ce", 0xB2DE},     {"ceng", 0xB2E3},
    {"cha", 0xB2E5},    {"chai", 0xB2F0},  {"chan", 0xB2F3},   {"chang", 0xB2FD},
    {"chao", 0xB3AC},   {"che", 0xB3B5},   {"chen", 0xB3BB},   {"cheng", 0xB3C5},
    {"chi", 0xB3D4},    {"chong", 0xB3E4}, {"chou", 0xB3E9},   {"chu", 0xB3F5},
    {"chuai", 0xB4A7},  {"chuan", 0xB4A8}, {"chuang", 0xB4AF}, {"chui", 0xB4B5},
    {"chun", 0xB4BA},   {"chuo", 0xB4C1},  {"ci", 0xB4C3},     {"cong", 0xB4CF},
    {"cou", 0xB4D5},    {"cu", 0xB4D6},    {"cuan", 0xB4DA},   {"cui", 0xB4DD},
    {"cun", 0xB4E5},    {"cuo", 0xB4E8},   {"da", 0xB4EE},     {"dai", 0xB4F4},
    {"dan", 0xB5A2},    {"dang", 0xB5B1},  {"dao", 0xB5B6},    {"de", 0xB5C2},
    {"deng", 0xB5C5},   {"di", 0xB5CC},    {"dian", 0xB5DF},   {"diao", 0xB5EF},
    {"die", 0xB5F8},    {"ding", 0xB6A1},  {"diu", 0xB6AA},    {"dong", 0xB6AB},
    {"dou", 0xB6B5},    {"du", 0xB6BC},    {"duan", 0xB6CB},   {"dui", 0xB6D1},
    {"dun", 0xB6D5},    {"duo", 0xB6DE},   {"e", 0xB6EA},      {"en", 0xB6F7},
    {"er", 0xB6F8},     {"fa", 0xB7A2},    {"fan", 0xB7AA},    {"fang", 0xB7BB},
    {"fei", 0xB7C6},    {"fen", 0xB7D2},   {"feng", 0xB7E1},   {"fo", 0xB7F0},
    {"fou", 0xB7F1},    {"fu", 0xB7F2},    {"ga", 0xB8C1},     {"gai", 0xB8C3},
    {"gan", 0xB8C9},    {"gang", 0xB8D4},  {"gao", 0xB8DD},    {"ge", 0xB8E7},
    {"gei", 0xB8F8},    {"gen", 0xB8F9},   {"geng", 0xB8FB},   {"gong", 0xB9A4},
    {"gou", 0xB9B3},    {"gu", 0xB9BC},    {"gua", 0xB9CE},    {"guai", 0xB9D4},
    {"guan", 0xB9D7},   {"guang", 0xB9E2}, {"gui", 0xB9E5},    {"gun", 0xB9F5},
    {"guo", 0xB9F8},    {"ha", 0xB9FE},    {"hai", 0xBAA1},    {"han", 0xBAA8},
    {"hang", 0xBABB},   {"hao", 0xBABE},   {"he", 0xBAC7},     {"hei", 0xBAD9},
    {"hen", 0xBADB},    {"heng", 0xBADF},  {"hong", 0xBAE4},   {"hou", 0xBAED},
    {"hu", 0xBAF4},     {"hua", 0xBBA8},   {"huai", 0xBBB1},   {"huan", 0xBBB6},
    {"huang", 0xBBC4},  {"hui", 0xBBD2},   {"hun", 0xBBE7},    {"huo", 0xBBED},
    {"ji", 0xBBF7},     {"jia", 0xBCCE},   {"jian", 0xBCDF},   {"jiang", 0xBDA9},
    {"jiao", 0xBDB6},   {"jie", 0xBDD2},   {"jin", 0xBDED},    {"jing", 0xBEA3},
    {"jiong", 0xBEBC},  {"jiu", 0xBEBE},   {"ju", 0xBECF},     {"juan", 0xBEE8},
    {"jue", 0xBEEF},    {"jun", 0xBEF9},   {"ka", 0xBFA6},     {"kai", 0xBFAA},
    {"kan", 0xBFAF},    {"kang", 0xBFB5},  {"kao", 0xBFBC},    {"ke", 0xBFC0},
    {"ken", 0xBFCF},    {"keng", 0xBFD3},  {"kong", 0xBFD5},   {"kou", 0xBFD9},
    {"ku", 0xBFDD},     {"kua", 0xBFE4},   {"kuai", 0xBFE9},   {"kuan", 0xBFED},
    {"kuang", 0xBFEF},  {"kui", 0xBFF7},   {"kun", 0xC0A4},    {"kuo", 0xC0A8},
    {"la", 0xC0AC},     {"lai", 0xC0B3},   {"lan", 0xC0B6},    {"lang", 0xC0C5},
    {"lao", 0xC0CC},    {"le", 0xC0D5},    {"lei", 0xC0D7},    {"leng", 0xC0E2},
    {"li", 0xC0E5},     {"lia", 0xC1A9},   {"lian", 0xC1AA},   {"liang", 0xC1B8},
    {"liao", 0xC1C3},   {"lie", 0xC1D0},   {"lin", 0xC1D5},    {"ling", 0xC1E1},
    {"liu", 0xC1EF},    {"long", 0xC1FA},  {"lou", 0xC2A5},    {"lu", 0xC2AB},
    {"lv", 0xC2BF},     {"luan", 0xC2CD},  {"lue", 0xC2D3},    {"lun", 0xC2D5},
    {"luo", 0xC2DC},    {"ma", 0xC2E8},    {"mai", 0xC2F1},    {"man", 0xC2F7},
    {"mang", 0xC3A2},   {"mao", 0xC3A8},   {"me", 0xC3B4},     {"mei", 0xC3B5},
    {"men", 0xC3C5},    {"meng", 0xC3C8},  {"mi", 0xC3D0},     {"mian", 0xC3DE},
    {"miao", 0xC3E7},   {"mie", 0xC3EF},   {"min", 0xC3F1},    {"ming", 0xC3F7},
    {"miu", 0xC3FD},    {"mo", 0xC3FE},    {"mou", 0xC4B1},    {"mu", 0xC4B4},
    {"na", 0xC4C3},     {"nai", 0xC4CA},   {"nan", 0xC4CF},    {"nang", 0xC4D2},
    {"nao", 0xC4D3},    {"ne", 0xC4D8},    {"nei", 0xC4D9},    {"nen", 0xC4DB},
    {"neng", 0xC4DC},   {"ni", 0xC4DD},    {"nian", 0xC4E8},   {"niang", 0xC4EF},
    {"niao", 0xC4F1},   {"nie", 0xC4F3},   {"nin", 0xC4FA},    {"ning", 0xC4FB},
    {"niu", 0xC5A3},    {"nong", 0xC5A7},  {"nu", 0xC5AB},     {"nv", 0xC5AE},
    {"nuan", 0xC5AF},   {"nue", 0xC5B0},   {"nuo", 0xC5B2},    {"o", 0xC5B6},
    {"ou", 0xC5B7},     {"pa", 0xC5BE},    {"pai", 0xC5C4},    {"pan", 0xC5CA},
    {"pang", 0xC5D2},   {"pao", 0xC5D7},   {"pei", 0xC5DE},    {"pen", 0xC5E7},
    {"peng", 0xC5E9},   {"pi", 0xC5F7},    {"pian", 0xC6AA},   {"piao", 0xC6AE},
    {"pie", 0xC6B2},    {"pin", 0xC6B4},   {"ping", 0xC6B9},   {"po", 0xC6C2},
    {"pu", 0xC6CB},     {"qi", 0xC6DA},    {"qia", 0xC6FE},    {"qian", 0xC7A3},
    {"qiang", 0xC7B9},  {"qiao", 0xC7C1},  {"qie", 0xC7D0},    {"qin", 0xC7D5},
    {"qing", 0xC7E0},   {"qiong", 0xC7ED}, {"qiu", 0xC7EF},    {"qu", 0xC7F7},
    {"quan", 0xC8A6},   {"que", 0xC8B1},   {"qun", 0xC8B9},    {"ran", 0xC8BB},
    {"rang", 0xC8BF},   {"rao", 0xC8C4},   {"re", 0xC8C7},     {"ren", 0xC8C9},
    {"reng", 0xC8D3},   {"ri", 0xC8D5},    {"rong", 0xC8D6},   {"rou", 0xC8E0},
    {"ru", 0xC8E3},     {"ruan", 0xC8ED},  {"rui", 0xC8EF},    {"run", 0xC8F2},
    {"ruo", 0xC8F4},    {"sa", 0xC8F6},    {"sai", 0xC8F9},    {"san", 0xC8FD},
    {"sang", 0xC9A3},   {"sao", 0xC9A6},   {"se", 0xC9AA},     {"sen", 0xC9AD},
    {"seng", 0xC9AE},   {"sha", 0xC9AF},   {"shai", 0xC9B8},   {"shan", 0xC9BA},
    {"shang", 0xC9CA},  {"shao", 0xC9D2},  {"she", 0xC9DD},    {"shen", 0xC9E9},
    {"sheng", 0xC9F9},  {"shi", 0xCAA6},   {"shou", 0xCAD5},   {"shu", 0xCADF},
    {"shua", 0xCBA2},   {"shuai", 0xCBA4}, {"shuan", 0xCBA8},  {"shuang", 0xCBAA},
    {"shui", 0xCBAD},   {"shun", 0xCBB1},  {"shuo", 0xCBB5},   {"si", 0xCBB9},
    {"song", 0xCBC9},   {"sou", 0xCBD1},   {"su", 0xCBD4},     {"suan", 0xCBE1},
    {"sui", 0xCBE4},    {"sun", 0xCBEF},   {"suo", 0xCBF2},    {"ta", 0xCBFA},
    {"tai", 0xCCA5},    {"tan", 0xCCAE},   {"tang", 0xCCC0},   {"tao", 0xCCCD},
    {"te", 0xCCD8},     {"teng", 0xCCD9},  {"ti", 0xCCDD},     {"tian", 0xCCEC},
    {"tiao", 0xCCF4},   {"tie", 0xCCF9},   {"ting", 0xCCFC},   {"tong", 0xCDA8},
    {"tou", 0xCDB5},    {"tu", 0xCDB9},    {"tuan", 0xCDC4},   {"tui", 0xCDC6},
    {"tun", 0xCDCC},    {"tuo", 0xCDCF},   {"wa", 0xCDDA},     {"wai", 0xCDE1},
    {"wan", 0xCDE3},    {"wang", 0xCDF4},  {"wei", 0xCDFE},    {"wen", 0xCEC1},
    {"weng", 0xCECB},   {"wo", 0xCECE},    {"wu", 0xCED7},     {"xi", 0xCEF4},
    {"xia", 0xCFB9},    {"xian", 0xCFC6},  {"xiang", 0xCFE0},  {"xiao", 0xCFF4},
    {"xie", 0xD0A8},    {"xin", 0xD0BD},   {"xing", 0xD0C7},   {"xiong", 0xD0D6},
    {"xiu", 0xD0DD},    {"xu", 0xD0E6},    {"xuan", 0xD0F9},   {"xue", 0xD1A5},
    {"xun", 0xD1AB},    {"ya", 0xD1B9},    {"yan", 0xD1C9},    {"yang", 0xD1EA},
    {"yao", 0xD1FB},    {"ye", 0xD2AC},    {"yi", 0xD2BB},     {"yin", 0xD2F0},
    {"ying", 0xD3A2},   {"yo", 0xD3B4},    {"yong", 0xD3B5},   {"you", 0xD3C4},
    {"yu", 0xD3D9},     {"yuan", 0xD4A7},  {"yue", 0xD4BB},    {"yun", 0xD4C5},
    {"za", 0xD4D1},     {"zai", 0xD4D4},   {"zan", 0xD4DB},    {"zang", 0xD4DF},
    {"zao", 0xD4E2},    {"ze", 0xD4F0},    {"zei", 0xD4F4},    {"zen", 0xD4F5},
    {"zeng", 0xD4F6},   {"zha", 0xD4FA},   {"zhai", 0xD5AA},   {"zhan", 0xD5B0},
    {"zhang", 0xD5C1},  {"zhao", 0xD5D0},  {"zhe", 0xD5DA},    {"zhen", 0xD5E4},
    {"zheng", 0xD5F4},  {"zhi", 0xD6A5},   {"zhong", 0xD6D0},  {"zhou", 0xD6DB},
    {"zhu", 0xD6E9},    {"zhua", 0xD7A5},  {"zhuai", 0xD7A7},  {"zhuan", 0xD7A8},
    {"zhuang", 0xD7AE}, {"zhui", 0xD7B5},  {"zhun", 0xD7BB},   {"zhuo", 0xD7BD},
    {"zi", 0xD7C8},     {"zong", 0xD7D7},  {"zou", 0xD7DE},    {"zu", 0xD7E2},
    {"zuan", 0xD7EA},   {"zui", 0xD7EC},   {"zun", 0xD7F0},    {"zuo", 0xD7F2},
};

// Walks the converted bytes with index i, which moves by one after copying a byte and by two after
// looking up a character. Each two-byte step adds one syllable or, for a code below the first row,
// nothing at all.
std::optional<std::string> CityNameToPinyin(const std::string &name) {
    // The table is keyed by GB2312 codes, so the lookup works on the name's code page 936 bytes
    // rather than on its UTF-8.
    const std::string bytes = Utf8ToAnsi(name);
    std::string result;
    size_t i = 0;
    // Each pass handles exactly one character, so the order of syllables in the result follows the
    // order of characters in the name.
    while (i < bytes.size()) {
        const int b1 = static_cast<unsigned char>(bytes[i]);
        // Bytes below 0x80 are ASCII in code page 936 and never start a two-byte character, so the
        // letters, digits and spaces of a name are copied unchanged; for example, "T3" stays "T3".
        if (b1 < 0x80) {
            result += static_cast<char>(b1);
            ++i;
            continue;
        }
        // The code as a signed 16-bit value: a GB2312 code minus 65536. A lead byte at the very
        // end has no second byte; it is read with a zero one.
        const int s2 = i + 1 < bytes.size() ? static_cast<signed char>(bytes[i + 1]) : 0;
        // For a trail byte of 0x80 or more, the formula gives the code minus 65536. For example,
        // bytes B0 A1 give 256 * (176 - 256) + (-95) + 256 = -20319, and 0xB0A1 - 65536 is also
        // -20319, so comparing against the table's codes minus 65536 keeps the same order.
        const int v = 256 * (b1 - 256) + s2 + 256;
        // v lies in 1 to 159 only when the lead byte is 0xFF and the next byte lies in 0x01 to
        // 0x7F, because v then equals that next byte. Only the 0xFF is copied, and the next byte
        // is read again as a character of its own.
        if (v >= 1 && v <= 159) {
            result += static_cast<char>(b1);
            ++i;
            continue;
        }
        // Scans the rows from the last one down and stops at the first whose code is not above v,
        // which is the last syllable starting at or before the character. For example, 0xB0A2 lies
        // between the rows of "a" (0xB0A1) and "ai" (0xB0A3) and reads "a". Codes past the last
        // row take its syllable; codes before the first row match no row and add nothing.
        for (size_t row = std::size(kPinyinSyllables); row-- > 0;) {
            if (static_cast<int>(kPinyinSyllables[row].code) - 65536 <= v) {
                result += kPinyinSyllables[row].syllable;
                break;
            }
        }
        // Two bytes are consumed even for a lead byte at the very end, which pushes i past the
        // size and ends the loop.
        i += 2;
    }
    // An empty name, or one made only of characters below the first row, yields no value instead
    // of an empty string.
    if (result.empty())
        return std::nullopt;
    return result;
}
