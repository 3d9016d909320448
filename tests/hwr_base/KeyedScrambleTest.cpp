/*
 * Tests a key-derived four-byte mask and the scramble that applies it to a buffer in place. Fixed
 * keys must keep giving the masks listed. Descrambling with the same key must give the plain bytes
 * back. An empty key and a null key must both leave the data unchanged.
 */
#include "hwrbase/KeyedScramble.h"

#include <gtest/gtest.h>

#include <vector>

using hwrbase::KeyedScramble;
using hwrbase::KeyedScrambleMask;

// The expected masks are fixed values the code must go on producing for these keys; any change to
// how the mask is derived breaks stored data scrambled with the old masks.
TEST(KeyedScramble, MaskOfKnownKeys) {
    struct Case {
        const char *key;
        std::array<uint8_t, 4> mask;
    } cases[] = {
        {"ab", {0x00, 0x00, 0xFF, 0xC3}},
        {"vra-key-2024", {0x00, 0x00, 0x38, 0xB4}},
        {"\xC3\xBF", {0x00, 0x00, 0x04, 0x82}},  // bytes above 127 count unsigned
        {"", {0x00, 0x00, 0x00, 0x00}},
    };
    // The key is printed with a failing case so the row can be told apart.
    for (const Case &c : cases)
        EXPECT_EQ(KeyedScrambleMask(c.key), c.mask) << c.key;
}

TEST(KeyedScramble, EveryByteTakesAllFourMaskBytes) {
    std::vector<uint8_t> data = {'H', 'e', 'l', 'l', 'o'};
    // The expected bytes are fixed output for this key; descrambling them next proves the two
    // calls are inverses.
    KeyedScramble(data.data(), data.size(), "vra-key-2024");
    EXPECT_EQ(data, (std::vector<uint8_t>{0xC4, 0xE9, 0xE0, 0xE0, 0xE3}));
    hwrbase::KeyedDescramble(data.data(), data.size(), "vra-key-2024");
    EXPECT_EQ(data, (std::vector<uint8_t>{'H', 'e', 'l', 'l', 'o'}));
}

TEST(KeyedScramble, EmptyKeyLeavesDataPlain) {
    std::vector<uint8_t> data = {1, 2, 3};
    KeyedScramble(data.data(), data.size(), "");
    // A null key is accepted and treated like an empty one: no change, no crash.
    KeyedScramble(data.data(), data.size(), nullptr);
    EXPECT_EQ(data, (std::vector<uint8_t>{1, 2, 3}));
}
