// The tools' one command-line parser: what it accepts, what it refuses and how it says so.
#include "hwrtool/Args.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using hwrtool::ArgError;
using hwrtool::Args;
using hwrtool::ArgSpec;

// The one option table every test here parses against: three options that take a value, two bare
// flags, the letter v standing for --verbose, and at most two positional words, so a third word is
// refused.
ArgSpec Spec() {
    ArgSpec spec;
    spec.valued = {"out", "lr", "set"};
    spec.flags = {"realtime", "verbose"};
    spec.letters = {{'v', "verbose"}};
    spec.maxPositional = 2;
    return spec;
}

TEST(Args, ReadsOptionsValuesFlagsAndWords) {
    Args a;
    // Both value forms are used, "--set a=1" and "--set=b=2", where only the first '=' splits, so
    // the value keeps its own '='. Verbose is counted three times: twice from the bundled "-vv"
    // and once from "--verbose".
    ASSERT_TRUE(a.Parse({"in", "--out", "o1", "--set", "a=1", "-vv", "--set=b=2", "--realtime",
                         "--out=o2", "--verbose", "--", "--lr"},
                        Spec()))
        << a.error().Describe();
    EXPECT_EQ(a.Get("out"), "o2");  // the last value counts
    EXPECT_EQ(a.GetAll("set"), (std::vector<std::string>{"a=1", "b=2"}));
    EXPECT_EQ(a.Count("verbose"), 3);
    EXPECT_TRUE(a.Has("realtime"));
    // The only "--lr" comes after "--", so it is a word and not an option: Has is false and Get
    // gives the fallback.
    EXPECT_FALSE(a.Has("lr"));
    EXPECT_EQ(a.Get("lr", "fallback"), "fallback");
    EXPECT_EQ(a.Positional(), (std::vector<std::string>{"in", "--lr"}));  // after "--", a word
    // A second Parse on the same object starts afresh, so the earlier words "in" and "--lr" are
    // gone from Positional.
    ASSERT_TRUE(a.Parse({"-", "--out", "-3"}, Spec()));  // "-" is a word; a value may start so
    EXPECT_EQ(a.Positional(), std::vector<std::string>{"-"});
    EXPECT_EQ(a.Get("out"), "-3");
}

TEST(Args, RefusesSlipsNamingTheOption) {
    const struct {
        std::vector<std::string> words;
        ArgError::Kind kind;
        const char *message;
    } cases[] = {
        {{"--decay_to", "5"}, ArgError::kUnknownOption, "unknown option '--decay_to'"},
        {{"--decay_to=5"}, ArgError::kUnknownOption, "unknown option '--decay_to'"},
        {{"-x"}, ArgError::kUnknownOption, "unknown option '-x'"},
        {{"-vx"}, ArgError::kUnknownOption, "unknown option '-vx'"},
        {{"--lr"}, ArgError::kMissingValue, "--lr needs a value"},
        {{"--realtime=yes"}, ArgError::kUnwantedValue, "--realtime takes no value"},
        {{"a", "b", "c"}, ArgError::kExtraWord, "unexpected argument 'c'"},
    };
    // Each slip must fail with its own kind and a message that names the offending word as
    // written. For example, the whole "-vx" cluster is named rather than the lone x, and "c" is
    // named as the third word past the limit of two.
    for (const auto &c : cases) {
        Args a;
        EXPECT_FALSE(a.Parse(c.words, Spec())) << c.message;
        EXPECT_EQ(a.error().kind, c.kind) << c.message;
        EXPECT_EQ(a.error().Describe(), c.message);
    }
}

