// CityPinyin: the toneless pinyin of a city name, lower case without separators (北京: beijing),
// by which the hotel site knows a city it has no code for. Each character takes the reading under
// which GB2312 files it (重庆: zhongqing), characters of GB2312's second level read "zuo", and
// ASCII stays as it is.
#pragma once

#include <optional>
#include <string>

struct PinyinSyllable {
    const char *syllable;  // at most six letters; "lv" and "nv" stand for lü and nü
    unsigned code;         // the GB2312 code of the first character with that reading
};

constexpr size_t kPinyinSyllableCount = 396;
// In ascending order of code.
extern const PinyinSyllable kPinyinSyllables[kPinyinSyllableCount];

// The pinyin of `name` (UTF-8, read in code page 936); nothing when it would be empty.
std::optional<std::string> CityNameToPinyin(const std::string &name);
