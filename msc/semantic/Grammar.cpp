#include "Grammar.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "NormalText.h"
#include "Text.h"

namespace msc::semantic {

const char *const kServiceNames[14] = {
    "website",     "map",   "stock", "weather", "restaurant", "flight",   "train",
    "translation", "video", "music", "hotel",   "websearch",  "cookbook", "buy_goods"};

namespace {

constexpr int kMaxMacroDepth = 16;
constexpr size_t kMaxFileBytes = 8 << 20;

struct Node {
    enum Kind { kLiteral, kSlot, kSequence, kChoice, kOptional, kRepeat, kMacro } kind = kSequence;
    std::u32string literal;
    SlotSpec slot;
    std::string macro;
    std::vector<Node> kids;
};

bool ReadWhole(const std::string &path, std::string *text) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream s;
    s << in.rdbuf();
    *text = s.str();
    return text->size() <= kMaxFileBytes;
}

std::vector<std::string> SplitLines(const std::string &text) {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> Split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t at = text.find(separator, start);
        parts.emplace_back(appbase::Trim(text.substr(start, at - start)));
        if (at == std::string_view::npos)
            return parts;
        start = at + 1;
    }
}

bool ValidPath(const std::string &path) {
    std::string_view p = path;
    if (!p.empty() && p[0] == '@')
        p.remove_prefix(1);
    if (p.empty() || p.front() == '.' || p.back() == '.' || p.find("..") != std::string_view::npos)
        return false;
    for (char c : p)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'))
            return false;
    return true;
}

}  // namespace

class GrammarReader {
  public:
    GrammarReader(Grammar *g, std::string dir, std::string *error)
        : g_(g), dir_(std::move(dir)), error_(error) {
        g_->typeNames = {"text", "date", "stockcode", "english"};
    }

    bool Read(const std::string &file) {
        std::string text;
        if (!ReadWhole(dir_ + "/" + file, &text))
            return Fail(file, 0, "cannot be read");
        file_ = file;
        std::vector<std::string> lines = SplitLines(text);
        for (size_t i = 0; i < lines.size(); ++i) {
            line_ = static_cast<int>(i + 1);
            std::string statement = lines[i];
            // A line ending in a backslash goes on on the next one.
            while (!statement.empty() && statement.back() == '\\' && i + 1 < lines.size()) {
                statement.pop_back();
                statement += ' ';
                statement += lines[++i];
            }
            std::string_view s = appbase::Trim(statement);
            if (s.empty() || s[0] == '#')
                continue;
            if (!Statement(s))
                return false;
        }
        if (g_->patterns.empty())
            return Fail(file_, 0, "has no pattern");
        return Finish();
    }

  private:
    bool Fail(const std::string &file, int line, const std::string &message) {
        *error_ =
            line > 0 ? file + ":" + std::to_string(line) + ": " + message : file + ": " + message;
        return false;
    }
    bool Fail(const std::string &message) { return Fail(file_, line_, message); }
    std::string Where() const { return file_ + ":" + std::to_string(line_); }

    bool Statement(std::string_view s) {
        const size_t blank = s.find_first_of(" \t");
        const std::string keyword(s.substr(0, blank));
        std::string_view rest =
            blank == std::string_view::npos ? "" : appbase::Trim(s.substr(blank));
        if (keyword == "gazetteer" || keyword == "lexicon")
            return TableStatement(keyword == "gazetteer", rest);
        if (keyword == "define")
            return DefineStatement(rest);
        if (keyword == "lead" || keyword == "tail")
            return FillerStatement(keyword == "lead", rest);
        if (keyword == "service")
            return ServiceStatement(rest);
        if (keyword == "default" || keyword == "weight" || keyword == "pattern") {
            if (service_ < 0)
                return Fail("'" + keyword + "' outside a service block");
            if (keyword == "default") {
                Assignment a;
                if (!ParseAssignment(rest, &a))
                    return false;
                g_->services[service_].defaults.push_back(std::move(a));
                return true;
            }
            if (keyword == "weight") {
                char *end = nullptr;
                std::string number(rest);
                weight_ = std::strtof(number.c_str(), &end);
                if (number.empty() || *end != '\0' || !std::isfinite(weight_) ||
                    std::fabs(weight_) > 100)
                    return Fail("weight needs a number between -100 and 100");
                return true;
            }
            return PatternStatement(rest);
        }
        return Fail("unknown statement '" + keyword + "'");
    }

