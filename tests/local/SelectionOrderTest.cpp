// SelectionOrder against the literal selection sort with swaps: the same permutation, ties
// included, for the stroke keys of the ink pipeline and the beam of the decoder (free entries
// last, ascending score, a move only when strictly better).
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "ReferenceInk.h"
#include "SelectionOrder.h"

using v7::SelectionOrder;
using v7::SelectionOrderTreeSize;

namespace {

struct Record {
    int32_t key;
    int32_t original;
};

TEST(SelectionOrder, SameOrderAsTheSelectionSortTiesIncluded) {
    std::mt19937 rnd(7);
    struct Row {
        const char *what;
        int n;
        int32_t keys;  // keys drawn from [0, keys); 0: ascending, -1: descending
    } rows[] = {
        {"empty", 0, 4},           {"one", 1, 4},
        {"two equal", 2, 1},       {"three", 3, 3},
        {"many ties", 17, 3},      {"all equal", 100, 1},
        {"ascending", 100, 0},     {"descending", 100, -1},
        {"random", 1000, 1000000}, {"most strokes, ties", 10239, 50},
    };
    std::vector<int32_t> tree(SelectionOrderTreeSize(10239));
    for (const Row &r : rows) {
        std::vector<Record> a(r.n);
        for (int i = 0; i < r.n; ++i)
            a[i] = {r.keys > 0 ? static_cast<int32_t>(rnd() % r.keys) : r.keys == 0 ? i : -i, i};
        std::vector<Record> want = a;
        const auto key = [](const Record &x) { return x.key; };
        ReferenceSelectionSort(want.data(), r.n, key);
        SelectionOrder(a.data(), r.n, key, tree.data());
        for (int i = 0; i < r.n; ++i)
            ASSERT_EQ(a[i].original, want[i].original) << r.what << ", position " << i;
    }
}

// The decoder's beam: entries in use first, by ascending score; a free entry is never moved
// ahead of anything.
TEST(SelectionOrder, BeamOrderWithFreeEntriesAndTiedScores) {
    struct Entry {
        int32_t source;  // -1 free
        uint32_t score;
        int32_t original;
    };
    std::mt19937 rnd(11);
    std::vector<int32_t> tree(SelectionOrderTreeSize(128));
    for (int round = 0; round < 200; ++round) {
        const int n = 1 + static_cast<int>(rnd() % 128);
        std::vector<Entry> a(n);
        for (int i = 0; i < n; ++i)
            a[i] = {rnd() % 4 == 0 ? -1 : static_cast<int32_t>(i),
                    static_cast<uint32_t>(rnd() % 2 ? 0xFFFFFFFFu - rnd() % 3 : rnd() % 5), i};
        std::vector<Entry> want = a;
        for (int i = 0; i < n; ++i) {
            int best = i;
            for (int k = i + 1; k < n; ++k) {
                const Entry &x = want[k], &y = want[best];
                if (x.source >= 0 && (y.source < 0 || x.score < y.score))
                    best = k;
            }
            if (best != i)
                std::swap(want[i], want[best]);
        }
        SelectionOrder(
            a.data(), n,
            [](const Entry &e) { return e.source >= 0 ? uint64_t{e.score} : uint64_t{1} << 32; },
            tree.data());
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(a[i].original, want[i].original) << "round " << round << ", position " << i;
    }
}

}  // namespace
