/*
 * Turns a comma-separated configuration text, plus the lines of any configfile it names, into a
 * SysSettings value, and builds the defaults that the text is applied over. ApplyConfig splits the
 * text into items with ParseItems and SplitItem, and loads configfile items first. It then feeds
 * every item in order through ApplyItem on a copy, and hands the copy back only when all of them
 * succeed. The historyFileSet flag, carried across the ApplyItem calls of one apply, keeps an
 * explicit historyfile from being replaced by a later authpath. DefaultSettings derives the auth
 * path, history file and a hashed udid, and ApplyLogEnvironment lays the log variables over a
 * LogSettings.
 */
#include "SysSettings.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string_view>
#include <utility>
#include <vector>

#include "hwrbase/Text.h"

namespace vra_sys {
namespace {

using hwrbase::ToLower;
using hwrbase::Trim;

// Matches case-insensitively, so "On" gives true and "OFF" gives false; on an unknown word `out`
// keeps its previous value and false is returned.
bool ParseBool(const std::string &v, bool &out) {
    std::string l = ToLower(v);
    if (l == "yes" || l == "1" || l == "true" || l == "on") {
        out = true;
        return true;
    }
    if (l == "no" || l == "0" || l == "false" || l == "off") {
        out = false;
        return true;
    }
    return false;
}

// Values are trimmed of spaces, tabs and line ends; a signed number may still begin with vertical
// tabs or form feeds, which the C library's readers skipped before hwr_base read these values.
std::string_view SignedNumber(const std::string &v) {
    // An empty or all-blank value gives an empty view rather than a view past the end.
    const size_t start = v.find_first_not_of(" \t\n\v\f\r");
    return start == std::string::npos ? std::string_view() : std::string_view(v).substr(start);
}

// Reads into a long long and narrows to int; callers keep `lo` and `hi` within int range, so the
// cast cannot wrap. `out` is written only on success.
bool ParseInt(const std::string &v, long lo, long hi, int &out) {
    long long n = 0;
    if (!hwrbase::ParseInteger(SignedNumber(v), lo, hi, &n))
        return false;
    out = static_cast<int>(n);
    return true;
}

// A size is digits alone: no sign and nothing before them.
bool ParseSize(const std::string &v, unsigned long long lo, unsigned long long hi,
               unsigned long long &out) {
    long long n = 0;
    // The first-character test rejects "-5", "+5" and " 5" before ParseInteger sees them; the
    // unsigned bounds are cast to long long, and kMaxHistoryMaxSize (1 << 40) fits there.
    if (v.empty() || v[0] < '0' || v[0] > '9' ||
        !hwrbase::ParseInteger(v, static_cast<long long>(lo), static_cast<long long>(hi), &n))
        return false;
    out = static_cast<unsigned long long>(n);
    return true;
}

// Leading whitespace is stripped as for ParseInt; `out` is left to ParseReal on failure.
bool ParseDouble(const std::string &v, double lo, double hi, double &out) {
    return hwrbase::ParseReal(SignedNumber(v), lo, hi, &out);
}

// 64-bit FNV-1a: a stable digest so that the raw machine id never leaves the machine.
std::string Digest(const std::string &text) {
    unsigned long long h = 1469598103934665603ULL;
    // Each byte is XORed in and then multiplied, which is the FNV-1a order; the result prints as
    // 16 zero-padded lowercase hex digits, and buf has room for them plus the terminator.
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    char buf[17];
    snprintf(buf, sizeof buf, "%016llx", h);
    return buf;
}

std::string MachineId() {
    // The two files are tried in order and the first non-blank first line wins, trimmed; then the
    // host name is used, then "unknown", so the udid is never built from an empty id.
    for (const char *path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        std::ifstream in(path);
        std::string id;
        if (in && std::getline(in, id) && !Trim(id).empty())
            return Trim(id);
    }
    // The buffer is zeroed and one byte shorter is passed, so the last byte stays a terminator
    // even when the host name is truncated.
    char host[256] = {0};
    if (gethostname(host, sizeof host - 1) == 0)
        return host;
    return "unknown";
}

// Only absolute values are used: with XDG_DATA_HOME unset and HOME=/home/u the path is
// /home/u/.local/share/vra_hwr; a relative or missing HOME falls back to a per-uid directory under
// /tmp.
std::string DefaultAuthPath() {
    const char *xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/')
        return std::string(xdg) + "/vra_hwr";
    const char *home = std::getenv("HOME");
    if (home && home[0] == '/')
        return std::string(home) + "/.local/share/vra_hwr";
    return "/tmp/vra_hwr-" + std::to_string(getuid());
}

std::string StripTrailingSlashes(std::string p) {
    // The size check keeps a lone "/" intact, while "/var/x//" becomes "/var/x".
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    return p;
}

// The items whose value is kept as it is written.
constexpr struct {
    const char *name;
    // A pointer to member, so ApplyItem can store into any of these fields through one loop with
    // s.*item.field.
    std::string SysSettings::*field;
} kTextItems[] = {
    {"appkey", &SysSettings::appKey},
    {"devkey", &SysSettings::devKey},
    {"serviceurl", &SysSettings::serviceUrl},
    {"udid", &SysSettings::udid},
    {"tid", &SysSettings::tid},
    {"eid", &SysSettings::eid},
    {"userid", &SysSettings::userId},
    {"version", &SysSettings::version},
};

// One item: key=value. `name` is the lower-cased part before the first '.', `qualifier` the rest.
int ApplyItem(const std::string &name, const std::string &qualifier, const std::string &value,
              SysSettings &s, bool &historyFileSet, std::string &error) {
    // Builds the message and returns 3 so that each branch can simply return bad(...), e.g. "bad
    // value for maxsessions: '0' (1 to 256)".
    auto bad = [&](const char *what) {
        error = "bad value for " + name + (qualifier.empty() ? "" : "." + qualifier) + ": '" +
                value + "' (" + what + ")";
        return 3;
    };
    bool flag = false;
    // Only devkey and serviceurl take a qualifier, kept in its original case; a repeated qualifier
    // overwrites the earlier value.
    if (!qualifier.empty()) {
        if (name == "devkey") {
            s.devKeys[qualifier] = value;
        } else if (name == "serviceurl") {
            s.serviceUrls[qualifier] = value;
        } else {
            error = "unknown key " + name + "." + qualifier;
            return 3;
        }
        return 0;
    }
    // These values are stored verbatim, an empty value included.
    for (const auto &item : kTextItems) {
        if (name == item.name) {
            s.*item.field = value;
            return 0;
        }
    }
    if (name == "maxsessions") {
        if (!ParseInt(value, 1, 256, s.maxSessions))
            return bad("1 to 256");
    } else if (name == "authpath") {
        if (value.empty())
            return bad("a directory");
        s.authPath = StripTrailingSlashes(value);
        // An authpath moves the history file with it unless historyfile already appeared in this
        // same apply; a historyfile that comes after authpath overrides it anyway.
        if (!historyFileSet)
            s.historyFile = s.authPath + "/usage_history.bin";
    } else if (name == "history") {
        if (!ParseBool(value, s.history))
            return bad("yes or no");
    } else if (name == "historyfile") {
        if (value.empty())
            return bad("a file name");
        s.historyFile = value;
        historyFileSet = true;
    } else if (name == "historymaxsize") {
        if (!ParseSize(value, kMinHistoryMaxSize, kMaxHistoryMaxSize, s.historyMaxSize))
            return bad("1024 to 1099511627776 bytes");
    } else if (name == "latitude") {
        if (!ParseDouble(value, -90, 90, s.latitude))
            return bad("-90 to 90");
    } else if (name == "longitude") {
        if (!ParseDouble(value, -180, 180, s.longitude))
            return bad("-180 to 180");
    } else if (name == "udidtype") {
        if (!ParseInt(value, -2147483647L - 1, 2147483647L, s.udidType))
            return bad("a number");
    } else if (name == "smartspace") {
        if (!ParseBool(value, s.smartSpace))
            return bad("yes or no");
    } else if (name == "loglevel") {
        if (!ParseInt(value, 0, 5, s.log.level))
            return bad("0 to 5");
    } else if (name == "logfile") {
        s.log.file = value;
    } else if (name == "logstderr") {
        // toStderr is a tri-state int, so the bool is read into a temporary; configuration can set
        // only 0 or 1, never back to -1.
        if (!ParseBool(value, flag))
            return bad("yes or no");
        s.log.toStderr = flag ? 1 : 0;
    } else {
        error = "unknown key " + name;
        return 3;
    }
    return 0;
}

struct Item {
    std::string name, qualifier, value;
};

// Splits "key=value" into its parts; false when there is no '=' or no key.
bool SplitItem(const std::string &piece, Item &item) {
    hwrbase::KeyValue kv;
    if (!hwrbase::SplitKeyValue(piece, &kv))
        return false;
    size_t dot = kv.key.find('.');
    // Only the name is lowercased: "ServiceUrl.asr.cloud=x" gives name "serviceurl" and qualifier
    // "asr.cloud".
    item.name = ToLower(kv.key.substr(0, dot));
    item.qualifier = dot == std::string::npos ? "" : kv.key.substr(dot + 1);
    item.value = std::move(kv.value);
    // Rejects an empty name (".x=1") and a dot with nothing after it ("devkey.=x").
    return !item.name.empty() && (dot == std::string::npos || !item.qualifier.empty());
}

int ParseItems(const std::vector<std::string> &pieces, std::vector<Item> &items,
               std::string &error) {
    for (const std::string &raw : pieces) {
        std::string piece = Trim(raw);
        // Blank pieces are skipped, so "a=1,,b=2" and a trailing comma are accepted.
        if (piece.empty())
            continue;
        Item item;
        if (!SplitItem(piece, item)) {
            error = "malformed item '" + piece + "' (expected key=value)";
            return 3;
        }
        // Appends to `items` without clearing it, so several configfile items accumulate into one
        // list.
        items.push_back(item);
    }
    return 0;
}

int ReadConfigFile(const std::string &path, std::vector<Item> &items, std::string &error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read configfile " + path;
        return 102;
    }
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        std::string t = Trim(line);
        // After trimming, blank lines and lines starting with '#' are skipped; each remaining line
        // is one item, so a file value may itself contain commas.
        if (t.empty() || t[0] == '#')
            continue;
        lines.push_back(t);
    }
    int code = ParseItems(lines, items, error);
    if (code == 0) {
        // A file may not name another configfile, which limits nesting to one level.
        for (const Item &i : items) {
            if (i.name == "configfile") {
                error = "configfile inside " + path;
                return 3;
            }
        }
    }
    // Only a ParseItems failure reaches here; the nested-configfile case returned its own message
    // above.
    if (code != 0)
        error = path + ": " + error;
    return code;
}

}  // namespace

