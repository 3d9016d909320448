#include "SemanticEngine.h"

#include <json/json.h>

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <optional>

#include "CodePage.h"
#include "NormalText.h"

namespace msc::semantic {

namespace {

// Requests longer than this (in characters, once normalised) are no spoken command.
constexpr size_t kMaxRequestLength = 160;
// The longest free text a slot takes.
constexpr size_t kMaxFreeText = 40;
// Steps of the matcher for one request; the grammar stays far below, a pathological one stops.
constexpr long kStepBudget = 2'000'000;
// What free text costs against words: a slot of free text is a guess.
constexpr float kFreeTextCost = 0.5f;
constexpr float kFreeTextUnitCost = 0.05f;
constexpr float kTie = 1e-4f;
// Filler words cost a little, so that a word a slot can use goes to the slot (你好 of
// "你好吗用英语怎么说" is the content, not a greeting).
constexpr float kFillerUnitCost = 0.1f;
// A free text of one Chinese character is nearly always a wrong split (广州 + 塔, content 吗).
constexpr float kOneCharacterCost = 2.5f;

struct Candidate {
    size_t end;
    float score;
    std::string value;
};

struct Capture {
    int slot;
    size_t start, end;
    const std::string *value;  // null: the words as said (free text, {path:type:said})
};

class Matcher {
  public:
    Matcher(const Grammar &g, const NormalText &t, CivilDate today)
        : g_(g), text_(t.text), n_(t.text.size()), today_(today) {
        cache_.resize(g.typeNames.size() * (n_ + 1));
        cached_.assign(cache_.size(), 0);
        FindStarts();
        FindTails();
    }

    void Run() {
        for (const Pattern &p : g_.patterns) {
            if (!Possible(p))
                continue;
            // The memo is stamped per pattern instead of cleared: a cleared memo for every
            // pattern cost more than the matching itself.
            ++stamp_;
            const size_t cells = p.program.code.size() * (n_ + 1);
            if (memo_.size() < cells)
                memo_.resize(cells);
            for (size_t start : starts_)
                Step(p, 0, start, -startCost_[start]);
        }
    }

    const Pattern *bestPattern = nullptr;
    float bestScore = -std::numeric_limits<float>::infinity();
    std::vector<Capture> bestCaptures;

  private:
    bool Possible(const Pattern &p) const {
        if (p.anchors.empty())
            return true;
        for (const std::u32string &a : p.anchors)
            if (text_.find(a) != std::u32string_view::npos)
                return true;
        return false;
    }

    size_t SkipBlank(size_t pos) const { return pos < n_ && text_[pos] == U' ' ? pos + 1 : pos; }

    bool LiteralAt(const std::u32string &literal, size_t pos, size_t *end) const {
        if (text_.compare(pos, literal.size(), literal) != 0)
            return false;
        *end = pos + literal.size();
        if (IsAsciiAlnum(literal.front()) && pos > 0 && IsAsciiAlnum(text_[pos - 1]))
            return false;
        if (IsAsciiAlnum(literal.back()) && *end < n_ && IsAsciiAlnum(text_[*end]))
            return false;
        return true;
    }

    // Every end of a filler program (no slots) from `pos`.
    void FillerEnds(const Program &program, uint32_t pc, size_t pos, std::vector<size_t> *ends,
                    std::vector<char> *seen) const {
        const size_t key = pc * (n_ + 1) + pos;
        if ((*seen)[key])
            return;
        (*seen)[key] = 1;
        const Instruction &in = program.code[pc];
        switch (in.op) {
            case Instruction::kLiteral: {
                size_t end;
                if (LiteralAt(program.literals[in.a], SkipBlank(pos), &end))
                    FillerEnds(program, pc + 1, end, ends, seen);
                break;
            }
            case Instruction::kSplit:
                FillerEnds(program, in.a, pos, ends, seen);
                FillerEnds(program, in.b, pos, ends, seen);
                break;
            case Instruction::kJump:
                FillerEnds(program, in.a, pos, ends, seen);
                break;
            case Instruction::kMatch:
                ends->push_back(pos);
                break;
            case Instruction::kSlot:
                break;
        }
    }

    std::vector<size_t> FillersAt(const Program &program, size_t pos) const {
        std::vector<size_t> ends;
        if (program.code.empty())
            return ends;
        std::vector<char> seen(program.code.size() * (n_ + 1), 0);
        FillerEnds(program, 0, pos, &ends, &seen);
        return ends;
    }

