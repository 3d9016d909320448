// What a recognition request asks of the kit: the cloud capability key of its task configuration
// mapped to the local recogniser that serves it, the session's resource prefix, and the task's
// keys that a recognition call takes (candnum, recogrange, ...). Keys the kit does not take for a
// call (lang, latitude, calltype, ...) are left out.
#pragma once

#include <string>

namespace cloudd {

struct CloudTask {
    std::string cloudCapkey;  // as the client named it: hwr.cloud.letter
    std::string localCapkey;  // what serves it here: hwr.local.letter
    std::string resPrefix;    // "" or letters, digits, '_' and '-' only
    std::string callConfig;   // "candnum=5,recogrange=upper" for vra_hwr_recog
};

// The local capability key serving a cloud one, "" for one this service does not serve.
std::string LocalCapkeyFor(const std::string &cloudCapkey);

enum class TaskFault { kNone, kMalformed, kNoCapkey, kUnsupported, kBadPrefix };

// Reads the x-task-config text. kMalformed for a text that is not a configuration (or not
// UTF-8), kNoCapkey without a capkey, kUnsupported for a key this service does not serve,
// kBadPrefix for a resource prefix that could name a path.
TaskFault ReadCloudTask(const std::string &text, CloudTask *task);

}  // namespace cloudd