// With prefixes "asr" and "asr.cloud", the capkey "asr.cloud.x" gets the second one's address,
// while "asrx" matches neither and falls to serviceUrl.
std::string SysSettings::ServiceUrlFor(const std::string &capkey) const {
    const std::string *best = nullptr;
    size_t bestLen = 0;
    for (const auto &[prefix, url] : serviceUrls) {
        bool matches = capkey.compare(0, prefix.size(), prefix) == 0 &&
                       (capkey.size() == prefix.size() || capkey[prefix.size()] == '.');
        if (matches && prefix.size() >= bestLen) {
            best = &url;
            bestLen = prefix.size();
        }
    }
    return best ? *best : serviceUrl;
}

SysSettings DefaultSettings() {
    SysSettings s;
    s.authPath = DefaultAuthPath();
    s.historyFile = s.authPath + "/usage_history.bin";
    // The prefix is hashed together with the machine id, so the same machine always yields the
    // same udid.
    s.udid = Digest("vra_hwr:" + MachineId());
    s.version = VRA_SYS_VERSION_TEXT;
    return s;
}

int ApplyConfig(const char *text, SysSettings &settings, std::string &error) {
    // A null text counts as empty: no items, return 0, and the settings are left as they were.
    const std::vector<std::string> pieces = hwrbase::SplitString(text ? text : "", ',');
    std::vector<Item> own;
    int code = ParseItems(pieces, own, error);
    if (code != 0)
        return code;

    // The file's items come first so that the text overrides them.
    std::vector<Item> items;
    for (const Item &i : own) {
        if (i.name == "configfile") {
            // Rejects "configfile.x=..." and an empty path.
            if (!i.qualifier.empty() || i.value.empty()) {
                error = "configfile needs a path";
                return 3;
            }
            code = ReadConfigFile(i.value, items, error);
            if (code != 0)
                return code;
        }
    }
    // Works on a copy, so an item failing partway leaves the caller's settings untouched.
    SysSettings s = settings;
    bool historyFileSet = false;
    // Text items follow the file's and are applied later: a file maxsessions=4 with a text
    // maxsessions=16 ends at 16.
    for (const Item &i : own) {
        if (i.name != "configfile")
            items.push_back(i);
    }
    for (const Item &i : items) {
        code = ApplyItem(i.name, i.qualifier, i.value, s, historyFileSet, error);
        if (code != 0)
            return code;
    }
    settings = s;
    return 0;
}

void ApplyLogEnvironment(LogSettings &log) {
    // Unset or empty variables are ignored, and so are unparsable ones, which leave the previous
    // value.
    if (const char *v = std::getenv("VRA_LOG_LEVEL"); v && *v) {
        int level = 0;
        if (ParseInt(Trim(v), 0, 5, level))
            log.level = level;
    }
    if (const char *v = std::getenv("VRA_LOG_FILE"); v && *v)
        log.file = v;
    if (const char *v = std::getenv("VRA_LOG_STDERR"); v && *v) {
        bool flag = false;
        if (ParseBool(Trim(v), flag))
            log.toStderr = flag ? 1 : 0;
    }
}

}  // namespace vra_sys
