// GrammarReader: reads a grammar file into a Grammar: its statements (Grammar.cpp), the phrase
// tables its data files hold (GrammarTables.cpp), values and pattern expressions
// (GrammarExpressions.cpp), and the compiled patterns with the checks of the whole grammar
// (GrammarCompiler.cpp). Internal to the semantic library.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "Grammar.h"

namespace msc::semantic {

// A pattern expression as read, before it is compiled.

struct Node {
    enum Kind { kLiteral, kSlot, kSequence, kChoice, kOptional, kRepeat, kMacro } kind = kSequence;
    std::u32string literal;
    SlotSpec slot;
    std::string macro;
    std::vector<Node> kids;
};

// A data file read whole; false when it cannot be read or is over 8 MiB.
bool ReadWhole(const std::string &path, std::string *text);
// Lines without their line ends (LF or CRLF).
std::vector<std::string> SplitLines(const std::string &text);
// Pieces between the separators, each trimmed; empty ones included.
std::vector<std::string> Split(std::string_view text, char separator);

class GrammarReader {
  public:
    GrammarReader(Grammar *g, std::string dir, std::string *error)
        : g_(g), dir_(std::move(dir)), error_(error) {
        g_->typeNames = {"text", "date", "stockcode", "english"};
    }

    bool Read(const std::string &file);

  private:
    bool Fail(const std::string &file, int line, const std::string &message);
    bool Fail(const std::string &message) { return Fail(file_, line_, message); }
    std::string Where() const { return file_ + ":" + std::to_string(line_); }

    // Statements of the grammar file (Grammar.cpp).
    bool Statement(std::string_view s);
    // "NAME = FILE [FILE ...]"
    bool TableStatement(bool gazetteer, std::string_view rest);
    bool ValidName(std::string_view name);
    int TypeOf(const std::string &name) const;
    bool DefineStatement(std::string_view rest);
    // A fragment defined in a service block belongs to it; one defined outside to every block.
    std::string ScopedName(const std::string &name) const;
    // The fragment a reference means here: the block's own, else the shared one.
    std::string Resolve(const std::string &name) const;
    bool FillerStatement(bool lead, std::string_view rest);
    bool ServiceStatement(std::string_view rest);
    bool PatternStatement(std::string_view rest);

    // Phrase tables from data files (GrammarTables.cpp).
    // A gazetteer as tools/semantic/build-gazetteer.mjs writes it: name, kind, province, other
    // written forms, reading, English names, "shared".
    bool ReadGazetteer(const std::string &file, PhraseTable *table);
    // "PHRASE|PHRASE...<TAB>VALUE<TAB>WEIGHT"; the value defaults to the first phrase, the weight
    // to 1.
    bool ReadLexicon(const std::string &file, PhraseTable *table);

    // Values and pattern expressions (GrammarExpressions.cpp).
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
    static std::vector<std::string> SplitTopLevel(std::string_view text);
    bool ParseAssignment(std::string_view item, Assignment *a);
    bool ParseReference(std::string_view text, std::string *path);
    bool ParseValue(std::string_view text, ValueExpr *v);
    bool ParseExpression(std::string_view text, Node *node);
    bool ParseChoice(Cursor *c, Node *node, int depth);
    bool ParseSequence(Cursor *c, Node *node, int depth);

    // Patterns compiled to programs, and the checks of the whole grammar (GrammarCompiler.cpp).
    bool HasSlot(const Node &n, int depth) const;
    // Whether every match of `n` takes a literal or a typed slot (not only free text).
    bool Anchored(const Node &n, int depth) const;
    // Literals one of which every match contains; empty when there is no such set.
    std::vector<std::u32string> Anchors(const Node &n, int depth) const;
    bool Compile(const Node &n, Pattern *pattern, Program *program, int depth);
    bool Finish();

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

}  // namespace msc::semantic
