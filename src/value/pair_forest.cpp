// The forest behind an answer of the pair search, and the check that a
// forest fits a pair. A success of the search leaves its forest in forest 2
// of the state where it ended (each leaf's block is its component there, as
// the relinking steps keep every parent number below the vertex): the
// solver keeps that forest 2, and the forests of the clusters it split off,
// and composes them into one label per leaf. The MAF search passes a forest
// found for one branch on to the branches below it: a branch its forest
// fits needs no search.
#include <algorithm>

#include "value/pair.h"
#include "value/pair_solver.h"

namespace value {

namespace {
constexpr int kUnseen = -2; // composeForest: no owner known yet
} // namespace

// The bound's greedy forest of s with at most k cuts (the run of bound()
// that found it) as the forest of the answer.
void PairValueSolver::keepGreedy(const PairState& s, int k) {
    if (!record_) return;
    int cuts = 0;
    scratch_ = s;
    approx(scratch_, &cuts, true);
    if (cuts > k) {
        scratch_ = s;
        approx(scratch_, &cuts, false);
    }
    final2_ = scratch_.t2;
}

// forest_: every vertex labelled by its component in the last forest kept,
// then each cluster's leaves (last split first, so that a cluster's own leaf
// is labelled before the leaves inside it) by their block in the cluster's
// forest, joined to the block of the cluster's leaf where the root leaf
// shares it. A vertex merged into a leaf of a part (before that part was
// split off, or in it) takes the label of the nearest such leaf above it.
void PairValueSolver::composeForest() {
    const int n2 = static_cast<int>(final2_.size());
    forest_.assign(n2, kNone);
    owner_.assign(n2, kUnseen);
    for (const Part& p : parts_)
        for (int u : p.members) owner_[u] = u;
    for (int u = 0; u < n2; ++u) {
        scan_.clear();
        int w = u;
        while (forest_[w] == kNone && final2_[w].p != kNone) {
            scan_.push_back(w);
            w = final2_[w].p;
        }
        const int r = forest_[w] != kNone ? forest_[w] : w;
        forest_[w] = r;
        for (int x : scan_) forest_[x] = r;
        scan_.clear();
        for (w = u; owner_[w] == kUnseen && final2_[w].p != kNone; w = final2_[w].p) scan_.push_back(w);
        if (owner_[w] == kUnseen) owner_[w] = kNone;
        for (int x : scan_) owner_[x] = owner_[w];
    }
    auto labelOf = [&](int u) { return forest_[owner_[u] != kNone ? owner_[u] : u]; };
    int next = n2;
    for (size_t i = parts_.size(); i-- > 0;) {
        const Part& p = parts_[i];
        int span = 0;
        for (size_t j = 0; j < p.members.size(); ++j) {
            const int lab = p.labels[j];
            span = std::max(span, lab + 1);
            forest_[p.members[j]] = p.joined && lab == p.rho ? labelOf(p.q) : next + lab;
        }
        next += span;
    }
    for (int u = 0; u < n2; ++u)
        if (owner_[u] != kNone) forest_[u] = forest_[owner_[u]];
}

namespace {

// Whether the blocks lab (per forest-2 leaf of s, numbered 0..blocks-1) form
// an agreement forest of s within budget further cuts. Cuts forest 2 above
// every vertex whose subtree holds the last leaf of a block that reaches no
// higher, which fails where two unfinished blocks meet or a block spans two
// components; then the pair must reduce to nothing. Consumes s. Needs the
// numbering of buildState (children after parents). Its counts go to the
// pool's buffers.
bool labelsFit(PairState& s, const std::vector<int>& lab, int blocks, int budget, PairPool& pool) {
    std::vector<int>& total = pool.total;
    std::vector<int>& up = pool.up;
    std::vector<int>& count = pool.count;
    std::vector<int>& cuts = pool.cuts;
    const int n2 = static_cast<int>(s.t2.size());
    total.assign(blocks, 0);
    for (int u = 0; u < n2; ++u)
        if (leaf(s.t2[u])) {
            if (lab[u] < 0 || lab[u] >= blocks) return false;
            ++total[lab[u]];
        }
    up.resize(n2);
    count.resize(n2);
    cuts.clear();
    for (int u = n2; u-- > 0;) {
        const PairVx& x = s.t2[u];
        if (leaf(x)) {
            up[u] = lab[u];
            count[u] = 1;
        } else {
            int a = up[x.l], b = up[x.r];
            if (a >= 0 && count[x.l] == total[a]) {
                cuts.push_back(x.l);
                a = kNone;
            }
            if (b >= 0 && count[x.r] == total[b]) {
                cuts.push_back(x.r);
                b = kNone;
            }
            if (a >= 0 && b >= 0 && a != b) return false;
            up[u] = a >= 0 ? a : b;
            count[u] = (a >= 0 ? count[x.l] : 0) + (b >= 0 ? count[x.r] : 0);
        }
        if (x.p == kNone && up[u] >= 0 && count[u] != total[up[u]]) return false;
    }
    int made = 0;
    for (int w : cuts)
        if (s.t2[w].p != kNone) {
            if (++made > budget) return false;
            cut2(s, w);
        }
    return reduce(s) && s.root1 == kNone;
}

} // namespace

void toPairForest(const PairState& s, const std::vector<nodeType*>& leaves2, const std::vector<int>& labels,
                  std::vector<int>& dense, PairForest* out) {
    int most = 0;
    for (size_t u = 0; u < s.t2.size(); ++u)
        if (leaf(s.t2[u])) most = std::max(most, labels[u]);
    dense.assign(most + 1, kNone);
    std::vector<int>& blockOf = out->blockOf;
    blockOf.clear();
    int blocks = 0;
    size_t k = 0;
    for (size_t u = 0; u < s.t2.size(); ++u) {
        if (!leaf(s.t2[u])) continue;
        const int id = leaves2[k++]->id;
        if (static_cast<size_t>(id) >= blockOf.size()) blockOf.resize(id + 1, kNone);
        int& d = dense[labels[u]];
        if (d == kNone) d = blocks++;
        blockOf[id] = d;
    }
    out->blocks = blocks;
}

int pairForestFits(const headPairType* hpp, const PairForest& f, int bound) {
    PairPool& w = pairPool();
    PairState& s = w.state;
    if (!buildState(hpp, s, w.build)) return -1;
    if (bound < 0) return 0;
    std::vector<int>& lab = w.labels;
    lab.assign(s.t2.size(), kNone);
    size_t k = 0;
    for (size_t u = 0; u < s.t2.size(); ++u) {
        if (!leaf(s.t2[u])) continue;
        const size_t id = static_cast<size_t>(w.build.leaves2[k++]->id);
        lab[u] = id < f.blockOf.size() ? f.blockOf[id] : kNone;
    }
    return labelsFit(s, lab, f.blocks, bound, w) ? 1 : 0;
}

} // namespace value
