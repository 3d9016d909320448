// The spoken-command sets of tests/msc/semantic through the semantic understanding with the data
// that ships: each request must get the right service and exactly the right slots.
#include <gtest/gtest.h>
#include <json/json.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "SemanticEngine.h"

namespace {

using msc::semantic::CivilDate;
using msc::semantic::SemanticEngine;

// The share of commands in each set that must be answered right.
constexpr double kGoal = 0.90;
// A fixed day makes relative dates resolve the same on every run.
const CivilDate kToday{2025, 3, 12};  // a Wednesday

struct Command {
    // The line number of the command in its file, for the miss report.
    int line;
    std::string request;
    std::string service;                       // empty: no command
    std::map<std::string, std::string> slots;  // flattened paths
    std::map<std::string, std::string> top;    // "@path" members of the answer
};

std::vector<std::string> SplitTabs(const std::string &line) {
    std::vector<std::string> fields;
    std::stringstream s(line);
    std::string field;
    // Two tabs in a row give an empty field. getline yields no trailing empty field after a final
    // tab.
    while (std::getline(s, field, '\t'))
        fields.push_back(field);
    return fields;
}

// Each line holds a request, a service or "-" for none, then path=value fields. A field such as
// "@rc=0" goes into top under "rc", and any other into slots. Empty lines and lines starting with
// "#" are skipped but still counted.
std::vector<Command> ReadSet(const std::string &path) {
    std::vector<Command> set;
    std::ifstream in(path);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> f = SplitTabs(line);
        Command c{number, f.at(0), f.size() > 1 && f[1] != "-" ? f[1] : ""};
        for (size_t i = 2; i < f.size(); ++i) {
            const size_t eq = f[i].find('=');
            const std::string path = f[i].substr(0, eq), value = f[i].substr(eq + 1);
            (path[0] == '@' ? c.top[path.substr(1)] : c.slots[path]) = value;
        }
        set.push_back(std::move(c));
    }
    return set;
}

// Turns nested objects into dotted paths, so {"a":{"b":"x"}} gives "a.b" = "x". Non-string leaves
// are kept in jsoncpp's styled form.
void Flatten(const Json::Value &v, const std::string &prefix,
             std::map<std::string, std::string> *out) {
    if (v.isObject()) {
        for (const std::string &name : v.getMemberNames())
            Flatten(v[name], prefix.empty() ? name : prefix + "." + name, out);
    } else {
        (*out)[prefix] = v.isString() ? v.asString() : v.toStyledString();
    }
}

// Walks a dotted path from the root and gives null as soon as a step is not an object or lacks the
// member.
const Json::Value *Member(const Json::Value &root, const std::string &path) {
    const Json::Value *node = &root;
    std::stringstream parts(path);
    std::string part;
    while (std::getline(parts, part, '.')) {
        if (!node->isObject() || !node->isMember(part))
            return nullptr;
        node = &(*node)[part];
    }
    return node;
}

// Empty when the answer is right, else what is wrong.
std::string Check(const Command &c, const std::string &answer) {
    Json::Value root;
    std::string errors;
    std::istringstream in(answer);
    if (!Json::parseFromStream(Json::CharReaderBuilder(), in, &root, &errors))
        return "not JSON";
    // A request that is no command must be refused with a nonzero rc and no service member.
    if (c.service.empty())
        return root["rc"].asInt() != 0 && !root.isMember("service") ? ""
                                                                    : "understood as a command";
    // Checks run in order, and the first failure is the one reported: rc, service, the whole slot
    // map, then each "@" member.
    if (root["rc"].asInt() != 0)
        return "not understood";
    if (root["service"].asString() != c.service)
        return "service " + root["service"].asString();
    std::map<std::string, std::string> slots;
    Flatten(root["semantic"]["slots"], "", &slots);
    if (slots != c.slots)
        return "slots differ";
    for (const auto &[path, value] : c.top) {
        const Json::Value *member = Member(root, path);
        if (!member || member->asString() != value)
            return "@" + path + " differs";
    }
    return "";
}

double RunSet(const std::string &name) {
    SemanticEngine engine;
    std::string error;
    // Loads the shipped semantic data; a load failure is reported but the set still runs.
    EXPECT_TRUE(engine.Load(MSC_SEMANTIC_DATA_DIR, &error)) << error;
    const std::vector<Command> set = ReadSet(std::string(SEMANTIC_SETS_DIR) + "/" + name);
    // More than 50 commands are required, so an unreadable or truncated file fails here.
    EXPECT_GT(set.size(), 50u);
    int right = 0;
    std::map<std::string, std::pair<int, int>> byService;  // right, all
    for (const Command &c : set) {
        const SemanticEngine::Analysis a = engine.Analyse(c.request, kToday);
        const std::string wrong = Check(c, a.answer);
        // Commands are tallied per expected service, with no-command requests under one label, for
        // the summary printed after the misses.
        auto &counts = byService[c.service.empty() ? "(no command)" : c.service];
        ++counts.second;
        if (wrong.empty()) {
            ++right;
            ++counts.first;
        } else {
            std::printf("miss %s:%d %s: %s\n    %s  [%s]\n", name.c_str(), c.line,
                        c.request.c_str(), wrong.c_str(), a.answer.c_str(), a.where.c_str());
        }
    }
    for (const auto &[service, counts] : byService)
        std::printf("  %-14s %3d / %3d\n", service.c_str(), counts.first, counts.second);
    // An empty set scores 0 and so fails the goal.
    const double share = set.empty() ? 0 : static_cast<double>(right) / set.size();
    std::printf("%s: %d of %zu right (%.1f %%)\n", name.c_str(), right, set.size(), 100 * share);
    return share;
}

TEST(SemanticCommands, TuningSetMeetsTheGoal) {
    EXPECT_GE(RunSet("commands-dev.tsv"), kGoal);
}

TEST(SemanticCommands, HeldOutSetMeetsTheGoal) {
    EXPECT_GE(RunSet("commands-heldout.tsv"), kGoal);
}

TEST(SemanticCommands, SecondHeldOutSetMeetsTheGoal) {
    EXPECT_GE(RunSet("commands-heldout2.tsv"), kGoal);
}

TEST(SemanticCommands, ThirdHeldOutSetMeetsTheGoal) {
    EXPECT_GE(RunSet("commands-heldout3.tsv"), kGoal);
}

}  // namespace