    // "NAME = FILE [FILE ...]"
    bool TableStatement(bool gazetteer, std::string_view rest) {
        std::string_view name, files;
        if (!appbase::SplitKeyValue(rest, &name, &files) || files.empty())
            return Fail("expected NAME = FILE");
        if (!ValidName(name))
            return false;
        int type = TypeOf(std::string(name));
        if (type >= 0 && type < kFirstTableType)
            return Fail("'" + std::string(name) + "' is a built-in slot type");
        if (type < 0) {
            type = static_cast<int>(g_->typeNames.size());
            g_->typeNames.emplace_back(name);
            g_->tables.emplace_back();
        }
        std::istringstream words{std::string(files)};
        std::string file;
        while (words >> file) {
            if (!(gazetteer ? ReadGazetteer(file, &g_->tables[type - kFirstTableType])
                            : ReadLexicon(file, &g_->tables[type - kFirstTableType])))
                return false;
        }
        return true;
    }

    bool ValidName(std::string_view name) {
        if (name.empty())
            return Fail("a name is missing");
        for (char c : name)
            if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-'))
                return Fail("'" + std::string(name) + "' is no name (letters, digits, - and _)");
        return true;
    }

    int TypeOf(const std::string &name) const {
        for (size_t i = 0; i < g_->typeNames.size(); ++i)
            if (g_->typeNames[i] == name)
                return static_cast<int>(i);
        return -1;
    }

