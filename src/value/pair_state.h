// The state of the pair search and the steps that change it. A state is
// tree 1 and forest 2 as flat vertex arrays (parent, children, mate), so a
// search node copies its parent's state with one memcpy per array and cuts
// it in place; vertex numbers never change, a cut only relinks. Leaves of
// tree 1 are super-leaves: common cherries merge, and a leaf alone in
// forest 2 leaves tree 1 (a finished component).
//
// The relinking steps are inline here: the bound and the search call them
// at every round of every node.
#pragma once

#include <cstddef>
#include <vector>

#include "core/node.h"
#include "value/flat.h"

namespace value {

struct PairVx {
    int p; // parent, -1 at a component root
    int l; // children, -1 at a leaf; l == -2 marks a vertex gone by suppression
    int r;
    int m; // leaves: the counterpart on the other side
};

struct PairState {
    std::vector<PairVx> t1, t2;
    std::vector<unsigned char> prot; // tree-1 leaves that may not end up alone
    int root1 = -1;                  // -1 once tree 1 is used up
};

// The largest cap the search takes, and the bound's "impossible": far above
// any count of cuts, and its doubles and sums stay within an int.
constexpr int kCapMax = 1 << 29;
// The largest pair the search takes (see buildState).
constexpr size_t kMaxLeaves = 2000;

inline bool leaf(const PairVx& v) { return v.l < 0; }
inline int sibling(const std::vector<PairVx>& t, int v) {
    const PairVx& p = t[t[v].p];
    return p.l == v ? p.r : p.l;
}
inline void replaceChild(PairVx& p, int from, int to) {
    if (p.l == from)
        p.l = to;
    else
        p.r = to;
}

// Cuts the edge above forest-2 vertex w; its old parent is suppressed.
inline void cut2(PairState& s, int w) {
    std::vector<PairVx>& t = s.t2;
    int p = t[w].p;
    int sib = sibling(t, w);
    int g = t[p].p;
    t[sib].p = g;
    if (g != kNone) replaceChild(t[g], p, sib);
    t[w].p = kNone;
    t[p].l = kGone;
}

// Deletes tree-1 leaf x; returns the vertex now standing where its parent was
// (kNone when tree 1 is gone).
inline int del1(PairState& s, int x) {
    std::vector<PairVx>& t = s.t1;
    int p = t[x].p;
    if (p == kNone) {
        s.root1 = kNone;
        return kNone;
    }
    int sib = sibling(t, x);
    int g = t[p].p;
    t[sib].p = g;
    if (g == kNone)
        s.root1 = sib;
    else
        replaceChild(t[g], p, sib);
    t[p].l = kGone;
    return sib;
}

// Tree-1 vertex v (with two leaf children whose counterparts are siblings)
// becomes one leaf on both sides.
inline void merge(PairState& s, int v, int q) {
    PairVx& a = s.t1[v];
    a.l = a.r = kNone;
    a.m = q;
    s.prot[v] = 0;
    PairVx& b = s.t2[q];
    b.l = b.r = kNone;
    b.m = v;
}

// Shrinks a state to a fixed point: merges common cherries and lets leaves
// that are alone in forest 2 go. False when a protected leaf went alone.
bool reduce(PairState& s);

// Buffers of buildState, kept between calls (the pruning test builds a
// state for every branch it is asked about).
struct PairBuildScratch {
    std::vector<nodeType*> leaves1, leaves2;
    std::vector<int> saved;
    std::vector<std::pair<nodeType*, int>> stack;
};

// Flat state of a pair into s (its old contents go); false when forest 1 is
// not one tree, a leaf has no counterpart on the other side, or the pair has
// more than kMaxLeaves leaves. The num field of the forest-2 leaves serves
// as scratch and is restored.
bool buildState(const headPairType* hpp, PairState& s, PairBuildScratch& b);

struct PairForest;
// The labels of an answer's forest (per forest-2 vertex of s, as the
// solver gives them) as a PairForest by leaf id; leaves2 as buildState
// left it for s; dense is scratch.
void toPairForest(const PairState& s, const std::vector<nodeType*>& leaves2, const std::vector<int>& labels,
                  std::vector<int>& dense, PairForest* out);

// The cluster below tree-1 vertex v and forest-2 vertex q, with the forest-2
// components whole[0..nWhole) that lie inside it, as a pair of its own, with
// a new root leaf above it on both sides (alone in forest 2 when q is kNone
// or a component root, or rhoAlone asks for it).
// map2, when given, receives the new number of every copied forest-2 vertex
// (kNone for the others) and rho2 that of the root leaf in forest 2.
PairState extractCluster(const PairState& s, int v, int q, const int* whole, int nWhole, bool rhoAlone,
                         std::vector<int>* map2 = nullptr, int* rho2 = nullptr);

// The live part of s (tree 1 and the components of forest 2 that its leaves
// reach) as a pair of its own, numbered afresh in the order of buildState;
// map2 receives the new number of every copied forest-2 vertex (kNone for
// the others). Protection marks are not copied.
PairState compactRest(const PairState& s, std::vector<int>& map2);

} // namespace value
