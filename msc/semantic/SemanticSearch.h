// SemanticSearch: the speech library's own answer to MSPSearch, for every engine that leaves
// semantic understanding to the library (all but a scripted engine with scripted searches).
//
// The data folder (semantic.grammar and the files it names) is the login item semantic_dir when
// given, else the library's own: share/msc beside the lib/ folder that holds libmsc.so (the build
// tree and an installation alike). It is read at the first search and kept for the life of the
// process; a folder that cannot be read is reported once on stderr, and its searches fail.
#pragma once

#include <string>
#include <string_view>

namespace msc {

// The data folder shipped with the library.
std::string DefaultSemanticDir();

// Understands `request` (UTF-8) with the data of `dir` (empty: DefaultSemanticDir()); sets
// *answer to the JSON answer. Returns 0, or MSC_ERROR_NO_SEMANTIC_DATA.
int SearchBySemantics(const std::string &dir, std::string_view request, std::string *answer);

}  // namespace msc
