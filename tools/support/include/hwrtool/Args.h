// The command line of a kit tool: options that take a value ("--name VALUE" or "--name=VALUE"),
// options that take none ("--name", and one-letter forms such as -v or -vv), positional words,
// and "--" ending the options. Anything else is refused with a message that names the option, so
// that a slip never runs a long job on a default. Numbers are read whole and in range.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace hwrtool {

// What a command accepts.
struct ArgSpec {
    std::vector<std::string> valued;  // names of the options that take a value
    std::vector<std::string> flags;   // names of the options that take none
    // One-letter forms of flags: {'v', "verbose"} makes -v one --verbose and -vv two.
    std::vector<std::pair<char, std::string>> letters;
    size_t maxPositional = SIZE_MAX;  // positional words beyond this many are refused
};

// Why a command line, or one of its values, was refused.
struct ArgError {
    enum Kind {
        kNone,
        kUnknownOption,  // option: as written ("--decay_to", "-x")
        kMissingValue,   // option: the option that is last with no value after it
        kUnwantedValue,  // option: a flag written "--name=VALUE"
        kExtraWord,      // text: a positional word beyond ArgSpec::maxPositional
        kBadValue,       // option, text: the value; wanted: what it should have been
    };
    Kind kind = kNone;
    std::string option;
    std::string text;
    std::string wanted;   // "a number from 0 to 1", "a whole number from 1 to 4096", "a, b or c"
    std::string range;    // of a number: "from 0 to 1"
    bool choice = false;  // wanted lists the values that are allowed

    // "unknown option '--x'", "--x needs a value", "--x takes no value",
    // "unexpected argument 'x'", "--lr wants a number from 0 to 1, not '2'",
    // "--dim is 32, 64 or 96, not '48'".
    std::string Describe() const;
};

class Args {
  public:
    // Reads the words (the program's arguments after its command word, if it has one). False
    // leaves the reason in error().
    bool Parse(const std::vector<std::string> &words, const ArgSpec &spec);

    bool Has(const std::string &name) const { return Count(name) > 0; }
    // How many times the option was given.
    int Count(const std::string &name) const;
    // The option's last value, or `fallback` when it was not given.
    std::string Get(const std::string &name, const std::string &fallback = "") const;
    // Every value of an option that may be given more than once, in order.
    std::vector<std::string> GetAll(const std::string &name) const;
    const std::vector<std::string> &Positional() const { return positional_; }

    // The option's value as a whole number (an optional sign and decimal digits, nothing else)
    // from lo to hi, or `fallback` when it was not given. False (error() says why) for any other
    // text.
    template <typename T>
    bool Integer(const std::string &name, T fallback, T lo, T hi, T *out);
    // The same for a real number (decimal, with a fraction and an exponent if wanted).
    bool Real(const std::string &name, double fallback, double lo, double hi, double *out);
    // The index of the option's value among `choices`, or `fallback` when it was not given.
    bool Choice(const std::string &name, const std::vector<std::string> &choices, size_t fallback,
                size_t *out);

    const ArgError &error() const { return error_; }

  private:
    bool ReadInteger(const std::string &name, long long fallback, long long lo, long long hi,
                     long long *out);
    template <typename T>
    static long long Narrow(T v) {
        if constexpr (sizeof(T) >= sizeof(long long) && static_cast<T>(-1) > 0)
            return v > static_cast<T>(LLONG_MAX) ? LLONG_MAX : static_cast<long long>(v);
        else
            return static_cast<long long>(v);
    }

    std::vector<std::pair<std::string, std::string>> options_;  // name, value ("" for flags)
    std::vector<std::string> positional_;
    ArgError error_;
};

// Says on stderr why a command line was refused ("TOOL: MESSAGE", when there is a message), then
// `usage` when one is given; returns 2, the exit status of a refused command line.
int RefuseCommandLine(const char *tool, const std::string &message, const char *usage = nullptr);

template <typename T>
bool Args::Integer(const std::string &name, T fallback, T lo, T hi, T *out) {
    long long v = 0;
    if (!ReadInteger(name, Narrow(fallback), Narrow(lo), Narrow(hi), &v))
        return false;
    *out = static_cast<T>(v);
    return true;
}

}  // namespace hwrtool
