/*
 * Finds the semantic data folder and keeps one loaded semantic engine per folder for the life of
 * the process, then answers requests with it. SearchBySemantics picks the folder: the one given,
 * or DefaultSemanticDir worked out once. EngineFor loads each folder at most once under a lock and
 * remembers failure as well as success. The shared, unchanging engine then runs Understand with
 * today's local date, outside that lock.
 */
#include "SemanticSearch.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>

#include "SemanticEngine.h"
#include "msc.h"

#ifndef MSC_SEMANTIC_DATA_RELATIVE
#define MSC_SEMANTIC_DATA_RELATIVE "../share/msc"
#endif
#ifndef MSC_SEMANTIC_DATA_INSTALLED
#define MSC_SEMANTIC_DATA_INSTALLED ""
#endif

namespace msc {

namespace {

// An empty candidate, such as MSC_SEMANTIC_DATA_INSTALLED left empty, is skipped rather than
// tested as the current folder.
bool HasGrammar(const std::string &dir) {
    return !dir.empty() && access((dir + "/" + semantic::kGrammarFile).c_str(), R_OK) == 0;
}

struct Loaded {
    std::shared_ptr<const semantic::SemanticEngine> engine;  // null: the folder failed
};

// A folder that failed to load stays in the map with a null engine, so it is reported on stderr
// once and later calls return null at once. The lock is held across Load, so two first searches
// for one folder wait for each other rather than load it twice.
std::shared_ptr<const semantic::SemanticEngine> EngineFor(const std::string &dir) {
    static std::mutex mutex;
    static std::map<std::string, Loaded> loaded;
    std::lock_guard<std::mutex> lock(mutex);
    auto it = loaded.find(dir);
    if (it != loaded.end())
        return it->second.engine;
    auto engine = std::make_shared<semantic::SemanticEngine>();
    std::string error;
    Loaded entry;
    if (engine->Load(dir, &error))
        entry.engine = std::move(engine);
    else
        std::fprintf(stderr, "msc: semantic data in %s: %s\n", dir.c_str(), error.c_str());
    loaded.emplace(dir, entry);
    return entry.engine;
}

}  // namespace

std::string DefaultSemanticDir() {
    Dl_info info{};
    std::string libDir;
    // dladdr on a function of this library gives the path of the shared object that holds it. For
    // example, "/usr/lib/libmsc.so" gives "/usr/lib", and a bare file name gives ".".
    if (dladdr(reinterpret_cast<void *>(&DefaultSemanticDir), &info) && info.dli_fname) {
        libDir = info.dli_fname;
        const size_t slash = libDir.rfind('/');
        libDir = slash == std::string::npos ? "." : libDir.substr(0, slash);
    }
    // Beside lib/ (the build tree, a prefix with lib/), the installation's own layout (a libdir
    // such as lib/x86_64-linux-gnu), then the installed folder itself.
    for (const std::string &dir :
         {libDir + "/../share/msc", libDir + "/" MSC_SEMANTIC_DATA_RELATIVE,
          std::string(MSC_SEMANTIC_DATA_INSTALLED)})
        if (HasGrammar(dir))
            return dir;
    // When no candidate has a readable grammar, the first candidate is returned anyway, so Load's
    // error names that folder.
    return libDir + "/../share/msc";
}

int SearchBySemantics(const std::string &dir, std::string_view request, std::string *answer) {
    // A function-local static is initialised once and thread-safely at the first search, so the
    // default folder is never looked up again.
    static const std::string kDefault = DefaultSemanticDir();
    auto engine = EngineFor(dir.empty() ? kDefault : dir);
    if (!engine)
        return MSC_ERROR_NO_SEMANTIC_DATA;
    *answer = engine->Understand(request, semantic::LocalToday());
    return 0;
}

}  // namespace msc
