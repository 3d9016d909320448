/*
 * Describes the fixed layout of a weight section as 62 named float runs, each 31 arrays appearing
 * as a deltas entry followed by a weights entry, with IsWeightsEntry picking out the half the
 * network reads. A reader finds an entry's floats at the sum of the counts of all entries before
 * it.
 */
#include "WeightTable.h"

#include <cstring>

namespace v7 {

// Expands one array into two adjacent entries, deltas first and weights second, by joining
// adjacent string literals. Both entries get the same count.
#define V7_WEIGHT_ARRAY(array, count)                               \
    {"weightContainer_" array "_weight_optimiser_deltas", count}, { \
        "weightContainer_" array "_weights", count                  \
    }

// The 31 macro uses give exactly 62 entries. The counts of one copy of each array sum to 428734,
// and doubling that gives the 857468 floats of a section. Order fixes offsets: the first weights
// entry starts at float 80, right after the 80 floats of the first deltas entry.
const WeightTableEntry kWeightTable[kWeightTableSize] = {
    V7_WEIGHT_ARRAY("bias_to_hidden_0_0", 80),
    V7_WEIGHT_ARRAY("bias_to_hidden_0_1", 80),
    V7_WEIGHT_ARRAY("bias_to_hidden_1_0", 240),
    V7_WEIGHT_ARRAY("bias_to_hidden_1_1", 240),
    V7_WEIGHT_ARRAY("bias_to_hidden_2_0", 720),
    V7_WEIGHT_ARRAY("bias_to_hidden_2_1", 720),
    V7_WEIGHT_ARRAY("bias_to_output", 54),
    V7_WEIGHT_ARRAY("hidden_0_0_block_to_subsample_0", 800),
    V7_WEIGHT_ARRAY("hidden_0_0_peepholes", 60),
    V7_WEIGHT_ARRAY("hidden_0_0_to_hidden_0_0_delay_1", 1600),
    V7_WEIGHT_ARRAY("hidden_0_1_block_to_subsample_0", 800),
    V7_WEIGHT_ARRAY("hidden_0_1_peepholes", 60),
    V7_WEIGHT_ARRAY("hidden_0_1_to_hidden_0_1_delay_-1", 1600),
    V7_WEIGHT_ARRAY("hidden_1_0_block_to_subsample_1", 7200),
    V7_WEIGHT_ARRAY("hidden_1_0_peepholes", 180),
    V7_WEIGHT_ARRAY("hidden_1_0_to_hidden_1_0_delay_1", 14400),
    V7_WEIGHT_ARRAY("hidden_1_1_block_to_subsample_1", 7200),
    V7_WEIGHT_ARRAY("hidden_1_1_peepholes", 180),
    V7_WEIGHT_ARRAY("hidden_1_1_to_hidden_1_1_delay_-1", 14400),
    V7_WEIGHT_ARRAY("hidden_2_0_peepholes", 540),
    V7_WEIGHT_ARRAY("hidden_2_0_to_hidden_2_0_delay_1", 129600),
    V7_WEIGHT_ARRAY("hidden_2_0_to_output", 9720),
    V7_WEIGHT_ARRAY("hidden_2_1_peepholes", 540),
    V7_WEIGHT_ARRAY("hidden_2_1_to_hidden_2_1_delay_-1", 129600),
    V7_WEIGHT_ARRAY("hidden_2_1_to_output", 9720),
    V7_WEIGHT_ARRAY("input_to_hidden_0_0", 1200),
    V7_WEIGHT_ARRAY("input_to_hidden_0_1", 1200),
    V7_WEIGHT_ARRAY("subsample_0_to_hidden_1_0", 4800),
    V7_WEIGHT_ARRAY("subsample_0_to_hidden_1_1", 4800),
    V7_WEIGHT_ARRAY("subsample_1_to_hidden_2_0", 43200),
    V7_WEIGHT_ARRAY("subsample_1_to_hidden_2_1", 43200),
};

#undef V7_WEIGHT_ARRAY

// Tests whether the name ends with the 8-character suffix "_weights", so every "_deltas" entry
// yields false.
bool IsWeightsEntry(const WeightTableEntry &entry) {
    const size_t n = std::strlen(entry.name);
    // The n >= 8 test comes first, so the suffix pointer never falls before the start of a short
    // name.
    return n >= 8 && std::strcmp(entry.name + n - 8, "_weights") == 0;
}

}  // namespace v7
