/*
 * Reads a grammar file line by line into the Grammar the reader was built with, dispatching each
 * statement by its first word to a handler that adds slot types and phrase tables, fragments,
 * filler words, service blocks or patterns. State carried from line to line: the file and line for
 * messages, the open service block (service_, -1 until the first `service` statement; no statement
 * closes a block) and the weight of the last `weight` statement, which every later pattern of the
 * block takes. After the last line, Finish compiles the filler words and checks slot references.
 * The first failure stops reading and leaves its message in *error_.
 */
#include "GrammarReader.h"

#include <cctype>
#include <cmath>
#include <sstream>

#include "Text.h"

namespace msc::semantic {

// A `service` statement must name one of these; its index is the service's place in dispatch
// order, and the name "none" is accepted as index 14.
const char *const kServiceNames[14] = {
    "website",     "map",   "stock", "weather", "restaurant", "flight",   "train",
    "translation", "video", "music", "hotel",   "websearch",  "cookbook", "buy_goods"};

// Builds "FILE:LINE: message", or "FILE: message" when line is 0 (whole-file problems such as an
// unreadable file or no pattern). It returns false so callers can write `return Fail(...)`.
bool GrammarReader::Fail(const std::string &file, int line, const std::string &message) {
    *error_ = line > 0 ? file + ":" + std::to_string(line) + ": " + message : file + ": " + message;
    return false;
}

bool GrammarReader::Read(const std::string &file) {
    std::string text;
    if (!ReadWhole(dir_ + "/" + file, &text))
        return Fail(file, 0, "cannot be read");
    file_ = file;
    std::vector<std::string> lines = SplitLines(text);
    for (size_t i = 0; i < lines.size(); ++i) {
        // line_ is the first physical line of a statement; continuation lines do not advance it,
        // so messages and Where() point at the statement's start.
        line_ = static_cast<int>(i + 1);
        std::string statement = lines[i];
        // A line ending in a backslash goes on on the next one.
        while (!statement.empty() && statement.back() == '\\' && i + 1 < lines.size()) {
            statement.pop_back();
            statement += ' ';
            statement += lines[++i];
        }
        std::string_view s = appbase::Trim(statement);
        // Only a '#' that begins the trimmed line makes a comment; a '#' further on is part of the
        // statement.
        if (s.empty() || s[0] == '#')
            continue;
        if (!Statement(s))
            return false;
    }
    // A grammar with no pattern is rejected even when every statement was valid.
    if (g_->patterns.empty())
        return Fail(file_, 0, "has no pattern");
    return Finish();
}

bool GrammarReader::Statement(std::string_view s) {
    const size_t blank = s.find_first_of(" \t");
    const std::string keyword(s.substr(0, blank));
    // The keyword runs to the first blank or tab; rest is the trimmed remainder, empty when the
    // statement is a keyword alone.
    std::string_view rest = blank == std::string_view::npos ? "" : appbase::Trim(s.substr(blank));
    if (keyword == "gazetteer" || keyword == "lexicon")
        return TableStatement(keyword == "gazetteer", rest);
    if (keyword == "define")
        return DefineStatement(rest);
    if (keyword == "lead" || keyword == "tail")
        return FillerStatement(keyword == "lead", rest);
    if (keyword == "service")
        return ServiceStatement(rest);
    if (keyword == "default" || keyword == "weight" || keyword == "pattern") {
        // These three need an open block; because no statement closes one, every such line after
        // the first `service` belongs to the latest block.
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
            // strtof must consume the whole text: "1.5" passes, while "1.5x", "", "200" (over 100)
            // and "nan" or "inf" (not finite) fail.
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
bool GrammarReader::TableStatement(bool gazetteer, std::string_view rest) {
    std::string_view name, files;
    if (!appbase::SplitKeyValue(rest, &name, &files) || files.empty())
        return Fail("expected NAME = FILE");
    if (!ValidName(name))
        return false;
    // A name already declared as a table gets the new files added to that same table. A new name
    // takes the next type number, and typeNames and tables grow together, so type -
    // kFirstTableType indexes tables: the first declared table gets type 4 and tables[0].
    int type = TypeOf(std::string(name));
    if (type >= 0 && type < kFirstTableType)
        return Fail("'" + std::string(name) + "' is a built-in slot type");
    if (type < 0) {
        type = static_cast<int>(g_->typeNames.size());
        g_->typeNames.emplace_back(name);
        g_->tables.emplace_back();
    }
    // The files are separated by whitespace and read in order into the one table; the first file
    // that fails stops the statement.
    std::istringstream words{std::string(files)};
    std::string file;
    while (words >> file) {
        if (!(gazetteer ? ReadGazetteer(file, &g_->tables[type - kFirstTableType])
                        : ReadLexicon(file, &g_->tables[type - kFirstTableType])))
            return false;
    }
    return true;
}

bool GrammarReader::ValidName(std::string_view name) {
    if (name.empty())
        return Fail("a name is missing");
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-'))
            return Fail("'" + std::string(name) + "' is no name (letters, digits, - and _)");
    return true;
}

// Linear search; the index found is the type number, built-ins 0 to 3 first.
int GrammarReader::TypeOf(const std::string &name) const {
    for (size_t i = 0; i < g_->typeNames.size(); ++i)
        if (g_->typeNames[i] == name)
            return static_cast<int>(i);
    return -1;
}

bool GrammarReader::DefineStatement(std::string_view rest) {
    std::string_view name, expr;
    if (!appbase::SplitKeyValue(rest, &name, &expr) || expr.empty())
        return Fail("expected define NAME = EXPRESSION");
    if (!ValidName(name))
        return false;
    // Inside the weather block, "city" is stored as "weather/city", outside as "city", so a block
    // may define a name that is also shared, but one scope may not define it twice.
    const std::string key = ScopedName(std::string(name));
    if (macros_.count(key))
        return Fail("<" + std::string(name) + "> is defined twice (" + macros_[key].where + ")");
    Node node;
    // The expression is parsed before the fragment is stored, so it can refer only to fragments
    // defined above, never to itself.
    if (!ParseExpression(expr, &node))
        return false;
    macros_[key] = {std::move(node), Where()};
    return true;
}

// A fragment defined in a service block belongs to it; one defined outside to every block.
std::string GrammarReader::ScopedName(const std::string &name) const {
    return service_ < 0 ? name : g_->services[service_].name + "/" + name;
}

// The fragment a reference means here: the block's own, else the shared one.
std::string GrammarReader::Resolve(const std::string &name) const {
    const std::string local = ScopedName(name);
    // In block weather, <city> means "weather/city" when that exists, else "city", which the
    // caller must still find in macros_.
    return macros_.count(local) ? local : name;
}

bool GrammarReader::FillerStatement(bool lead, std::string_view rest) {
    Node node;
    if (!ParseExpression(rest, &node))
        return false;
    // HasSlot looks through fragment references too.
    if (HasSlot(node, 0))
        return Fail("filler words cannot hold a slot");
    (lead ? lead_ : tail_).kids.push_back(std::move(node));
    return true;
}

bool GrammarReader::ServiceStatement(std::string_view rest) {
    const std::string name(rest);
    int known = name == kNoService ? 14 : -1;
    for (int i = 0; i < 14; ++i)
        if (name == kServiceNames[i])
            known = i;
    if (known < 0)
        return Fail("'" + name + "' is not a service of the program's dispatch table");
    // Each service may have only one block.
    for (size_t i = 0; i < g_->services.size(); ++i)
        if (g_->services[i].name == name)
            return Fail("service " + name + " has a second block");
    // The block's index into services is what each of its patterns stores as Pattern::service; the
    // weight starts again at 0.
    service_ = static_cast<int>(g_->services.size());
    g_->services.push_back({name, {}});
    weight_ = 0;
    return true;
}

bool GrammarReader::PatternStatement(std::string_view rest) {
    std::string_view expr = rest, assignments;
    // Splits at the first "=>": the expression on the left, the comma-separated assignments on the
    // right.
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
    // Compile appends instructions, literals and slot specs to p; the kMatch that follows ends the
    // program.
    if (!Compile(node, &p, &p.program, 0))
        return false;
    p.program.code.push_back({Instruction::kMatch});
    if (!Anchored(node, 0))
        return Fail("a pattern needs a word or a typed slot outside brackets");
    p.anchors = Anchors(node, 0);
    if (!assignments.empty()) {
        // SplitTopLevel keeps the commas inside find(...) and script(...) from splitting an item.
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

bool Grammar::Load(const std::string &dir, const std::string &file, std::string *error) {
    *this = Grammar();
    GrammarReader reader(this, dir, error);
    return reader.Read(file);
}

}  // namespace msc::semantic
