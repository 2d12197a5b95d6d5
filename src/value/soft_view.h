// One forest of a state of the soft search (soft_solver.h) seen through its
// arrays, with the operations every step of the search and of its bound is
// made of, and the walk both the branching and the bound start from.
// Private to the search's files.
#pragma once

#include <vector>

#include "value/soft_solver.h"

namespace value {

struct SoftValueSolver::F {
    int *par, *fc, *ns, *ps, *deg, *fid;
    int *ftop, *live;
    // When set (the greedy bound's rounds), every vertex whose children
    // changed by a suppression and every new component root, as j * V + v.
    std::vector<int>* dirty;
    int base;

    void note(int v) const {
        if (dirty != nullptr) dirty->push_back(base + v);
    }

    void unlink(int x) {
        const int p = par[x];
        if (ps[x] != kNone)
            ns[ps[x]] = ns[x];
        else
            fc[p] = ns[x];
        if (ns[x] != kNone) ps[ns[x]] = ps[x];
        --deg[p];
        par[x] = ns[x] = ps[x] = kNone;
    }
    void push(int u, int x) {
        ps[x] = kNone;
        ns[x] = fc[u];
        if (fc[u] != kNone) ps[fc[u]] = x;
        fc[u] = x;
        par[x] = u;
        ++deg[u];
    }
    // u has one child left, which takes its place; u goes back to the stack.
    void suppress(int u) {
        const int y = fc[u], p = par[u];
        par[y] = p;
        ps[y] = ps[u];
        ns[y] = ns[u];
        if (p != kNone) {
            if (ps[u] != kNone)
                ns[ps[u]] = y;
            else
                fc[p] = y;
            if (ns[u] != kNone) ps[ns[u]] = y;
        }
        note(p != kNone ? p : y);
        fc[u] = par[u] = ns[u] = ps[u] = kNone;
        deg[u] = 0;
        fid[(*ftop)++] = u;
    }
    int fresh() {
        const int g = fid[--*ftop];
        fc[g] = par[g] = ns[g] = ps[g] = kNone;
        deg[g] = 0;
        return g;
    }
    // x becomes a component root.
    void detach(int x) {
        const int p = par[x];
        if (p == kNone) return;
        unlink(x);
        ++*live;
        note(x);
        if (deg[p] == 1) suppress(p);
    }
    // Leaf x leaves the forest.
    void remove(int x) {
        const int p = par[x];
        if (p == kNone) {
            --*live;
            return;
        }
        unlink(x);
        if (deg[p] == 1) suppress(p);
    }
    // The children S[0..k) of u become one component: the vertex u when
    // they are all its children, else the one child, else a new vertex.
    void cutChildren(int u, const int* S, int k) {
        if (k == deg[u]) {
            detach(u);
            return;
        }
        if (k == 1) {
            detach(S[0]);
            return;
        }
        const int g = fresh();
        for (int i = 0; i < k; ++i) {
            unlink(S[i]);
            push(g, S[i]);
        }
        ++*live;
        if (deg[u] == 1) suppress(u);
    }
    // A new child of u holds S[0..k), fewer than all of u's children.
    void group(int u, const int* S, int k) {
        const int g = fresh();
        for (int i = 0; i < k; ++i) {
            unlink(S[i]);
            push(g, S[i]);
        }
        push(u, g);
    }
};

// The vertices of f whose children are all leaves, into out: the
// candidates of the branching and of the bound's rounds.
inline void SoftValueSolver::leafParents(const State& s, const F& f, std::vector<int>& out) {
    out.clear();
    ++stampNow_;
    for (int x = 0; x < n_; ++x) {
        if (!s.alive[x]) continue;
        const int v = f.par[x];
        if (v == kNone || stamp_[v] == stampNow_) continue;
        stamp_[v] = stampNow_;
        bool leavesOnly = true;
        for (int y = f.fc[v]; y != kNone && leavesOnly; y = f.ns[y]) leavesOnly = y < n_;
        if (leavesOnly) out.push_back(v);
    }
}

} // namespace value
