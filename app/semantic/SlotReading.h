// SlotReading: the three ways the semantic actions read a member of an answer's JSON object.
// Each takes any value: a member of something that is not an object is simply not there.
#pragma once

#include <json/value.h>

#include <string>

namespace slots {

// The member, or null when `object` is not an object or has no such member.
inline const Json::Value *Find(const Json::Value &object, const char *name) {
    if (!object.isObject())
        return nullptr;
    return object.find(name, name + std::char_traits<char>::length(name));
}

// The object has the member, whatever its value.
inline bool Present(const Json::Value &object, const char *name) {
    return Find(object, name) != nullptr;
}

// The member exists and is not null.
inline bool Set(const Json::Value &object, const char *name) {
    const Json::Value *member = Find(object, name);
    return member && !member->isNull();
}

// The member's string value; empty for a missing member, a null or a value that is not a string.
inline std::string Text(const Json::Value &object, const char *name) {
    const Json::Value *member = Find(object, name);
    return member && member->isString() ? member->asString() : std::string();
}

// The member (a null value when it is missing), for reading nested objects.
inline const Json::Value &Member(const Json::Value &object, const char *name) {
    static const Json::Value null;
    const Json::Value *member = Find(object, name);
    return member ? *member : null;
}

}  // namespace slots