    // Where a pattern may begin: the start, or after any run of lead fillers.
    // (positions only grow, so one pass in order finds the cheapest run of fillers to each)
    void FindStarts() {
        const float none = std::numeric_limits<float>::infinity();
        startCost_.assign(n_ + 1, none);
        startCost_[0] = 0;
        for (size_t at = 0; at <= n_; ++at) {
            if (startCost_[at] == none)
                continue;
            starts_.push_back(at);
            for (size_t end : FillersAt(g_.lead, at)) {
                if (end <= at)
                    continue;
                const float cost =
                    startCost_[at] + kFillerUnitCost * TextUnits(text_.substr(at, end - at));
                startCost_[end] = std::min(startCost_[end], cost);
            }
        }
    }

    // Where a pattern may end: the end, or before a run of tail fillers.
    void FindTails() {
        const float none = std::numeric_limits<float>::infinity();
        tailCost_.assign(n_ + 1, none);
        tailCost_[n_] = 0;
        for (size_t p = n_; p-- > 0;) {
            if (text_[p] == U' ')
                tailCost_[p] = tailCost_[p + 1];
            for (size_t end : FillersAt(g_.tail, p))
                if (end > p && tailCost_[end] != none)
                    tailCost_[p] = std::min(
                        tailCost_[p],
                        tailCost_[end] + kFillerUnitCost * TextUnits(text_.substr(p, end - p)));
        }
    }

    const std::vector<Candidate> &Candidates(int type, size_t pos) {
        const size_t key = static_cast<size_t>(type) * (n_ + 1) + pos;
        std::vector<Candidate> &out = cache_[key];
        if (cached_[key])
            return out;
        cached_[key] = 1;
        if (type == kTypeDate) {
            std::vector<DateHit> hits;
            FindDates(text_, pos, today_, &hits);
            for (const DateHit &h : hits)
                out.push_back(
                    {h.end, TextUnits(text_.substr(pos, h.end - pos)), FormatDate(h.date)});
        } else if (type == kTypeStockCode) {
            // Six digits: Shanghai for 6 and 9, Shenzhen for 0, 2 and 3.
            size_t end = pos;
            while (end < n_ && IsAsciiDigit(text_[end]))
                ++end;
            if (end - pos == 6 && (pos == 0 || !IsAsciiAlnum(text_[pos - 1])) &&
                (end == n_ || !IsAsciiAlnum(text_[end]))) {
                const char32_t first = text_[pos];
                const char *market = first == U'6' || first == U'9'                    ? "sh"
                                     : first == U'0' || first == U'2' || first == U'3' ? "sz"
                                                                                       : nullptr;
                if (market)
                    out.push_back({end, 1.5f, market + Utf32ToUtf8(text_.substr(pos, 6))});
            }
        } else if (type >= kFirstTableType) {
            const PhraseTable &table = g_.tables[type - kFirstTableType];
            std::vector<PhraseTable::Hit> hits;
            table.FindAt(text_, pos, &hits);
            for (const PhraseTable::Hit &h : hits)
                if (!table.placeNames || !StreetAfter(h.end))
                    out.push_back({h.end,
                                   TextUnits(text_.substr(pos, h.end - pos)) * h.entry->weight,
                                   h.entry->value});
        }
        return out;
    }

    // Whether a place name ending at `end` begins a street, station or school name.
    bool StreetAfter(size_t end) const {
        static const std::u32string_view kWords[] = {
            U"路",   U"街",   U"大街", U"大道", U"巷",   U"站",   U"东路", U"西路",
            U"南路", U"北路", U"中路", U"大学", U"南站", U"北站", U"东站", U"西站"};
        for (std::u32string_view w : kWords)
            if (text_.substr(end, w.size()) == w)
                return true;
        return false;
    }

