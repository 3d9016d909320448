// The command line of hwr-cloudd.
#pragma once

#include <string>
#include <vector>

namespace cloudd {

struct ServiceOptions {
    std::string host;
    int port = 0;
    std::string dataPath;
    std::string keysFile;
    std::string store = "hwr-cloudd.sqlite";
    std::string secretFile;  // "" keeps the secret in the store
    std::string sysItems;    // system library configuration (log of the kit)
    int threads = 16;
    int sessions = 5;
    size_t maxBody = 262144;
    int clockSkew = 300;
    long long tokenLifetime = 86400;
    int logLevel = 2;
};

extern const char kUsage[];

// False with *error (and status 2 for the caller) when the command line is refused.
bool ParseServiceOptions(const std::vector<std::string> &words, ServiceOptions *options,
                         std::string *error, bool *help);

}  // namespace cloudd
