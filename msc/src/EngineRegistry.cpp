#include "EngineRegistry.h"

#include <iterator>

#include "ScriptedEngine.h"
#include "engines/pocketsphinx/SphinxEngine.h"
#include "engines/whisper/WhisperEngine.h"

namespace msc {
namespace {

// The first entry is the default engine; add new engines above "scripted", which only plays
// back script files for tests and demonstrations.
const EngineEntry kEngines[] = {
    {"offline", &CreateOfflineEngine},  // whisper or pocketsphinx, by each language's model
    {"sphinx", &CreateSphinxEngine},
    {"whisper", &CreateWhisperEngine},
    {"scripted", &CreateScriptedEngine},
};

}  // namespace

const EngineEntry *FindEngine(std::string_view name) {
    if (name.empty())
        return &kEngines[0];
    for (const EngineEntry &entry : kEngines)
        if (name == entry.name)
            return &entry;
    return nullptr;
}

}  // namespace msc
