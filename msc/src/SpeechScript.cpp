/*
 * Reads a line-based script that describes recognition sessions: directives set the app id and
 * looping, give canned answers or failures for search requests, and list each session's events at
 * byte counts of audio or at the end. Parse fills a local SpeechScript and moves it into *this
 * only when every line passed, so a failed parse leaves the object as it was, with *error naming
 * the line. The helpers split off blank-separated words, read bounded signed numbers and undo
 * backslash escapes.
 */
#include "SpeechScript.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <iterator>
#include <utility>

namespace msc {
namespace {

// Splits off the first blank-separated word of `line`.
std::string_view NextWord(std::string_view *line) {
    size_t start = line->find_first_not_of(" \t");
    if (start == std::string_view::npos) {
        *line = {};
        return {};
    }
    line->remove_prefix(start);
    size_t end = line->find_first_of(" \t");
    std::string_view word = line->substr(0, end);
    *line = end == std::string_view::npos ? std::string_view{} : line->substr(end + 1);
    return word;
}

bool ParseNumber(std::string_view word, long long max, long long *out) {
    if (word.empty())
        return false;
    // from_chars takes a leading '-' but not '+'. The end must reach the end of the word, so "12x"
    // fails, and the value must lie within -max..max.
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), *out);
    return ec == std::errc() && end == word.data() + word.size() && *out >= -max && *out <= max;
}

bool ParseCode(std::string_view word, int *code) {
    long long value = 0;
    // The INT_MAX bound makes the cast below exact, and zero is refused, so a parsed code is never
    // 0.
    if (!ParseNumber(word, INT_MAX, &value) || value == 0)
        return false;
    *code = static_cast<int>(value);
    return true;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool Unescape(std::string_view in, std::string *out) {
    out->clear();
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '\\') {
            out->push_back(in[i]);
            continue;
        }
        if (++i == in.size())
            return false;
        if (in[i] == 'x') {
            // Both hex digits must lie inside the text, so a "\x4" at the end fails.
            if (i + 2 >= in.size())
                return false;
            int hi = HexDigit(in[i + 1]), lo = HexDigit(in[i + 2]);
            if (hi < 0 || lo < 0)
                return false;
            // "\x41" gives the byte 0x41. Any byte, NUL included, can be written this way.
            out->push_back(static_cast<char>(hi * 16 + lo));
            i += 2;
            continue;
        }
        // The escapes by letter, and what each stands for.
        constexpr std::pair<char, char> kNamed[] = {
            {'\\', '\\'}, {'n', '\n'}, {'r', '\r'}, {'t', '\t'}};
        const auto *named = std::find_if(std::begin(kNamed), std::end(kNamed),
                                         [&](const auto &e) { return e.first == in[i]; });
        // Any other letter after a backslash, such as "\q", fails the whole text.
        if (named == std::end(kNamed))
            return false;
        out->push_back(named->second);
    }
    return true;
}

}  // namespace

bool SpeechScript::Parse(std::string_view text, std::string *error) {
    SpeechScript script;
    SessionPlan *plan = nullptr;
    SearchRule *openSearch = nullptr;  // a search line waiting for its answer
    int lineNo = 0;
    // Captures lineNo by reference, so the message names the line being read, or the last line
    // when the check after the loop fails.
    auto fail = [&](const std::string &what) {
        *error = "line " + std::to_string(lineNo) + ": " + what;
        return false;
    };

    while (!text.empty()) {
        // Counted before blank and '#' lines are skipped, so the numbers match the file.
        ++lineNo;
        size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        // Accepts CRLF files by dropping the carriage return.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);

        std::string_view rest = line;
        std::string_view word = NextWord(&rest);
        if (word.empty() || word.front() == '#')
            continue;

        // While a search waits, only its answer or fail may come next. This also means no second
        // search is added while openSearch points at the last one.
        if (openSearch && word != "answer" && word != "fail")
            return fail("'search' must be followed by 'answer' or 'fail'");

        if (word == "session") {
            script.sessions.emplace_back();
            // Later begin, at and final lines belong to the newest session.
            plan = &script.sessions.back();
        } else if (word == "loop") {
            script.loop = true;
        } else if (word == "appid") {
            script.appid = std::string(NextWord(&rest));
            if (script.appid.empty())
                return fail("'appid' needs an id");
        } else if (word == "search") {
            std::string request;
            // The request is the whole rest of the line with its escapes undone, so it may hold
            // blanks.
            if (!Unescape(rest, &request))
                return fail("bad escape in the request");
            if (request.empty())
                return fail("'search' needs a request");
            script.searches.push_back({std::move(request), {}, 0});
            openSearch = &script.searches.back();
        } else if (word == "answer" || word == "fail") {
            if (!openSearch)
                return fail("'" + std::string(word) + "' without 'search'");
            if (word == "answer") {
                // An empty answer is allowed, unlike an empty request.
                if (!Unescape(rest, &openSearch->answer))
                    return fail("bad escape in the answer");
            } else if (!ParseCode(NextWord(&rest), &openSearch->error)) {
                return fail("'fail' needs a non-zero code");
            }
            openSearch = nullptr;
        } else if (word == "begin" || word == "at" || word == "final") {
            if (!plan)
                return fail("'" + std::string(word) + "' outside a session");
            ScriptEvent event;
            // Byte counts are bounded by 2^50. The next check refuses negatives, which ParseNumber
            // lets through.
            if (word == "at" && !ParseNumber(NextWord(&rest), 1LL << 50, &event.at))
                return fail("'at' needs a byte count");
            if (word == "at" && event.at < 0)
                return fail("'at' needs a byte count");
            std::string_view what = NextWord(&rest);
            if (word == "begin") {
                // begin adds no event: it only sets the session's begin error, and a second begin
                // line overwrites it.
                if (what != "error" || !ParseCode(NextWord(&rest), &plan->beginError))
                    return fail("expected 'begin error CODE'");
                continue;
            }
            if (what == "result") {
                event.kind = ScriptEvent::kResult;
                if (!Unescape(rest, &event.text))
                    return fail("bad escape in the result");
            } else if (what == "error") {
                event.kind = ScriptEvent::kError;
                if (!ParseCode(NextWord(&rest), &event.code))
                    return fail("'error' needs a non-zero code");
            } else if (what == "eos" && word == "at") {
                event.kind = ScriptEvent::kEndOfSpeech;
            } else {
                return fail("unknown event '" + std::string(what) + "'");
            }
            plan->events.push_back(std::move(event));
        } else {
            return fail("unknown directive '" + std::string(word) + "'");
        }
    }
    if (openSearch)
        return fail("'search' must be followed by 'answer' or 'fail'");

    // Audio events in byte order (file order among equals), the final ones after them.
    for (SessionPlan &p : script.sessions) {
        std::stable_sort(p.events.begin(), p.events.end(),
                         [](const ScriptEvent &a, const ScriptEvent &b) {
                             auto key = [](const ScriptEvent &e) {
                                 // No byte count can reach LLONG_MAX (they stop at 2^50), so
                                 // events whose at equals kFinal sort after every counted one.
                                 return e.at == ScriptEvent::kFinal ? LLONG_MAX : e.at;
                             };
                             return key(a) < key(b);
                         });
    }
    *this = std::move(script);
    return true;
}

}  // namespace msc