TEST(Args, NumbersReadWholeAndInRange) {
    const struct {
        const char *text;
        bool ok;
        double value;
    } reals[] = {
        {"0.001", true, 0.001}, {"1e-3", true, 0.001}, {"+1", true, 1},    {"0", true, 0},
        {"1e-4x", false, 0},    {"2", false, 0},       {" 0.5", false, 0}, {"", false, 0},
        {"nan", false, 0},      {"0x1p-3", false, 0},  {"-0.1", false, 0},
    };
    // Real must read the entire text as a decimal number within the closed range 0 to 1. A
    // trailing letter, a leading blank, nan, a hex float and values outside the range (2, -0.1)
    // all fail with one message that shows the range and the text.
    for (const auto &c : reals) {
        Args a;
        ASSERT_TRUE(a.Parse({"--lr", c.text}, Spec()));
        double v = -1;
        EXPECT_EQ(a.Real("lr", 0.5, 0, 1, &v), c.ok) << c.text;
        if (c.ok)
            EXPECT_EQ(v, c.value) << c.text;
        else
            EXPECT_EQ(a.error().Describe(),
                      std::string("--lr wants a number from 0 to 1, not '") + c.text + "'");
    }
    const struct {
        const char *text;
        bool ok;
        uint64_t value;
    } counts[] = {
        {"8", true, 8},     {"4096", true, 4096}, {"0", false, 0},
        {"4097", false, 0}, {"-3", false, 0},     {"56O000", false, 0},
        {"8.0", false, 0},  {"two", false, 0},    {"99999999999999999999", false, 0},
    };
    // Integer checks the closed range 1 to 4096, so 0 and 4097 fail. "8.0", a letter among the
    // digits, a minus sign and a value too large for 64 bits are all refused with the same
    // message.
    for (const auto &c : counts) {
        Args a;
        ASSERT_TRUE(a.Parse({"--out", c.text}, Spec()));
        uint64_t v = 0;
        EXPECT_EQ(a.Integer<uint64_t>("out", 8, 1, 4096, &v), c.ok) << c.text;
        if (c.ok)
            EXPECT_EQ(v, c.value) << c.text;
        else
            EXPECT_EQ(
                a.error().Describe(),
                std::string("--out wants a whole number from 1 to 4096, not '") + c.text + "'");
    }
    // Absent: the fallback, whatever the range; the widest unsigned range is cut to what reads.
    Args a;
    ASSERT_TRUE(a.Parse({}, Spec()));
    uint64_t seed = 0;
    double lr = 0;
    EXPECT_TRUE(a.Integer<uint64_t>("out", 7, 0, ~uint64_t(0), &seed));
    EXPECT_EQ(seed, 7u);
    EXPECT_TRUE(a.Real("lr", 0.001, 0, 1, &lr));
    EXPECT_EQ(lr, 0.001);
    ASSERT_TRUE(a.Parse({"--out", "x"}, Spec()));
    // "x" is not a number, so the call fails although any value would be in range.
    EXPECT_FALSE(a.Integer<uint64_t>("out", 7, 0, ~uint64_t(0), &seed));
    EXPECT_EQ(a.error().Describe(),
              "--out wants a whole number from 0 to 9223372036854775807, not 'x'");
}

TEST(Args, ChoicesNameTheAllowedValues) {
    Args a;
    size_t k = 9;
    ASSERT_TRUE(a.Parse({}, Spec()));
    // Choice sets k to the index of the value in the list. With the option absent it gives the
    // fallback index 1, so the starting 9 must be overwritten.
    EXPECT_TRUE(a.Choice("set", {"exact", "nocase", "letters"}, 1, &k));
    EXPECT_EQ(k, 1u);
    ASSERT_TRUE(a.Parse({"--set", "letters"}, Spec()));
    EXPECT_TRUE(a.Choice("set", {"exact", "nocase", "letters"}, 0, &k));
    EXPECT_EQ(k, 2u);
    ASSERT_TRUE(a.Parse({"--set", "fuzzy"}, Spec()));
    EXPECT_FALSE(a.Choice("set", {"exact", "nocase", "letters"}, 0, &k));
    // A value not in the list fails with error().choice set and a message naming every allowed
    // value.
    EXPECT_TRUE(a.error().choice);
    EXPECT_EQ(a.error().Describe(), "--set is exact, nocase or letters, not 'fuzzy'");
}

}  // namespace
