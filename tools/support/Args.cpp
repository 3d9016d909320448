/*
 * Parses a tool's command-line words against an ArgSpec into an ordered list of (name, value)
 * options plus a list of positional words, then answers typed lookups over that list. Parse must
 * run first: it clears earlier results and records the first problem in error_, which
 * ArgError::Describe turns into a message. The readers ReadInteger, Real and Choice return the
 * fallback when the option is absent, use the last occurrence when it is repeated, and fill error_
 * with what was wanted when the text does not fit. RefuseCommandLine prints such a message with
 * the usage text.
 */
#include "hwrtool/Args.h"

#include <algorithm>
#include <cstdio>

#include "hwrbase/Text.h"

namespace hwrtool {
namespace {

bool Contains(const std::vector<std::string> &names, const std::string &name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// "a, b or c"
std::string ListOf(const std::vector<std::string> &choices) {
    // For example, {"x"} gives "x", {"x","y"} gives "x or y", and an empty list gives an empty
    // string.
    std::string out;
    for (size_t i = 0; i < choices.size(); ++i) {
        if (i > 0)
            out += i + 1 == choices.size() ? " or " : ", ";
        out += choices[i];
    }
    return out;
}

}  // namespace

std::string ArgError::Describe() const {
    switch (kind) {
        case kNone:
            return "";
        case kUnknownOption:
            return "unknown option '" + option + "'";
        case kMissingValue:
            return option + " needs a value";
        case kUnwantedValue:
            return option + " takes no value";
        case kExtraWord:
            return "unexpected argument '" + text + "'";
        case kBadValue:
            // A choice error reads, for example, "--mode is a, b or c, not 'z'". Otherwise it
            // reads "--n wants a whole number from 1 to 9, not 'z'".
            return option + (choice ? " is " : " wants ") + wanted + ", not '" + text + "'";
    }
    // Reached only for a kind value outside the listed enumerators.
    return "";
}

bool Args::Parse(const std::vector<std::string> &words, const ArgSpec &spec) {
    options_.clear();
    positional_.clear();
    error_ = ArgError{};
    auto fail = [this](ArgError::Kind kind, std::string option, std::string text = "") {
        error_.kind = kind;
        error_.option = std::move(option);
        error_.text = std::move(text);
        return false;
    };
    bool optionsEnded = false;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string &w = words[i];
        // A lone "-", an empty word and every word after "--" count as positional.
        if (optionsEnded || w.size() < 2 || w[0] != '-') {
            // The first word beyond maxPositional stops parsing with kExtraWord.
            if (positional_.size() >= spec.maxPositional)
                return fail(ArgError::kExtraWord, "", w);
            positional_.push_back(w);
            continue;
        }
        if (w == "--") {
            optionsEnded = true;
            continue;
        }
        // Every letter is looked up in spec.letters before any is recorded, so one unknown letter
        // rejects the whole word. Letter flags never take values.
        if (w[1] != '-') {
            // One-letter flags, several in one word: -vv.
            std::vector<std::string> names;
            for (size_t k = 1; k < w.size(); ++k) {
                auto it = std::find_if(spec.letters.begin(), spec.letters.end(),
                                       [&](const auto &l) { return l.first == w[k]; });
                if (it == spec.letters.end())
                    return fail(ArgError::kUnknownOption, w);
                names.push_back(it->second);
            }
            for (std::string &n : names)
                options_.push_back({std::move(n), ""});
            continue;
        }
        // The split is at the first '=', so "--out=a=b" gives the name "out" and the value "a=b".
        std::string name = w.substr(2), value;
        const size_t eq = name.find('=');
        const bool inlineValue = eq != std::string::npos;
        if (inlineValue) {
            value = name.substr(eq + 1);
            name.resize(eq);
        }
        if (Contains(spec.valued, name)) {
            if (!inlineValue) {
                // A valued option without an inline value takes the next word as its value, even
                // if that word starts with '-'.
                if (i + 1 >= words.size())
                    return fail(ArgError::kMissingValue, "--" + name);
                value = words[++i];
            }
            options_.push_back({name, value});
        } else if (Contains(spec.flags, name)) {
            // Flags refuse any inline value, including an empty one such as "--v=".
            if (inlineValue)
                return fail(ArgError::kUnwantedValue, "--" + name, value);
            options_.push_back({name, ""});
        } else {
            return fail(ArgError::kUnknownOption, "--" + name);
        }
    }
    return true;
}

// Counts repeats, so "-vv" mapped to "verbose" gives 2.
int Args::Count(const std::string &name) const {
    return static_cast<int>(std::count_if(options_.begin(), options_.end(),
                                          [&](const auto &o) { return o.first == name; }));
}

std::string Args::Get(const std::string &name, const std::string &fallback) const {
    // Searches from the end, so the last occurrence of a repeated option wins.
    for (auto it = options_.rbegin(); it != options_.rend(); ++it)
        if (it->first == name)
            return it->second;
    return fallback;
}

// Values come back in command-line order.
std::vector<std::string> Args::GetAll(const std::string &name) const {
    std::vector<std::string> values;
    for (const auto &o : options_)
        if (o.first == name)
            values.push_back(o.second);
    return values;
}

bool Args::ReadInteger(const std::string &name, long long fallback, long long lo, long long hi,
                       long long *out) {
    if (!Has(name)) {
        *out = fallback;
        return true;
    }
    const std::string text = Get(name);
    if (hwrbase::ParseInteger(text, lo, hi, out))
        return true;
    // Resetting clears choice, range and wanted left over from an earlier error.
    error_ = ArgError{};
    error_.kind = ArgError::kBadValue;
    error_.option = "--" + name;
    error_.text = text;
    // For example, lo 1 and hi 10 give "from 1 to 10".
    error_.range = "from " + std::to_string(lo) + " to " + std::to_string(hi);
    error_.wanted = "a whole number " + error_.range;
    return false;
}

bool Args::Real(const std::string &name, double fallback, double lo, double hi, double *out) {
    if (!Has(name)) {
        *out = fallback;
        return true;
    }
    const std::string text = Get(name);
    if (hwrbase::ParseReal(text, lo, hi, out))
        return true;
    char range[96];
    // %g prints, for example, 0.5 and 1000000 as "from 0.5 to 1e+06".
    std::snprintf(range, sizeof range, "from %g to %g", lo, hi);
    error_ = ArgError{};
    error_.kind = ArgError::kBadValue;
    error_.option = "--" + name;
    error_.text = text;
    error_.range = range;
    error_.wanted = std::string("a number ") + range;
    return false;
}

bool Args::Choice(const std::string &name, const std::vector<std::string> &choices, size_t fallback,
                  size_t *out) {
    if (!Has(name)) {
        *out = fallback;
        return true;
    }
    const std::string text = Get(name);
    const auto it = std::find(choices.begin(), choices.end(), text);
    if (it != choices.end()) {
        *out = static_cast<size_t>(it - choices.begin());
        return true;
    }
    error_ = ArgError{};
    error_.kind = ArgError::kBadValue;
    error_.option = "--" + name;
    error_.text = text;
    error_.wanted = ListOf(choices);
    error_.choice = true;
    return false;
}

// An empty message prints only the usage, and a null usage prints only the message. The 2 is meant
// to serve as the exit status.
int RefuseCommandLine(const char *tool, const std::string &message, const char *usage) {
    if (!message.empty())
        std::fprintf(stderr, "%s: %s\n", tool, message.c_str());
    if (usage)
        std::fputs(usage, stderr);
    return 2;
}

}  // namespace hwrtool
