// Grammar: the semantic grammar file (msc/data/semantic.grammar, format in msc/README.md) read and
// checked: slot types (phrase tables from data files, dates, free text), fragments, filler words,
// and per service the patterns, each compiled to a small backtracking program, with the values
// they assign and the service's defaults.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "PhraseTable.h"

namespace msc::semantic {

// The service names an answer may carry, in the program's dispatch order.
extern const char *const kServiceNames[14];
// The block of requests that look like commands and are not: its matches answer "rc" 4.
inline constexpr const char *kNoService = "none";

// Slot types that are not phrase tables.
enum BuiltinType : int {
    kTypeText = 0,       // any words
    kTypeDate = 1,       // a date expression (Dates.h)
    kTypeStockCode = 2,  // six digits of an A-share code
    kTypeEnglish = 3,    // words of ASCII letters and digits
    kFirstTableType = 4  // the phrase tables, in the order the grammar declares them
};

struct Instruction {
    enum Op : uint8_t { kLiteral, kSlot, kSplit, kJump, kMatch };
    Op op;
    uint32_t a = 0;  // kLiteral: literal index; kSlot: slot index; kSplit/kJump: first target
    uint32_t b = 0;  // kSplit: second target
};

struct Program {
    std::vector<Instruction> code;
    std::vector<std::u32string> literals;
    std::vector<float> literalUnits;
};

struct SlotSpec {
    std::string path;  // "startLoc.city"
    int type = kTypeText;
    bool said = false;  // {path:type:said}: the slot takes the words as said, not the table's value
};

// A value on the right of '=': a constant, $path, find(table, $path, fallback) or
// script($path, if-Chinese, otherwise).
struct ValueExpr {
    enum Kind { kConstant, kReference, kFind, kScript } kind = kConstant;
    std::string text;  // constant, or the fallback of find
    std::string path;  // the slot path referred to
    int table = -1;    // find: the phrase table
    std::string ifHan, otherwise;
};

struct Assignment {
    std::string path;  // a slot path, or '@' and a path from the answer's top (@operation)
    ValueExpr value;
};

struct Pattern {
    int service = 0;  // index into Grammar::services
    Program program;
    std::vector<SlotSpec> slots;
    std::vector<Assignment> assignments;
    float weight = 0;
    std::vector<std::u32string> anchors;  // one of them occurs in every text the pattern matches
    std::string where;                    // "file:line"
};

struct Service {
    std::string name;
    std::vector<Assignment> defaults;
};

class Grammar {
  public:
    // Reads `file` from `dir` and the data files it names (relative to `dir`). On failure, false
    // with *error "FILE:LINE: what is wrong".
    bool Load(const std::string &dir, const std::string &file, std::string *error);

    std::vector<Service> services;
    std::vector<Pattern> patterns;
    std::vector<PhraseTable> tables;     // slot type kFirstTableType + i
    std::vector<std::string> typeNames;  // by type number
    Program lead, tail;                  // filler words before and after a request

  private:
    friend class GrammarReader;
};

}  // namespace msc::semantic
