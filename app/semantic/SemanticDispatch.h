// SemanticDispatch: an answer of the speech library's semantic search turned into at most one
// action. The answer names a service of kSemanticServices; its row picks the action.
#pragma once

#include <string>

constexpr int kSemanticServiceCount = 14;
// The service names, in the order of their actions: website, map, stock, weather, restaurant,
// flight, train, translation, video, music, hotel, websearch, cookbook, buy_goods.
extern const char *const kSemanticServices[kSemanticServiceCount];

// Parses `answer` (UTF-8 JSON) and runs the action of its service, with the site hosts of the
// program directory's config/sites.ini. Nothing happens for text that is no JSON object, an "rc"
// other than 0 (a missing one counts as 0), a service outside the table (names compare whole
// and case-sensitive), or an answer without "semantic"."slots". Reports nothing.
void DispatchSemanticAnswer(const std::string &answer);
