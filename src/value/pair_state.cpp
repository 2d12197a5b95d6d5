// Making and shrinking states of the pair search: the reduction to a fixed
// point, the flat copy of a forest pair, and the pair of a common cluster.
// Each writes the flat arrays of pair_state.h in pre-order, so a
// vertex's children follow it and a state is copied as it stands.
#include "value/pair_state.h"

#include <utility>

namespace value {

namespace {

struct Reducer {
    PairState& s;
    bool protectedAlone = false;

    // Post-order: returns the vertex now at v's place, kNone when v's whole
    // subtree has left tree 1.
    int at(int v) {
        std::vector<PairVx>& t = s.t1;
        if (leaf(t[v])) {
            if (s.t2[t[v].m].p != kNone) return v;
            if (s.prot[v]) protectedAlone = true;
            return kNone;
        }
        int a = at(t[v].l);
        int b = at(t[v].r);
        if (a == kNone || b == kNone) {
            t[v].l = kGone;
            return a == kNone ? b : a;
        }
        t[v].l = a;
        t[v].r = b;
        t[a].p = v;
        t[b].p = v;
        if (leaf(t[a]) && leaf(t[b])) {
            int q = s.t2[t[a].m].p;
            if (q != kNone && q == s.t2[t[b].m].p) {
                merge(s, v, q);
                if (s.t2[q].p == kNone) return kNone;
            }
        }
        return v;
    }
};

// Appends the subtree below root to dst in pre-order; leaves go to leaves.
void flatten(nodeType* root, std::vector<PairVx>& dst, std::vector<nodeType*>& leaves,
             std::vector<std::pair<nodeType*, int>>& st) {
    st.assign(1, {root, kNone});
    while (!st.empty()) {
        auto [x, parent] = st.back();
        st.pop_back();
        int id = static_cast<int>(dst.size());
        dst.push_back({parent, kNone, kNone, kNone});
        if (parent != kNone) {
            if (dst[parent].l == kNone)
                dst[parent].l = id;
            else
                dst[parent].r = id;
        }
        if (isLeaf(x)) {
            leaves.push_back(x);
            dst[id].m = id; // the own id until the counterparts are known
        } else {
            st.push_back({x->right, id});
            st.push_back({x->left, id});
        }
    }
}

// Forest 2 (every component from head h) and tree 1 (root r1) into s.
void flattenPair(nodeType* r1, nodeType* h, PairState& s, PairBuildScratch& b) {
    b.leaves1.clear();
    b.leaves2.clear();
    nodeType* v = h;
    do {
        flatten(v, s.t2, b.leaves2, b.stack);
        v = v->next;
    } while (v != nullptr && v != h);
    flatten(r1, s.t1, b.leaves1, b.stack);
}

// Sets the counterparts of the flattened leaves; false when a tree-1 leaf
// has none or shares it. The leaves' num field carries their new ids for a
// moment (scratch, restored before the return).
bool linkCounterparts(PairState& s, PairBuildScratch& b) {
    std::vector<nodeType*>& leaves1 = b.leaves1;
    std::vector<nodeType*>& leaves2 = b.leaves2;
    std::vector<int>& saved = b.saved;
    saved.resize(leaves2.size());
    for (size_t i = 0; i < leaves2.size(); ++i) {
        saved[i] = leaves2[i]->num;
        leaves2[i]->num = -1;
    }
    int pos = 0;
    for (PairVx& x : s.t2)
        if (leaf(x)) leaves2[pos++]->num = x.m;
    bool ok = leaves1.size() == leaves2.size();
    pos = 0;
    for (PairVx& x : s.t1) {
        if (!leaf(x)) continue;
        nodeType* mate = leaves1[pos++]->mate;
        int m = mate != nullptr ? mate->num : -1;
        if (m < 0 || s.t2[m].m != m) {
            ok = false;
            break;
        }
        x.m = m;
        s.t2[m].m = static_cast<int>(&x - s.t1.data());
    }
    for (size_t i = 0; i < leaves2.size(); ++i) leaves2[i]->num = saved[i];
    return ok;
}

// Appends the subtree of src below root to dst in pre-order and returns the
// new id of root. Leaves keep the counterpart's old id for now; map, when
// given, receives the new id of every copied vertex.
int copyTree(const std::vector<PairVx>& src, int root, std::vector<PairVx>& dst, std::vector<int>* map) {
    std::vector<std::pair<int, int>> st{{root, kNone}};
    int top = kNone;
    while (!st.empty()) {
        auto [x, parent] = st.back();
        st.pop_back();
        int id = static_cast<int>(dst.size());
        dst.push_back({parent, kNone, kNone, kNone});
        if (map != nullptr) (*map)[x] = id;
        if (parent == kNone)
            top = id;
        else if (dst[parent].l == kNone)
            dst[parent].l = id;
        else
            dst[parent].r = id;
        if (!leaf(src[x])) {
            st.push_back({src[x].r, id});
            st.push_back({src[x].l, id});
        } else {
            dst[id].m = src[x].m;
        }
    }
    return top;
}

} // namespace

bool reduce(PairState& s) {
    if (s.root1 == kNone) return true;
    Reducer r{s};
    int top = r.at(s.root1);
    s.root1 = top;
    if (top != kNone) s.t1[top].p = kNone;
    return !r.protectedAlone;
}

bool buildState(const headPairType* hpp, PairState& s, PairBuildScratch& b) {
    s.t1.clear();
    s.t2.clear();
    nodeType* r1 = hpp->head[0];
    nodeType* h = hpp->head[1];
    s.root1 = kNone;
    if (r1 == nullptr || h == nullptr) return r1 == nullptr && h == nullptr;
    if (r1->next != nullptr && r1->next != r1) return false;
    flattenPair(r1, h, s, b);
    // The lca walks of the bound and the cluster search climb forest 2 and
    // cost its depth: on pairs of thousands of leaves (deep caterpillars)
    // the general search, linear per node, is the better one.
    if (b.leaves1.size() > kMaxLeaves) return false;
    const bool ok = linkCounterparts(s, b);
    s.root1 = 0;
    s.prot.assign(s.t1.size(), 0);
    return ok;
}

PairState extractCluster(const PairState& s, int v, int q, const int* whole, int nWhole, bool rhoAlone,
                         std::vector<int>* map2Out, int* rho2Out) {
    PairState n;
    std::vector<int> local;
    std::vector<int>& map2 = map2Out != nullptr ? *map2Out : local;
    map2.assign(s.t2.size(), kNone);
    int top2 = q == kNone ? kNone : copyTree(s.t2, q, n.t2, &map2);
    for (int i = 0; i < nWhole; ++i) copyTree(s.t2, whole[i], n.t2, &map2);
    int top1 = copyTree(s.t1, v, n.t1, nullptr);
    for (PairVx& x : n.t1)
        if (leaf(x)) {
            x.m = map2[x.m];
            n.t2[x.m].m = static_cast<int>(&x - n.t1.data());
        }
    // The root leaf on both sides.
    int rho1 = static_cast<int>(n.t1.size());
    n.t1.push_back({kNone, kNone, kNone, kNone});
    int root1 = static_cast<int>(n.t1.size());
    n.t1.push_back({kNone, top1, rho1, kNone});
    n.t1[top1].p = root1;
    n.t1[rho1].p = root1;
    int rho2 = static_cast<int>(n.t2.size());
    n.t2.push_back({kNone, kNone, kNone, rho1});
    n.t1[rho1].m = rho2;
    if (rho2Out != nullptr) *rho2Out = rho2;
    if (!rhoAlone && q != kNone && s.t2[q].p != kNone) {
        int root2 = static_cast<int>(n.t2.size());
        n.t2.push_back({kNone, top2, rho2, kNone});
        n.t2[top2].p = root2;
        n.t2[rho2].p = root2;
    }
    n.root1 = root1;
    n.prot.assign(n.t1.size(), 0);
    return n;
}

PairState compactRest(const PairState& s, std::vector<int>& map2) {
    PairState n;
    map2.assign(s.t2.size(), kNone);
    copyTree(s.t1, s.root1, n.t1, nullptr);
    for (const PairVx& x : n.t1) {
        if (!leaf(x)) continue;
        int w = x.m;
        while (s.t2[w].p != kNone) w = s.t2[w].p;
        if (map2[w] == kNone) copyTree(s.t2, w, n.t2, &map2);
    }
    for (PairVx& x : n.t1)
        if (leaf(x)) {
            x.m = map2[x.m];
            n.t2[x.m].m = static_cast<int>(&x - n.t1.data());
        }
    n.root1 = 0;
    n.prot.assign(n.t1.size(), 0);
    return n;
}

} // namespace value
