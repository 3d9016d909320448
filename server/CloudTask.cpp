#include "CloudTask.h"

#include "ConfigAssistant.h"
#include "hwrbase/Utf.h"

namespace cloudd {

namespace {

struct Route {
    const char *cloud;
    const char *local;
};

// Free writing (several characters, or English words, in one go) goes to the freestylus
// recogniser; its English whole-line form to the V7 one.
constexpr Route kRoutes[] = {
    {"hwr.cloud.letter", "hwr.local.letter"},
    {"hwr.cloud.gesture", "hwr.local.gesture"},
    {"hwr.cloud.freewrite.english", "hwr.local.freestylus.v7"},
    {"hwr.cloud.freewrite", "hwr.local.freestylus"},
};

// The keys of a recognition call (the kit's recognition key table); the kit checks their values.
constexpr const char *kCallKeys[] = {"candnum",  "recogrange", "domain",    "sublang", "openslant",
                                     "dispcode", "fullhalf",   "splitmode", "wordmode"};

constexpr size_t kMaxPrefix = 32;

bool PrefixIsPlain(const std::string &prefix) {
    if (prefix.size() > kMaxPrefix)
        return false;
    for (char c : prefix) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!ok)
            return false;
    }
    return true;
}

}  // namespace

std::string LocalCapkeyFor(const std::string &cloudCapkey) {
    for (const Route &r : kRoutes) {
        if (cloudCapkey == r.cloud)
            return r.local;
    }
    return "";
}

TaskFault ReadCloudTask(const std::string &text, CloudTask *task) {
    if (!hwrbase::IsValidUtf8(text) || text.find('\0') != std::string::npos)
        return TaskFault::kMalformed;
    qvcommon::ConfigAssistant config;
    if (!config.ParseConfig(text))
        return TaskFault::kMalformed;
    CloudTask t;
    if (!config.GetValue("capkey", t.cloudCapkey))
        return TaskFault::kNoCapkey;
    t.localCapkey = LocalCapkeyFor(t.cloudCapkey);
    if (t.localCapkey.empty())
        return TaskFault::kUnsupported;
    t.resPrefix = config.Get("resprefix");
    if (!PrefixIsPlain(t.resPrefix))
        return TaskFault::kBadPrefix;
    qvcommon::ConfigAssistant call;
    for (const char *key : kCallKeys) {
        std::string value;
        if (config.GetValue(key, value))
            call.AddItem(key, value);
    }
    t.callConfig = call.ToString();
    *task = std::move(t);
    return TaskFault::kNone;
}

}  // namespace cloudd
