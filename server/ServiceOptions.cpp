/*
 * Turns the command-line words into ServiceOptions. hwrtool::Args parses them against a spec of
 * valued options and the --help flag. Then the three required options are checked, --listen is
 * split into host and port, and the numbers are read with their defaults and ranges. With --help
 * it returns true at once and leaves the options untouched, so the caller must look at *help
 * first. On a refusal *error holds the message, and the options may already be partly filled.
 */
#include "ServiceOptions.h"

#include "hwrbase/Text.h"
#include "hwrtool/Args.h"

namespace cloudd {

// The defaults shown here repeat those in ServiceOptions and in the Integer calls below, so a
// change to one of them has to be made in all three.
const char kUsage[] =
    "usage: hwr-cloudd --listen HOST:PORT --datapath DIR --keys FILE [options]\n"
    "  --listen HOST:PORT   address to serve (port 0: any free port, printed at start)\n"
    "  --datapath DIR       the kit's resource folder (resources/hwr of the source tree)\n"
    "  --keys FILE          applications served: one \"APPKEY DEVKEY\" pair a line\n"
    "  --store STORE        where confirmed results go: an SQLite file (default\n"
    "                       hwr-cloudd.sqlite) or a PostgreSQL connection\n"
    "                       (postgresql://USER@HOST/DB or \"host=... dbname=...\")\n"
    "  --secret-file FILE   the result tokens' signing secret (32 bytes or more); default:\n"
    "                       one kept in the store, shared by every instance on it\n"
    "  --threads N          HTTP worker threads (default 16)\n"
    "  --sessions N         recognitions at once, 1 to 5 (default 5)\n"
    "  --max-body BYTES     largest request body (default 262144)\n"
    "  --clock-skew S       accepted distance of x-request-date from this clock (default 300)\n"
    "  --token-lifetime S   how long a recognition can be confirmed (default 86400)\n"
    "  --sys ITEMS          system library configuration, e.g. loglevel=3,logfile=/tmp/kit.log\n"
    "  --log-level N        0 quiet, 1 errors, 2 warnings (default), 3 every refused request\n";

bool ParseServiceOptions(const std::vector<std::string> &words, ServiceOptions *o,
                         std::string *error, bool *help) {
    hwrtool::ArgSpec spec;
    spec.valued = {"listen",      "datapath",       "keys",     "store",
                   "secret-file", "threads",        "sessions", "max-body",
                   "clock-skew",  "token-lifetime", "sys",      "log-level"};
    spec.flags = {"help"};
    spec.letters = {{'h', "help"}};
    // Any word that is not an option makes Parse fail.
    spec.maxPositional = 0;
    hwrtool::Args args;
    if (!args.Parse(words, spec)) {
        *error = args.error().Describe();
        return false;
    }
    *help = args.Has("help");
    if (*help)
        return true;
    for (const char *required : {"listen", "datapath", "keys"}) {
        if (!args.Has(required)) {
            *error = std::string("--") + required + " is required";
            return false;
        }
    }
    const std::string listen = args.Get("listen");
    // Splitting at the last colon lets an IPv6 host keep its own colons: "[::1]:8080" gives host
    // "[::1]" and port 8080; colon == 0 refuses an empty host such as ":8080".
    const size_t colon = listen.rfind(':');
    long long port = -1;
    if (colon == std::string::npos || colon == 0 ||
        !hwrbase::ParseInteger(listen.substr(colon + 1), 0, 65535, &port)) {
        *error = "--listen wants HOST:PORT, not '" + listen + "'";
        return false;
    }
    // Brackets are stripped only around a host of at least three characters, so "[::1]" becomes
    // "::1" while "[]" stays as it is.
    o->host = listen.substr(0, colon);
    // [::1]:8080
    if (o->host.size() > 2 && o->host.front() == '[' && o->host.back() == ']')
        o->host = o->host.substr(1, o->host.size() - 2);
    o->port = static_cast<int>(port);
    o->dataPath = args.Get("datapath");
    o->keysFile = args.Get("keys");
    // Without --store the default already in the struct is kept.
    o->store = args.Get("store", o->store);
    o->secretFile = args.Get("secret-file");
    o->sysItems = args.Get("sys");
    long long bodyLimit = 0;
    // Each Integer call uses its default when the option is absent and fails on a value outside
    // its range, so --sessions 6 is refused. The body limit lies between 4096 bytes and 64 MiB and
    // goes through a long long before reaching the size_t field.
    if (!args.Integer("threads", 16, 1, 1024, &o->threads) ||
        !args.Integer("sessions", 5, 1, 5, &o->sessions) ||
        !args.Integer("max-body", 262144LL, 4096LL, 64LL << 20, &bodyLimit) ||
        !args.Integer("clock-skew", 300, 1, 86400, &o->clockSkew) ||
        !args.Integer("token-lifetime", 86400LL, 1LL, 3650LL * 86400, &o->tokenLifetime) ||
        !args.Integer("log-level", 2, 0, 3, &o->logLevel)) {
        *error = args.error().Describe();
        return false;
    }
    o->maxBody = static_cast<size_t>(bodyLimit);
    return true;
}

}  // namespace cloudd
