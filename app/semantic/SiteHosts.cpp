/*
 * Reads the site host names and the lookup timeout from the program directory's INI file into a
 * SiteHosts. A file that cannot be opened, a missing key or an empty value leaves the matching
 * field as a default-constructed SiteHosts holds it.
 */
#include "SiteHosts.h"

#include <fstream>
#include <sstream>

#include "platform/files/PrivateProfile.h"
#include "platform/files/ProgramDirectory.h"

namespace {

constexpr char kSection[] = "Sites";

}  // namespace

std::string SiteHostsPath() {
    return GetProgramDirectory() + "config/sites.ini";
}

SiteHosts LoadSiteHosts(const std::string &path) {
    SiteHosts hosts;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return hosts;
    std::stringstream bytes;
    bytes << in.rdbuf();
    ProfileText text(bytes.str());
    // The keys of the file, in the order of the table in sites.ini.
    const std::pair<const char *, std::string *> roles[] = {
        {"map", &hosts.map},
        {"stock", &hosts.stock},
        {"websearch", &hosts.webSearch},
        {"restaurant", &hosts.restaurant},
        {"flight", &hosts.flight},
        {"train", &hosts.train},
        {"translation", &hosts.translation},
        {"video", &hosts.video},
        {"music", &hosts.music},
        {"hotel", &hosts.hotel},
        {"shopping_list", &hosts.shoppingList},
        {"shopping_home", &hosts.shoppingHome},
        {"beauty_shop", &hosts.beautyShop},
        {"electronics", &hosts.electronics},
        {"ip_lookup", &hosts.ipLookup},
    };
    for (const auto &[key, host] : roles) {
        // Every key is read from the Sites section, and an empty value counts as absent.
        std::optional<std::string> value = text.Get(kSection, key);
        if (value && !value->empty())
            *host = *value;
    }
    std::optional<std::string> timeout = text.Get(kSection, "lookup_timeout_ms");
    if (timeout) {
        // Only a positive number replaces the timeout; for example, "0" or "-5" keeps the existing
        // value.
        int ms = ProfileValueToInt(*timeout, 0);
        if (ms > 0)
            hosts.lookupTimeoutMs = ms;
    }
    return hosts;
}
