// The semantic understanding with the data that ships, on arbitrary bytes: every request gets a
// JSON answer with "rc" and the request's text, a service only when "rc" is 0.
#include <json/json.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>

#include "SemanticEngine.h"

namespace {

const msc::semantic::SemanticEngine &Engine() {
    static msc::semantic::SemanticEngine *engine = [] {
        auto *e = new msc::semantic::SemanticEngine;
        std::string error;
        if (!e->Load(MSC_SEMANTIC_DATA_DIR, &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            __builtin_trap();
        }
        return e;
    }();
    return *engine;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string request(reinterpret_cast<const char *>(data), size);
    const std::string answer = Engine().Understand(request, {2025, 3, 12});
    Json::Value root;
    std::string errors;
    std::istringstream in(answer);
    if (!Json::parseFromStream(Json::CharReaderBuilder(), in, &root, &errors) || !root.isObject() ||
        !root["rc"].isInt() || !root["text"].isString())
        __builtin_trap();
    if ((root["rc"].asInt() == 0) != root.isMember("service"))
        __builtin_trap();
    return 0;
}
