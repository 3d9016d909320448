#include "SemanticDispatch.h"

#include <json/reader.h>

#include <cstring>
#include <memory>

#include "ServiceActions.h"
#include "SlotReading.h"
#include "platform/open/Opener.h"

const char *const kSemanticServices[kSemanticServiceCount] = {
    "website",     "map",   "stock", "weather", "restaurant", "flight",   "train",
    "translation", "video", "music", "hotel",   "websearch",  "cookbook", "buy_goods"};

namespace {

using Action = void (*)(const Json::Value &, const SiteHosts &);

struct ServiceAction {
    Action action;
    bool wholeAnswer;  // given the whole answer rather than its slots
};

// By row of kSemanticServices; row 0, "website", opens its slot "url" itself.
const ServiceAction kActions[kSemanticServiceCount] = {
    {nullptr, false},
    {&OpenMapSearch, true},
    {&OpenStockPage, false},
    {&OpenWeatherSearch, false},
    {&OpenRestaurantCity, false},
    {&OpenFlightSearch, false},
    {&OpenTrainSearch, false},
    {&OpenTranslation, false},
    {&OpenVideoSearch, false},
    {&OpenMusicSearch, false},
    {&OpenHotelSearch, false},
    {&OpenWebSearch, false},
    {&OpenCookbookSearch, true},
    {&OpenShoppingSearch, false},
};

bool Parse(const std::string &text, Json::Value *root) {
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    return reader->parse(text.data(), text.data() + text.size(), root, &errors);
}

void Dispatch(const std::string &answer) {
    Json::Value root;
    if (!Parse(answer, &root) || !root.isObject())
        return;
    const Json::Value *rc = slots::Find(root, "rc");
    if (rc && (!rc->isNumeric() || rc->asDouble() != 0))
        return;
    const std::string service = slots::Text(root, "service");
    int row = -1;
    for (int i = 0; i < kSemanticServiceCount && row < 0; ++i) {
        if (service == kSemanticServices[i])
            row = i;
    }
    const Json::Value &slots = slots::Member(slots::Member(root, "semantic"), "slots");
    if (slots.isNull() || row < 0)
        return;
    const SiteHosts hosts = LoadSiteHosts(SiteHostsPath());
    if (row == 0) {
        OpenAddress(slots::Text(slots, "url"));
        return;
    }
    kActions[row].action(kActions[row].wholeAnswer ? root : slots, hosts);
}

}  // namespace

void DispatchSemanticAnswer(const std::string &answer) {
    // The JSON reader throws on what it cannot represent (numbers out of range, nesting past
    // its limit); an answer it cannot read does nothing, like any other unreadable answer.
    try {
        Dispatch(answer);
    } catch (const std::exception &) {
    }
}
