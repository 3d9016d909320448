// SemanticEngine: understanding of a spoken command, offline, from the semantic grammar and its
// data files. A request (UTF-8, as a recogniser writes it) becomes the JSON answer the program's
// dispatch reads: "rc" 0, "service", "semantic"."slots", "operation" / "webPage" where the service
// has them, and "text"; or "rc" 4 and the text when the request is not a command.
//
// Every pattern of every service is tried against the whole request (after filler words such as
// 请 / 帮我 / please are set aside); the match that covers most of the request with words and typed
// slots (cities, dates, ...) rather than free text wins. See msc/README.md.
//
// Load once, then Understand from any number of threads: a loaded engine is never changed.
#pragma once

#include <string>
#include <string_view>

#include "Dates.h"
#include "Grammar.h"

namespace msc::semantic {

// The grammar file in the data folder; the data files it names sit beside it.
inline constexpr const char *kGrammarFile = "semantic.grammar";
// "rc" of a request that is not a command.
inline constexpr int kNotUnderstood = 4;

class SemanticEngine {
  public:
    // Reads the grammar and its data files from `dir`. False with *error ("FILE:LINE: ...").
    bool Load(const std::string &dir, std::string *error);

    struct Analysis {
        bool understood = false;
        std::string service;
        std::string answer;  // the JSON text
        std::string where;   // "file:line" of the pattern that matched
        float score = 0;
    };
    Analysis Analyse(std::string_view request, CivilDate today) const;
    std::string Understand(std::string_view request, CivilDate today) const {
        return Analyse(request, today).answer;
    }

  private:
    Grammar grammar_;
};

}  // namespace msc::semantic
