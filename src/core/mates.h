// Mate links between the leaves of the input trees. At rest every leaf's
// mate is the leaf of the same number in the next tree (the last tree's
// point to the first's); a search that compares two trees pairs their
// leaves with each other instead.
#pragma once

#include "core/context.h"

// The leaves of input trees a and b become each other's mates.
inline void pairLeaves(Context& c, int a, int b) {
    for (int i = 0; i < c.leaves; ++i) {
        c.direct[a][i]->mate = c.direct[b][i];
        c.direct[b][i]->mate = c.direct[a][i];
    }
}

// Every leaf of the first n input trees is linked to its namesake in the
// next of them (tree n - 1 to tree 0).
inline void linkLeavesToNextTree(Context& c, int n) {
    for (int t = 0; t < n; ++t)
        for (int i = 0; i < c.leaves; ++i) c.direct[t][i]->mate = c.direct[(t + 1) % n][i];
}