    void Step(const Pattern &p, uint32_t pc, size_t pos, float score) {
        if (++steps_ > kStepBudget)
            return;
        MemoCell &memo = memo_[pc * (n_ + 1) + pos];
        if (memo.stamp == stamp_ && score <= memo.score)
            return;
        memo = {stamp_, score};
        const Instruction &in = p.program.code[pc];
        switch (in.op) {
            case Instruction::kLiteral: {
                size_t end;
                if (LiteralAt(p.program.literals[in.a], SkipBlank(pos), &end))
                    Step(p, pc + 1, end, score + p.program.literalUnits[in.a]);
                break;
            }
            case Instruction::kSlot: {
                const size_t at = SkipBlank(pos);
                if (at >= n_)
                    break;
                const int type = p.slots[in.a].type;
                if (type == kTypeText || type == kTypeEnglish) {
                    FreeText(p, pc, in.a, at, score, type == kTypeEnglish);
                    break;
                }
                // The candidates stay where they are: the cache is filled once per position.
                const std::vector<Candidate> &candidates = Candidates(type, at);
                const bool said = p.slots[in.a].said;
                for (const Candidate &c : candidates) {
                    captures_.push_back(
                        {static_cast<int>(in.a), at, c.end, said ? nullptr : &c.value});
                    Step(p, pc + 1, c.end, score + c.score);
                    captures_.pop_back();
                }
                break;
            }
            case Instruction::kSplit:
                Step(p, in.a, pos, score);
                Step(p, in.b, pos, score);
                break;
            case Instruction::kJump:
                Step(p, in.a, pos, score);
                break;
            case Instruction::kMatch:
                if (tailCost_[pos] != std::numeric_limits<float>::infinity() &&
                    score - tailCost_[pos] + p.weight > bestScore + kTie) {
                    bestScore = score - tailCost_[pos] + p.weight;
                    bestPattern = &p;
                    bestCaptures = captures_;
                }
                break;
        }
    }

    // An English word that alone names nothing (the keywords of "play a movie" are not "a").
    bool FunctionWord(size_t start, size_t end) const {
        static const std::u32string_view kWords[] = {
            U"a",   U"an", U"the", U"some", U"any", U"my", U"it", U"this", U"that", U"me", U"to",
            U"for", U"of", U"in",  U"on",   U"and", U"or", U"is", U"are",  U"you",  U"i"};
        const std::u32string_view piece = text_.substr(start, end - start);
        for (std::u32string_view w : kWords)
            if (piece == w)
                return true;
        return false;
    }

    void FreeText(const Pattern &p, uint32_t pc, uint32_t slot, size_t start, float score,
                  bool asciiOnly) {
        if (IsAsciiAlnum(text_[start]) && start > 0 && IsAsciiAlnum(text_[start - 1]))
            return;
        TextUnitCount units;
        for (size_t end = start + 1; end <= n_ && end - start <= kMaxFreeText; ++end) {
            const char32_t c = text_[end - 1];
            if (asciiOnly && c >= 0x80)
                return;
            units.Add(c);
            if (c == U' ' || (IsAsciiAlnum(c) && end < n_ && IsAsciiAlnum(text_[end])))
                continue;
            // A free text does not begin or end with the particle 的: it belongs to the words
            // around (浦东的酒店 names no hotel 浦东的).
            if (c == U'的' || text_[start] == U'的')
                continue;
            if (FunctionWord(start, end))
                continue;
            const float single = end - start == 1 && c >= 0x80 ? kOneCharacterCost : 0;
            captures_.push_back({static_cast<int>(slot), start, end, nullptr});
            Step(p, pc + 1, end, score - kFreeTextCost - kFreeTextUnitCost * units.Units() - single);
            captures_.pop_back();
        }
    }

