/*
 * Maps the kit's error codes onto hwr's exit statuses, picks a default data path, and holds both
 * libraries for one command. The constructor initialises the system library from the verbosity and
 * --sys, then the front end from the data path, --plugin-dir and extra items, stopping at the
 * first failure and keeping its code. The destructor releases only what was initialised, front end
 * first. StartSession and Report turn later failures into messages on stderr and exit statuses.
 */
#include "KitSession.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "vra_hwr.h"
#include "vra_sys.h"

namespace ExitCode {
// Example: kit code 5 gives 15, 102 gives 42, 303 gives 53; a code outside the listed ranges,
// including any negative but -1, gives 125.
int ForKitCode(int code) {
    if (code == 0)
        return kOk;
    if (code == -1)
        return 10;
    if (code >= 1 && code <= 23)
        return 10 + code;
    if (code >= 100 && code <= 105)
        return 40 + (code - 100);
    if (code >= 300 && code <= 308)
        return 50 + (code - 300);
    return 125;
}
}  // namespace ExitCode

namespace {

bool IsDir(const std::string &path) {
    struct stat st;
    // An empty path never counts as a directory, so an unset candidate cannot be chosen.
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string ProgramDir() {
    char buf[4096];
    // readlink writes no terminator, so the returned length builds the string; a failure gives "".
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return "";
    std::string path(buf, static_cast<size_t>(n));
    // Drops the program's own name: "/opt/bin/hwr" gives "/opt/bin".
    return path.substr(0, path.find_last_of('/'));
}

// Hints for the codes a user can act on, by the step that failed: the capability key, data path
// and plug-in files matter while setting up, never to a request's answer.
const char *Hint(int code, KitStep step) {
    // The key=value hint applies at either step; every other hint only while setting up.
    if (code == 3)
        return "check the key=value items";
    if (step == KitStep::kRequest)
        return nullptr;
    switch (code) {
        case 6:
            return "give --datapath DIR (the kit's resource folder)";
        case 14:
            return "the data path lacks a resource file of this capability";
        case 22:
            return "no plug-in serves this capability key";
        case 23:
            return "the plug-in library is not built or not found beside libvra_hwr.so";
        case 103:
            return "configure a service address, e.g. --sys serviceurl=http://HOST:PORT";
        default:
            return nullptr;
    }
}

}  // namespace

std::string DefaultDataPath() {
    if (const char *env = getenv("VRA_HWR_DATAPATH"); env && *env)
        return env;
    // String literal concatenation: the macro must expand to a string literal.
    std::string installed = ProgramDir() + "/../" QV_HWR_INSTALL_DATA_DIR;
    if (IsDir(installed))
        return installed;
    if (IsDir(QV_HWR_SOURCE_DATA_DIR))
        return QV_HWR_SOURCE_DATA_DIR;
    return "";
}

int KitSession::InitSystem(const HwrArgs &args) {
    // The tool prints its own messages; the kit's lines come with -v (3) and -vv (5).
    static const int kLevels[] = {0, 3, 5};
    // Verbosity above 2 (-vvv) stays at level 5; -v gives "loglevel=3".
    int level = kLevels[std::min(args.Verbosity(), 2)];
    std::string config = "loglevel=" + std::to_string(level);
    if (args.Has("sys"))
        config += "," + args.Get("sys");
    return VRA_Init(config.c_str());
}

KitSession::KitSession(const HwrArgs &args, const std::string &initExtra, bool quiet)
    : args_(args), quiet_(quiet) {
    code_ = InitSystem(args);
    // After a system library failure the front end is never initialised and both flags stay false,
    // so the destructor releases nothing.
    if (code_ != 0) {
        Report("system library configuration", code_);
        return;
    }
    sysInited_ = true;
    dataPath_ = args.Has("datapath") ? args.Get("datapath") : DefaultDataPath();
    std::string config;
    // Joins items with commas and skips empty ones, so a missing data path or empty initExtra
    // leaves no stray comma.
    auto add = [&](const std::string &item) {
        if (item.empty())
            return;
        if (!config.empty())
            config += ",";
        config += item;
    };
    if (!dataPath_.empty())
        add("datapath=" + dataPath_);
    if (args.Has("plugin-dir"))
        add("pluginpath=" + args.Get("plugin-dir"));
    add(initExtra);
    code_ = vra_hwr_init(config.c_str());
    if (code_ != 0) {
        Report("kit initialisation", code_);
        return;
    }
    kitInited_ = true;
}

KitSession::~KitSession() {
    if (kitInited_)
        vra_hwr_release();
    if (sysInited_)
        VRA_Release();
}

int KitSession::StartSession(const std::string &capkey, const std::string &items,
                             uint32_t *id) const {
    // A failed construction was already reported; this only maps its code, without printing again.
    if (code_ != 0)
        return ExitCode::ForKitCode(code_);
    std::string config = "capkey=" + capkey;
    if (!items.empty())
        config += "," + items;
    // The command's --config items come last, after the caller's items.
    if (args_.Has("config"))
        config += "," + args_.Get("config");
    const int code = vra_hwr_session_start(config.c_str(), id);
    return code == 0 ? ExitCode::kOk : Report("session start", code);
}

int KitSession::Report(const std::string &what, int code, KitStep step) const {
    // Quiet sessions print nothing but return the same exit status.
    if (quiet_)
        return ExitCode::ForKitCode(code);
    const char *command = args_.command.c_str();
    fprintf(stderr, "hwr %s: %s failed: %s (code %d)\n", command, what.c_str(),
            vra_get_error_info(code), code);
    if (const char *hint = Hint(code, step))
        fprintf(stderr, "hwr %s: %s\n", command, hint);
    // The plug-in says why it refused a request in its own failure line.
    if (step == KitStep::kRequest && args_.Verbosity() == 0)
        fprintf(stderr, "hwr %s: run again with -v for the kit's own lines about it\n", command);
    return ExitCode::ForKitCode(code);
}