    // A gazetteer as tools/semantic/build-gazetteer.mjs writes it: name, kind, province, other
    // written forms, reading, English names, "shared".
    bool ReadGazetteer(const std::string &file, PhraseTable *table) {
        std::string text;
        if (!ReadWhole(dir_ + "/" + file, &text))
            return Fail(Where() + ": " + file, 0, "cannot be read");
        std::vector<std::string> lines = SplitLines(text);
        size_t rows = 0;
        for (size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].empty() || lines[i][0] == '#')
                continue;
            const int line = static_cast<int>(i + 1);
            std::vector<std::string> f = Split(lines[i], '\t');
            if (f.size() != 7)
                return Fail(
                    file, line,
                    "expected 7 fields separated by tabs, found " + std::to_string(f.size()));
            float weight = 0;
            if (f[1] == "municipality" || f[1] == "region" || f[1] == "prefecture")
                weight = 1.0f;
            else if (f[1] == "province")
                weight = 0.9f;
            else if (f[1] == "county")
                weight = 0.6f;
            else
                return Fail(file, line, "unknown kind '" + f[1] + "'");
            if (f[0].empty() || NormalisePhrase(f[0]).empty())
                return Fail(file, line, "the name is empty");
            PhraseTable::Entry entry{f[0], weight, file + ":" + std::to_string(line)};
            std::vector<std::string> phrases{f[0]};
            for (const std::string &form : Split(f[3], '|'))
                phrases.push_back(form);
            if (f[6] != "shared") {
                phrases.push_back(f[4]);
                std::string joined;
                for (char c : f[4])
                    if (c != ' ')
                        joined += c;
                phrases.push_back(joined);
            }
            for (const std::string &english : Split(f[5], '|')) {
                phrases.push_back(english);
                std::string joined;
                for (char c : english)
                    if (c != ' ' && c != '\'')
                        joined += c;
                phrases.push_back(joined);
            }
            for (const std::string &phrase : phrases) {
                std::u32string normal = NormalisePhrase(phrase);
                if (!normal.empty())
                    table->Add(normal, entry);  // the first division keeps a shared form
            }
            ++rows;
        }
        if (rows == 0)
            return Fail(file, 0, "has no row");
        table->placeNames = true;
        return true;
    }

    // "PHRASE|PHRASE...<TAB>VALUE<TAB>WEIGHT"; the value defaults to the first phrase, the weight
    // to 1.
    bool ReadLexicon(const std::string &file, PhraseTable *table) {
        std::string text;
        if (!ReadWhole(dir_ + "/" + file, &text))
            return Fail(Where() + ": " + file, 0, "cannot be read");
        std::vector<std::string> lines = SplitLines(text);
        for (size_t i = 0; i < lines.size(); ++i) {
            std::string_view l = appbase::Trim(lines[i]);
            if (l.empty() || l[0] == '#')
                continue;
            const int line = static_cast<int>(i + 1);
            std::vector<std::string> f = Split(lines[i], '\t');
            if (f.size() > 3)
                return Fail(file, line, "expected at most 3 fields separated by tabs");
            std::vector<std::string> phrases = Split(f[0], '|');
            PhraseTable::Entry entry;
            entry.value = f.size() > 1 && !f[1].empty() ? f[1] : phrases[0];
            entry.where = file + ":" + std::to_string(line);
            if (f.size() > 2 && !f[2].empty()) {
                char *end = nullptr;
                entry.weight = std::strtof(f[2].c_str(), &end);
                if (*end != '\0' || !(entry.weight > 0 && entry.weight <= 10))
                    return Fail(file, line, "the weight must be a number above 0, at most 10");
            }
            for (const std::string &phrase : phrases) {
                std::u32string normal = NormalisePhrase(phrase);
                if (normal.empty())
                    return Fail(file, line, "an empty phrase");
                const PhraseTable::Entry *old = nullptr;
                if (!table->Add(normal, entry, &old))
                    return Fail(file, line,
                                "'" + phrase + "' already stands for '" + old->value + "' (" +
                                    old->where + ")");
            }
        }
        return true;
    }

    bool DefineStatement(std::string_view rest) {
        std::string_view name, expr;
        if (!appbase::SplitKeyValue(rest, &name, &expr) || expr.empty())
            return Fail("expected define NAME = EXPRESSION");
        if (!ValidName(name))
            return false;
        const std::string key = ScopedName(std::string(name));
        if (macros_.count(key))
            return Fail("<" + std::string(name) + "> is defined twice (" + macros_[key].where +
                        ")");
        Node node;
        if (!ParseExpression(expr, &node))
            return false;
        macros_[key] = {std::move(node), Where()};
        return true;
    }

    // A fragment defined in a service block belongs to it; one defined outside to every block.
    std::string ScopedName(const std::string &name) const {
        return service_ < 0 ? name : g_->services[service_].name + "/" + name;
    }
    // The fragment a reference means here: the block's own, else the shared one.
    std::string Resolve(const std::string &name) const {
        const std::string local = ScopedName(name);
        return macros_.count(local) ? local : name;
    }

    bool FillerStatement(bool lead, std::string_view rest) {
        Node node;
        if (!ParseExpression(rest, &node))
            return false;
        if (HasSlot(node, 0))
            return Fail("filler words cannot hold a slot");
        (lead ? lead_ : tail_).kids.push_back(std::move(node));
        return true;
    }

    bool ServiceStatement(std::string_view rest) {
        const std::string name(rest);
        int known = name == kNoService ? 14 : -1;
        for (int i = 0; i < 14; ++i)
            if (name == kServiceNames[i])
                known = i;
        if (known < 0)
            return Fail("'" + name + "' is not a service of the program's dispatch table");
        for (size_t i = 0; i < g_->services.size(); ++i)
            if (g_->services[i].name == name)
                return Fail("service " + name + " has a second block");
        service_ = static_cast<int>(g_->services.size());
        g_->services.push_back({name, {}});
        weight_ = 0;
        return true;
    }

    bool PatternStatement(std::string_view rest) {
        std::string_view expr = rest, assignments;
        const size_t arrow = rest.find("=>");
        if (arrow != std::string_view::npos) {
            expr = appbase::Trim(rest.substr(0, arrow));
            assignments = appbase::Trim(rest.substr(arrow + 2));
        }
        Pattern p;
        p.service = service_;
        p.weight = weight_;
        p.where = Where();
        Node node;
        if (!ParseExpression(expr, &node))
            return false;
        if (!Compile(node, &p, &p.program, 0))
            return false;
        p.program.code.push_back({Instruction::kMatch});
        if (!Anchored(node, 0))
            return Fail("a pattern needs a word or a typed slot outside brackets");
        p.anchors = Anchors(node, 0);
        if (!assignments.empty()) {
            for (const std::string &item : SplitTopLevel(assignments)) {
                Assignment a;
                if (!ParseAssignment(item, &a))
                    return false;
                p.assignments.push_back(std::move(a));
            }
        }
        g_->patterns.push_back(std::move(p));
        return true;
    }

    static std::vector<std::string> SplitTopLevel(std::string_view text) {
        std::vector<std::string> items;
        int depth = 0;
        size_t start = 0;
        for (size_t i = 0; i <= text.size(); ++i) {
            if (i == text.size() || (text[i] == ',' && depth == 0)) {
                items.emplace_back(appbase::Trim(text.substr(start, i - start)));
                start = i + 1;
            } else if (text[i] == '(') {
                ++depth;
            } else if (text[i] == ')') {
                --depth;
            }
        }
        return items;
    }

    bool ParseAssignment(std::string_view item, Assignment *a) {
        std::string_view path, value;
        if (!appbase::SplitKeyValue(item, &path, &value) || value.empty())
            return Fail("expected PATH = VALUE, found '" + std::string(item) + "'");
        a->path = std::string(path);
        if (!ValidPath(a->path))
            return Fail("'" + a->path + "' is no slot path (names joined by '.', '@' for the top)");
        return ParseValue(value, &a->value);
    }

    bool ParseReference(std::string_view text, std::string *path) {
        text = appbase::Trim(text);
        if (text.size() < 2 || text[0] != '$')
            return Fail("expected $PATH, found '" + std::string(text) + "'");
        *path = std::string(text.substr(1));
        if (!ValidPath(*path) || (*path)[0] == '@')
            return Fail("'" + *path + "' is no slot path");
        return true;
    }

    bool ParseValue(std::string_view text, ValueExpr *v) {
        if (text[0] == '$') {
            v->kind = ValueExpr::kReference;
            return ParseReference(text, &v->path);
        }
        const size_t open = text.find('(');
        const std::string_view function =
            open == std::string_view::npos ? "" : text.substr(0, open);
        if ((function == "find" || function == "script") && text.back() == ')') {
            std::vector<std::string> args =
                Split(text.substr(open + 1, text.size() - open - 2), ',');
            if (args.size() != 3)
                return Fail(std::string(function) + "(...) takes three arguments");
            if (function == "find") {
                v->kind = ValueExpr::kFind;
                v->table = TypeOf(args[0]) - kFirstTableType;
                if (v->table < 0)
                    return Fail("find: '" + args[0] + "' is no phrase table");
                v->text = args[2];
                return ParseReference(args[1], &v->path);
            }
            v->kind = ValueExpr::kScript;
            v->ifHan = args[1];
            v->otherwise = args[2];
            return ParseReference(args[0], &v->path);
        }
        v->kind = ValueExpr::kConstant;
        v->text = std::string(text);
        return true;
    }

    // ---- pattern expressions ----

    struct Cursor {
        std::string_view text;
        size_t pos = 0;
        void SkipBlanks() {
            while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t'))
                ++pos;
        }
        bool AtEnd() {
            SkipBlanks();
            return pos >= text.size();
        }
    };

    bool ParseExpression(std::string_view text, Node *node) {
        Cursor c{text};
        if (!ParseChoice(&c, node, 0))
            return false;
        if (!c.AtEnd())
            return Fail("unexpected '" + std::string(1, text[c.pos]) + "' in the pattern");
        return true;
    }

    bool ParseChoice(Cursor *c, Node *node, int depth) {
        if (depth > 32)
            return Fail("brackets nested too deep");
        node->kind = Node::kChoice;
        for (;;) {
            Node seq;
            if (!ParseSequence(c, &seq, depth))
                return false;
            if (seq.kids.empty())
                return Fail("an empty alternative (write optional parts in [ ])");
            node->kids.push_back(std::move(seq));
            if (c->AtEnd() || c->text[c->pos] != '|')
                break;
            ++c->pos;
        }
        if (node->kids.size() == 1) {
            Node only = std::move(node->kids[0]);
            *node = std::move(only);
        }
        return true;
    }

    bool ParseSequence(Cursor *c, Node *node, int depth) {
        node->kind = Node::kSequence;
        for (;;) {
            if (c->AtEnd())
                return true;
            const char ch = c->text[c->pos];
            if (ch == '|' || ch == ')' || ch == ']')
                return true;
            Node item;
            if (ch == '(' || ch == '[') {
                ++c->pos;
                Node inner;
                if (!ParseChoice(c, &inner, depth + 1))
                    return false;
                const char close = ch == '(' ? ')' : ']';
                if (c->AtEnd() || c->text[c->pos] != close)
                    return Fail(std::string("'") + ch + "' is not closed");
                ++c->pos;
                if (ch == '[') {
                    // [x]* : any number of x, in any order when x is a choice.
                    const bool repeat = c->pos < c->text.size() && c->text[c->pos] == '*';
                    if (repeat)
                        ++c->pos;
                    item.kind = repeat ? Node::kRepeat : Node::kOptional;
                    item.kids.push_back(std::move(inner));
                } else {
                    item = std::move(inner);
                }
            } else if (ch == '<') {
                const size_t end = c->text.find('>', c->pos);
                if (end == std::string_view::npos)
                    return Fail("'<' without '>'");
                item.kind = Node::kMacro;
                const std::string name(c->text.substr(c->pos + 1, end - c->pos - 1));
                item.macro = Resolve(name);
                if (!macros_.count(item.macro))
                    return Fail("<" + name + "> is not defined (define it above)");
                c->pos = end + 1;
            } else if (ch == '{') {
                const size_t end = c->text.find('}', c->pos);
                if (end == std::string_view::npos)
                    return Fail("'{' without '}'");
                std::string_view inside = c->text.substr(c->pos + 1, end - c->pos - 1);
                const size_t colon = inside.find(':');
                if (colon == std::string_view::npos)
                    return Fail("expected {PATH:TYPE}");
                item.kind = Node::kSlot;
                item.slot.path = std::string(appbase::Trim(inside.substr(0, colon)));
                std::string type(appbase::Trim(inside.substr(colon + 1)));
                const size_t said = type.find(':');
                if (said != std::string::npos) {
                    if (appbase::Trim(std::string_view(type).substr(said + 1)) != "said")
                        return Fail("expected {PATH:TYPE} or {PATH:TYPE:said}");
                    item.slot.said = true;
                    type = std::string(appbase::Trim(std::string_view(type).substr(0, said)));
                }
                if (!ValidPath(item.slot.path) || item.slot.path[0] == '@')
                    return Fail("'" + item.slot.path + "' is no slot path");
                item.slot.type = TypeOf(type);
                if (item.slot.type < 0)
                    return Fail("unknown slot type '" + type + "' (declare it with lexicon)");
                c->pos = end + 1;
            } else {
                size_t end = c->pos;
                while (end < c->text.size() &&
                       std::string_view(" \t()[]|<{").find(c->text[end]) == std::string_view::npos)
                    ++end;
                std::string_view word = c->text.substr(c->pos, end - c->pos);
                if (word.find('}') != std::string_view::npos ||
                    word.find('>') != std::string_view::npos)
                    return Fail("a stray '}' or '>' in '" + std::string(word) + "'");
                item.kind = Node::kLiteral;
                item.literal = NormalisePhrase(word);
                if (item.literal.empty())
                    return Fail("'" + std::string(word) + "' is no word");
                c->pos = end;
            }
            node->kids.push_back(std::move(item));
        }
    }

    bool HasSlot(const Node &n, int depth) const {
        if (depth > kMaxMacroDepth)
            return false;
        if (n.kind == Node::kSlot)
            return true;
        if (n.kind == Node::kMacro)
            return HasSlot(macros_.at(n.macro).node, depth + 1);
        for (const Node &k : n.kids)
            if (HasSlot(k, depth))
                return true;
        return false;
    }

    // Whether every match of `n` takes a literal or a typed slot (not only free text).
    bool Anchored(const Node &n, int depth) const {
        switch (n.kind) {
            case Node::kLiteral:
                return true;
            case Node::kSlot:
                return n.slot.type != kTypeText;
            case Node::kOptional:
            case Node::kRepeat:
                return false;
            case Node::kMacro:
                return depth < kMaxMacroDepth && Anchored(macros_.at(n.macro).node, depth + 1);
            case Node::kSequence:
                for (const Node &k : n.kids)
                    if (Anchored(k, depth))
                        return true;
                return false;
            case Node::kChoice:
                for (const Node &k : n.kids)
                    if (!Anchored(k, depth))
                        return false;
                return true;
        }
        return false;
    }

    // Literals one of which every match contains; empty when there is no such set.
    std::vector<std::u32string> Anchors(const Node &n, int depth) const {
        switch (n.kind) {
            case Node::kLiteral:
                return {n.literal};
            case Node::kMacro:
                return depth < kMaxMacroDepth ? Anchors(macros_.at(n.macro).node, depth + 1)
                                              : std::vector<std::u32string>{};
            case Node::kSequence: {
                std::vector<std::u32string> best;
                for (const Node &k : n.kids) {
                    std::vector<std::u32string> a = Anchors(k, depth);
                    if (!a.empty() && (best.empty() || a.size() < best.size()))
                        best = std::move(a);
                }
                return best;
            }
            case Node::kChoice: {
                std::vector<std::u32string> all;
                for (const Node &k : n.kids) {
                    std::vector<std::u32string> a = Anchors(k, depth);
                    if (a.empty())
                        return {};
                    all.insert(all.end(), a.begin(), a.end());
                }
                return all;
            }
            default:
                return {};
        }
    }

    bool Compile(const Node &n, Pattern *pattern, Program *program, int depth) {
        std::vector<Instruction> &code = program->code;
        switch (n.kind) {
            case Node::kLiteral:
                code.push_back(
                    {Instruction::kLiteral, static_cast<uint32_t>(program->literals.size())});
                program->literals.push_back(n.literal);
                program->literalUnits.push_back(TextUnits(n.literal));
                return true;
            case Node::kSlot:
                if (!pattern)
                    return Fail("filler words cannot hold a slot");
                code.push_back({Instruction::kSlot, static_cast<uint32_t>(pattern->slots.size())});
                pattern->slots.push_back(n.slot);
                return true;
            case Node::kMacro: {
                if (depth >= kMaxMacroDepth)
                    return Fail("<" + n.macro + "> refers to itself");
                return Compile(macros_.at(n.macro).node, pattern, program, depth + 1);
            }
            case Node::kSequence:
                for (const Node &k : n.kids)
                    if (!Compile(k, pattern, program, depth))
                        return false;
                return true;
            case Node::kOptional: {
                const size_t split = code.size();
                code.push_back({Instruction::kSplit, static_cast<uint32_t>(split + 1)});
                if (!Compile(n.kids[0], pattern, program, depth))
                    return false;
                code[split].b = static_cast<uint32_t>(code.size());
                return true;
            }
            case Node::kRepeat: {
                // Every pass takes at least one character (no part of a pattern matches nothing),
                // so the loop ends; the matcher's memo cuts repeated states.
                const size_t split = code.size();
                code.push_back({Instruction::kSplit, static_cast<uint32_t>(split + 1)});
                if (!Compile(n.kids[0], pattern, program, depth))
                    return false;
                code.push_back({Instruction::kJump, static_cast<uint32_t>(split)});
                code[split].b = static_cast<uint32_t>(code.size());
                return true;
            }
            case Node::kChoice: {
                std::vector<size_t> jumps;
                for (size_t i = 0; i + 1 < n.kids.size(); ++i) {
                    const size_t split = code.size();
                    code.push_back({Instruction::kSplit, static_cast<uint32_t>(split + 1)});
                    if (!Compile(n.kids[i], pattern, program, depth))
                        return false;
                    jumps.push_back(code.size());
                    code.push_back({Instruction::kJump});
                    code[split].b = static_cast<uint32_t>(code.size());
                }
                if (!Compile(n.kids.back(), pattern, program, depth))
                    return false;
                for (size_t j : jumps)
                    code[j].a = static_cast<uint32_t>(code.size());
                return true;
            }
        }
        return false;
    }

    bool Finish() {
        for (auto [program, node] : {std::pair{&g_->lead, &lead_}, std::pair{&g_->tail, &tail_}}) {
            if (node->kids.empty())
                continue;
            Node whole;
            whole.kind = Node::kChoice;
            whole.kids = node->kids;
            const Node &top = whole.kids.size() == 1 ? whole.kids[0] : whole;
            if (!Compile(top, nullptr, program, 0))
                return false;
            program->code.push_back({Instruction::kMatch});
        }
        // Every slot a value refers to is one the service can fill.
        for (const Pattern &p : g_->patterns) {
            std::set<std::string> known;
            for (const SlotSpec &s : p.slots)
                known.insert(s.path);
            for (const Assignment &a : p.assignments)
                known.insert(a.path);
            for (const Assignment &a : g_->services[p.service].defaults)
                known.insert(a.path);
            auto check = [&](const Assignment &a) {
                if (a.value.kind != ValueExpr::kConstant && !known.count(a.value.path))
                    return Fail(p.where.substr(0, p.where.rfind(':')),
                                std::atoi(p.where.substr(p.where.rfind(':') + 1).c_str()),
                                "$" + a.value.path + " is no slot of this pattern");
                return true;
            };
            for (const Assignment &a : p.assignments)
                if (!check(a))
                    return false;
        }
        return true;
    }

    struct Macro {
        Node node;
        std::string where;
    };

    Grammar *g_;
    std::string dir_;
    std::string *error_;
    std::string file_;
    int line_ = 0;
    int service_ = -1;
    float weight_ = 0;
    std::map<std::string, Macro> macros_;
    Node lead_, tail_;
};

bool Grammar::Load(const std::string &dir, const std::string &file, std::string *error) {
    *this = Grammar();
    GrammarReader reader(this, dir, error);
    return reader.Read(file);
}

}  // namespace msc::semantic
