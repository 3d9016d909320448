/*
 * Parses pattern expressions into Node trees and the values on the right of assignments. Patterns
 * are read by recursive descent over a Cursor that skips blanks and tabs: ParseChoice splits
 * alternatives at '|', ParseSequence reads items (bracketed groups, [optional] and [repeated]*
 * parts, <fragment> references, {path:type} slots and literal words) until '|', ')', ']' or the
 * end, and each nesting level passes a depth. A value is a $reference, a find or script call with
 * three arguments, or otherwise a constant. Each parser returns false after Fail has stored the
 * message.
 */
#include "GrammarReader.h"

#include <cctype>

#include "NormalText.h"
#include "Text.h"

namespace msc::semantic {

namespace {

// Accepts an optional leading '@', then names of letters, digits and '_' joined by single dots:
// "a.b" passes, while "", ".a", "a." and "a..b" fail; unlike ValidName, '-' is not allowed.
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

// Commas split only at bracket depth 0: "a = find(t, $x, y), b = 1" gives two items. Empty text
// gives one empty item and a trailing comma a last empty one, which ParseAssignment then rejects.
std::vector<std::string> GrammarReader::SplitTopLevel(std::string_view text) {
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

bool GrammarReader::ParseAssignment(std::string_view item, Assignment *a) {
    std::string_view path, value;
    if (!appbase::SplitKeyValue(item, &path, &value) || value.empty())
        return Fail("expected PATH = VALUE, found '" + std::string(item) + "'");
    a->path = std::string(path);
    if (!ValidPath(a->path))
        return Fail("'" + a->path + "' is no slot path (names joined by '.', '@' for the top)");
    return ParseValue(value, &a->value);
}

bool GrammarReader::ParseReference(std::string_view text, std::string *path) {
    text = appbase::Trim(text);
    // "$" alone is rejected by the length test.
    if (text.size() < 2 || text[0] != '$')
        return Fail("expected $PATH, found '" + std::string(text) + "'");
    *path = std::string(text.substr(1));
    // Paths with '@' may be assigned but not referred to.
    if (!ValidPath(*path) || (*path)[0] == '@')
        return Fail("'" + *path + "' is no slot path");
    return true;
}

bool GrammarReader::ParseValue(std::string_view text, ValueExpr *v) {
    // text is never empty here, since ParseAssignment rejects an empty value.
    if (text[0] == '$') {
        v->kind = ValueExpr::kReference;
        return ParseReference(text, &v->path);
    }
    const size_t open = text.find('(');
    const std::string_view function = open == std::string_view::npos ? "" : text.substr(0, open);
    // Only find and script with a closing ')' are calls; "foo(x)" or "find(x" is kept as a
    // constant.
    if ((function == "find" || function == "script") && text.back() == ')') {
        // Split cuts at every comma, without regard to brackets, and trims each argument.
        std::vector<std::string> args = Split(text.substr(open + 1, text.size() - open - 2), ',');
        if (args.size() != 3)
            return Fail(std::string(function) + "(...) takes three arguments");
        if (function == "find") {
            v->kind = ValueExpr::kFind;
            // A built-in type or an unknown name gives a negative index; a table of type 5 gives
            // index 1.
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

bool GrammarReader::ParseExpression(std::string_view text, Node *node) {
    Cursor c{text};
    if (!ParseChoice(&c, node, 0))
        return false;
    // Whatever the choice leaves is a stray closing bracket: "a)" fails with "unexpected ')'".
    if (!c.AtEnd())
        return Fail("unexpected '" + std::string(1, text[c.pos]) + "' in the pattern");
    return true;
}

bool GrammarReader::ParseChoice(Cursor *c, Node *node, int depth) {
    // Nesting deeper than 32 brackets is rejected.
    if (depth > 32)
        return Fail("brackets nested too deep");
    node->kind = Node::kChoice;
    for (;;) {
        Node seq;
        if (!ParseSequence(c, &seq, depth))
            return false;
        // Rejects "a||b", "(|a)" and "()".
        if (seq.kids.empty())
            return Fail("an empty alternative (write optional parts in [ ])");
        node->kids.push_back(std::move(seq));
        if (c->AtEnd() || c->text[c->pos] != '|')
            break;
        ++c->pos;
    }
    // One alternative collapses to itself, so "(x)" is just x.
    if (node->kids.size() == 1) {
        Node only = std::move(node->kids[0]);
        *node = std::move(only);
    }
    return true;
}

bool GrammarReader::ParseSequence(Cursor *c, Node *node, int depth) {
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
            // A reference is resolved as it is read, so it means the fragment visible at this
            // line.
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
            // "city:said" gives type "city" with said set; any third part other than "said" is
            // rejected.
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
            // A word runs to a blank or one of ( ) [ ] | < {; a '}' or '>' inside it is rejected,
            // and a word that normalises to nothing is no word.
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

}  // namespace msc::semantic
