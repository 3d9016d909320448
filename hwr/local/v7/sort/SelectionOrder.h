// Puts records in the order that selection sort with swaps leaves them in (at each position the
// first strictly smallest remaining record is swapped in), which is not a stable order: equal
// keys end up as the swaps moved them. The ink pipeline orders strokes and the decoder its beam
// this way; a tournament tree over the positions finds each step's record in O(log n) instead of
// a scan of the rest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

namespace v7 {

// Tree entries SelectionOrder needs for n records.
constexpr size_t SelectionOrderTreeSize(size_t n) {
    size_t leaves = 1;
    while (leaves < n)
        leaves *= 2;
    return 2 * leaves;
}

// Orders a[0..n) by key(a[i]) (compared with <) exactly as the selection sort does; tree holds
// SelectionOrderTreeSize(n) entries.
template <class T, class Key>
void SelectionOrder(T *a, int n, Key key, int32_t *tree) {
    if (n < 2)
        return;
    const int leaves = static_cast<int>(SelectionOrderTreeSize(static_cast<size_t>(n)) / 2);
    // Each node holds the position of the smallest record below it, the leftmost of equals;
    // -1 when none is left.
    auto winner = [&](int32_t l, int32_t r) {
        if (l < 0)
            return r;
        if (r < 0)
            return l;
        return key(a[r]) < key(a[l]) ? r : l;
    };
    for (int i = 0; i < leaves; ++i)
        tree[leaves + i] = i < n ? i : -1;
    for (int node = leaves - 1; node >= 1; --node)
        tree[node] = winner(tree[2 * node], tree[2 * node + 1]);
    auto update = [&](int position) {
        for (int node = (leaves + position) / 2; node >= 1; node /= 2)
            tree[node] = winner(tree[2 * node], tree[2 * node + 1]);
    };
    for (int i = 0; i + 1 < n; ++i) {
        const int32_t best = tree[1];  // the positions before i are gone
        tree[leaves + i] = -1;
        if (best != i) {
            std::swap(a[i], a[best]);
            update(best);  // best now holds the record that stood at i
        }
        update(i);
    }
}

}  // namespace v7