    const Grammar &g_;
    std::u32string_view text_;
    size_t n_;
    CivilDate today_;
    std::vector<std::vector<Candidate>> cache_;
    std::vector<char> cached_;
    std::vector<size_t> starts_;
    std::vector<float> startCost_;  // of the fillers before each start
    std::vector<float> tailCost_;   // of the fillers from each position to the end; inf: none
    struct MemoCell {
        uint32_t stamp = 0;
        float score = 0;  // the best score that reached this state under this stamp
    };
    std::vector<MemoCell> memo_;
    uint32_t stamp_ = 0;
    std::vector<Capture> captures_;
    long steps_ = 0;
};

using Values = std::map<std::string, std::string>;

std::string Evaluate(const Grammar &g, const ValueExpr &v, const Values &values) {
    auto ref = [&]() -> std::string {
        auto it = values.find(v.path);
        return it == values.end() ? std::string() : it->second;
    };
    switch (v.kind) {
        case ValueExpr::kConstant:
            return v.text;
        case ValueExpr::kReference:
            return ref();
        case ValueExpr::kScript: {
            const std::string text = ref();
            if (text.empty())
                return {};
            for (char32_t c : Utf8ToUtf32(text))
                if (IsHan(c))
                    return v.ifHan;
            return v.otherwise;
        }
        case ValueExpr::kFind: {
            // The phrase of the table that ends last in the text (the head of a Chinese noun phrase
            // comes last: 苹果手机 is a phone), the longest of those.
            const std::u32string text = NormalisePhrase(ref());
            const PhraseTable &table = g.tables[v.table];
            std::vector<PhraseTable::Hit> hits;
            size_t bestEnd = 0, bestStart = 0;
            const PhraseTable::Entry *best = nullptr;
            for (size_t pos = 0; pos < text.size(); ++pos) {
                hits.clear();
                table.FindAt(text, pos, &hits);
                for (const PhraseTable::Hit &h : hits) {
                    if (!best || h.end > bestEnd || (h.end == bestEnd && pos < bestStart)) {
                        best = h.entry;
                        bestEnd = h.end;
                        bestStart = pos;
                    }
                }
            }
            return best ? best->value : v.text;
        }
    }
    return {};
}

void SetPath(Json::Value *root, const std::string &path, const std::string &value) {
    Json::Value *node = root;
    size_t start = 0;
    for (;;) {
        const size_t dot = path.find('.', start);
        const std::string part = path.substr(start, dot - start);
        if (dot == std::string::npos) {
            (*node)[part] = value;
            return;
        }
        if (!(*node)[part].isObject())
            (*node)[part] = Json::Value(Json::objectValue);
        node = &(*node)[part];
        start = dot + 1;
    }
}

std::string Write(const Json::Value &root) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, root);
}

}  // namespace

bool SemanticEngine::Load(const std::string &dir, std::string *error) {
    return grammar_.Load(dir, kGrammarFile, error);
}

SemanticEngine::Analysis SemanticEngine::Analyse(std::string_view request, CivilDate today) const {
    // The answer repeats the request; undecodable bytes become '?' so that it stays UTF-8.
    const std::string text = Utf32ToUtf8(Utf8ToUtf32(request));
    Analysis result;
    const NormalText normal = Normalise(text);
    const Pattern *pattern = nullptr;
    std::vector<Capture> captures;
    // The captured values point into the matcher's candidates: it lives until they are read.
    std::optional<Matcher> matcher;
    if (!normal.text.empty() && normal.text.size() <= kMaxRequestLength) {
        matcher.emplace(grammar_, normal, today);
        matcher->Run();
        pattern = matcher->bestPattern;
        captures = matcher->bestCaptures;
        result.score = matcher->bestScore;
    }
    Json::Value root(Json::objectValue);
    if (pattern && grammar_.services[pattern->service].name == kNoService) {
        result.where = pattern->where;
        pattern = nullptr;
    }
    if (!pattern) {
        root["rc"] = kNotUnderstood;
        root["text"] = text;
        result.answer = Write(root);
        return result;
    }
    Values values;
    for (const Capture &c : captures) {
        std::string value;
        if (c.value) {
            value = *c.value;
        } else {
            std::u32string_view piece =
                std::u32string_view(normal.display).substr(c.start, c.end - c.start);
            while (!piece.empty() && piece.front() == U' ')
                piece.remove_prefix(1);
            while (!piece.empty() && piece.back() == U' ')
                piece.remove_suffix(1);
            value = Utf32ToUtf8(piece);
        }
        values[pattern->slots[c.slot].path] = value;
    }
    // Slots named "_" are matched and not kept (a date a weather request names, say).
    for (auto it = values.begin(); it != values.end();)
        it = it->first[0] == '_' ? values.erase(it) : std::next(it);
    for (const Assignment &a : pattern->assignments) {
        std::string value = Evaluate(grammar_, a.value, values);
        if (!value.empty())
            values[a.path] = value;
    }
    const Service &service = grammar_.services[pattern->service];
    for (const Assignment &a : service.defaults) {
        if (values.count(a.path))
            continue;
        std::string value = Evaluate(grammar_, a.value, values);
        if (!value.empty())
            values[a.path] = value;
    }
    root["rc"] = 0;
    root["service"] = service.name;
    root["semantic"]["slots"] = Json::Value(Json::objectValue);
    for (const auto &[path, value] : values) {
        if (path[0] == '@')
            SetPath(&root, path.substr(1), value);
        else
            SetPath(&root["semantic"]["slots"], path, value);
    }
    root["text"] = text;
    result.understood = true;
    result.service = service.name;
    result.where = pattern->where;
    result.answer = Write(root);
    return result;
}

}  // namespace msc::semantic
