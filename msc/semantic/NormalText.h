// NormalText: a request as the semantic matcher reads it. Lower case, full-width forms folded to
// ASCII, punctuation gone, Chinese runs without blanks and English words one blank apart, so that
// "明天，北京到上海的机票！" and "明天 北京到上海的机票" read alike, and "Weather in  Shanghai?"
// reads "weather in shanghai". Grammar literals and phrase tables are normalised the same way.
#pragma once

#include <string>
#include <string_view>

namespace msc::semantic {

struct NormalText {
    std::u32string text;     // what patterns match against
    std::u32string display;  // the same characters with the request's letter case, for slot values
};

NormalText Normalise(std::string_view utf8);
// Normalise(...).text of a phrase written in a data file.
std::u32string NormalisePhrase(std::string_view utf8);

bool IsAsciiAlnum(char32_t c);
bool IsAsciiDigit(char32_t c);
// A character of a Chinese run: ideographs and the ideographic zero.
bool IsHan(char32_t c);

// The weight of a stretch of normalised text when matches are compared: one per Chinese character
// (or other non-ASCII character), one and a half per English word or number.
float TextUnits(std::u32string_view text);

// TextUnits of a stretch that grows one character at a time.
class TextUnitCount {
  public:
    void Add(char32_t c);
    float Units() const { return units_; }

  private:
    float units_ = 0;
    bool inWord_ = false;
};

}  // namespace msc::semantic
