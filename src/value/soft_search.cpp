// Why the rules and branchings keep what they must. "Valid" below is the
// partition test of soft_solver.h on the forests of the node: every step
// keeps every valid partition of the node in at least one child, unless it
// says otherwise.
// - A leaf alone in some forest, or sharing its component in every forest
//   with no other leaf, is a block by itself: it is finished everywhere.
// - Two leaves that are siblings in every forest join. When some forest
//   holds them as the only two children of a vertex, a partition with them
//   apart leaves one of them alone (both blocks would need the edge above
//   that vertex), and putting it beside the other is valid with one block
//   fewer. When every forest has them at a polytomy, both blocks may go on
//   through it; then moving one of the two leaves to the other's block is
//   valid with as many blocks. So a smallest partition keeps them together,
//   and the partitions a join drops come back from a reached forest by one
//   such move or by splitting the part off (closure in soft_partitions.h); the
//   marks that keep leaves from ending alone are dropped in that component,
//   since the move may leave one alone.
// - A cherry (a, c) of forest i (a vertex with exactly these two children):
//   in a valid partition a is alone, or c is, or they share a block in which
//   {a, c} is a cluster. Then, in every other forest, no leaf of the block
//   hangs off the path between them below their lowest common ancestor, and
//   no other block can use the edges of the path, so what hangs off each
//   path vertex is cut off there (one new component per vertex; the pieces
//   hanging at one polytomy may still meet each other). With a and c in
//   different components of some forest only the first two remain.
// - A vertex v of forest b whose children A are all leaves (no cherry
//   anywhere). Another forest i either keeps every leaf of A in a component
//   of its own, so at most one of them is not alone, or has a vertex w with
//   two or more leaves of A below it, each below a different child of w
//   (X_a holds a). Take a, c among them. If a and c share a block, a leaf
//   y of that block in X_a would give T_i the cluster {a, y} without c,
//   while T_b has {a, c} without y (y is not in A, as X_a holds no other
//   leaf of A); so nothing of the block hangs in X_a. If they are in two
//   blocks of which neither is alone, at most one of them uses the edge
//   above v in forest b, so the other lies inside A and holds no other leaf
//   of X_a either. Either way the path from a (or from c) up to w is
//   cleared as for a cherry. When a is a child of w itself and c is not
//   (two children of w are siblings in forests b and i, and are left to
//   another vertex or to the last branching below), the block of a inside
//   A reaches its other leaves through the edge above w, and everything but
//   a is cut off at w.
// - Two forests, number only: a cherry (a, c) of forest 0 with one vertex u
//   of two children between a and c in forest 1 has the subtree hanging at
//   u cut, one way only; the exchange that shows it keeps the size is in
//   soft_bound.cpp.
// - A node met before in the same search for the number, with as much
//   budget left, failed then: it is not searched again.
// - When no forest gives such a vertex (three or more forests, every pair
//   of candidates siblings at polytomies in two of them), the node branches
//   on which two children of v the resolution puts together: every binary
//   resolution of v has such a cherry. This is the one branching that costs
//   no cut; it is meant to be rare.
// Every other branching cuts at least once in each child.
#include "value/soft_solver.h"

#include <algorithm>
#include <cmath>

#include "core/fatal.h"
#include "value/soft_view.h"

namespace value {

SoftValueSolver::F SoftValueSolver::forest(State& s, int j) {
    const size_t o = static_cast<size_t>(j) * V_;
    return {s.par.data() + o,     s.fc.data() + o, s.ns.data() + o, s.ps.data() + o, s.deg.data() + o,
            s.freeIds.data() + o, &s.freeTop[j],   &s.live[j],      dirty_,          static_cast<int>(o)};
}

SoftValueSolver::SoftValueSolver(const std::vector<PolyTree>& trees, Deadline* deadline,
                                 SoftValueStats* stats)
    : deadline_(deadline), stats_(stats) {
    build(trees);
}

void SoftValueSolver::build(const std::vector<PolyTree>& trees) {
    const int n = trees[0].n;
    // n leaves, at most n - 1 inner vertices, and one more while a cut moves
    // children to a new vertex before their old one goes.
    sizeWork(n, static_cast<int>(trees.size()), 2 * n + 2);
    State s;
    const size_t all = static_cast<size_t>(t_) * V_;
    s.start(n_, t_, all);
    s.fc.assign(all, kNone);
    s.ns.assign(all, kNone);
    s.ps.assign(all, kNone);
    s.deg.assign(all, 0);
    s.freeIds.assign(all, 0);
    s.freeTop.assign(t_, 0);
    for (int j = 0; j < t_; ++j) {
        const PolyTree& t = trees[j];
        if (t.n != n_ || t.size() > V_) internalStop("soft: trees of different leaves");
        F f = forest(s, j);
        for (int v = 0; v < t.size(); ++v)
            for (auto it = t.kids[v].rbegin(); it != t.kids[v].rend(); ++it) f.push(v, *it);
        for (int id = V_ - 1; id >= std::max(n_, t.size()); --id) f.fid[(*f.ftop)++] = id;
        // Inner vertices the tree numbered but left unused (none today).
        for (int id = n_; id < t.size(); ++id)
            if (f.deg[id] == 0) f.fid[(*f.ftop)++] = id;
    }
    s.members.assign(n_, 1);
    stack_.clear();
    stack_.push_back(std::move(s));
    count_.assign(V_, 0);
}

void SoftValueSolver::finish(State& s, int x) {
    for (int j = 0; j < t_; ++j) forest(s, j).remove(x);
    s.leafDone(x);
}

// c, a sibling of a in every forest, joins a. kind: -1 a branch's decision,
// 0 a rule's at a vertex of two children somewhere, 1 a rule's at
// polytomies only.
void SoftValueSolver::join(State& s, int a, int c, int kind) {
    if (kind >= 0 && all_) {
        log_.push_back({a, s.members[a], s.members[c], kind == 1});
        s.joins = static_cast<int>(log_.size());
    }
    for (int j = 0; j < t_; ++j) {
        F f = forest(s, j);
        const int p = f.par[c];
        f.unlink(c);
        if (f.deg[p] == 1) f.suppress(p);
    }
    s.members[a] += s.members[c];
    s.joinMembers(a, c);
    // The move that shows the join keeps a smallest forest may leave a leaf
    // of this component alone.
    if (kind == 1) dropMarks(s, 0, a);
}

// The leaves in the component of v in forest j may end alone again.
void SoftValueSolver::dropMarks(State& s, int j, int v) {
    const int* par = parentsOf(s, j);
    int r = v;
    while (par[r] != kNone) r = par[r];
    for (int x = 0; x < n_; ++x) {
        if (!s.alive[x] || !s.prot[x]) continue;
        int q = x;
        while (par[q] != kNone) q = par[q];
        if (q == r) s.prot[x] = 0;
    }
}

// In forest j, everything hanging off the path from a up to top (a vertex
// above a) is cut off at each path vertex below top. The cuts are planned
// first: a cut may suppress a path vertex, never a vertex the plan names later.
void SoftValueSolver::cutPath(State& s, int j, int a, int top) {
    F f = forest(s, j);
    size_t m = 0;
    planAt_.clear();
    for (int child = a, u = f.par[a]; u != top; child = u, u = f.par[u]) {
        if (plan_.size() <= m) plan_.emplace_back();
        std::vector<int>& others = plan_[m++];
        others.clear();
        for (int x = f.fc[u]; x != kNone; x = f.ns[x])
            if (x != child) others.push_back(x);
        planAt_.push_back(u);
    }
    for (size_t i = 0; i < m; ++i)
        f.cutChildren(planAt_[i], plan_[i].data(), static_cast<int>(plan_[i].size()));
}

// Finishes leaves alone in some forest and joins leaves that are siblings in
// every forest, until nothing changes. False when a kept leaf had to be alone.
bool SoftValueSolver::reduce(State& s) {
    for (;;) {
        bool changed = false;
        if (!finishRoots(s, &changed, [&](int x) { finish(s, x); })) return false;
        if (joinSiblings(s)) changed = true;
        if (!changed) return true;
    }
}

// One pass over the vertices of forest 0: their leaf children with the same
// parent in every other forest join. Whether any did.
bool SoftValueSolver::joinSiblings(State& s) {
    const F f0 = forest(s, 0);
    bool joined = false;
    visited_.assign(V_, 0);
    for (int x = 0; x < n_; ++x) {
        if (!s.alive[x]) continue;
        const int p = f0.par[x];
        if (p == kNone || visited_[p]) continue;
        visited_[p] = 1;
        if (joinAt(s, p)) joined = true;
    }
    return joined;
}

// The leaf children of forest-0 vertex p with the same parent in every other
// forest join; whether any did. p may be gone afterwards.
bool SoftValueSolver::joinAt(State& s, int p) {
    const F f0 = forest(s, 0);
    bool joined = false;
    if (t_ == 2) {
        // A leaf child joins the first leaf child before it with the same
        // parent in forest 1.
        const F f1 = forest(s, 1);
        ++stampNow_;
        for (int y = f0.fc[p], next; y != kNone; y = next) {
            next = f0.ns[y];
            if (y >= n_) continue;
            const int q = f1.par[y];
            if (q == kNone) continue;
            if (stamp_[q] != stampNow_) {
                stamp_[q] = stampNow_;
                count_[q] = y;
                continue;
            }
            const int a = count_[q];
            const bool binary = f0.deg[p] == 2 || f1.deg[q] == 2;
            join(s, a, y, binary ? 0 : 1);
            joined = true;
            if (binary) break; // p or q may be gone
        }
        return joined;
    }
    group_.clear();
    for (int y = f0.fc[p]; y != kNone; y = f0.ns[y])
        if (y < n_) group_.push_back(y);
    if (group_.size() < 2) return false;
    auto parentIn = [&](int y, int j) { return s.par[static_cast<size_t>(j) * V_ + y]; };
    auto same = [&](int a, int b) {
        for (int j = 1; j < t_; ++j)
            if (parentIn(a, j) != parentIn(b, j)) return false;
        return true;
    };
    std::sort(group_.begin(), group_.end(), [&](int a, int b) {
        for (int j = 1; j < t_; ++j)
            if (parentIn(a, j) != parentIn(b, j)) return parentIn(a, j) < parentIn(b, j);
        return a < b;
    });
    for (size_t i = 0; i < group_.size();) {
        size_t e = i + 1;
        while (e < group_.size() && same(group_[i], group_[e])) ++e;
        for (size_t k = i + 1; k < e; ++k) {
            const int a = group_[i], c = group_[k];
            bool binary = false;
            for (int j = 0; j < t_ && !binary; ++j)
                binary = s.deg[static_cast<size_t>(j) * V_ + parentIn(a, j)] == 2;
            join(s, a, c, binary ? 0 : 1);
            joined = true;
        }
        i = e;
    }
    return joined;
}

// reduce() around the vertices in dirty_ only: what a few steps changed.
// False when a kept leaf had to be alone.
bool SoftValueSolver::reduceDirty(State& s) {
    std::vector<int>& work = *dirty_;
    auto leafCheck = [&](int y) {
        if (!s.alive[y]) return true;
        for (int j = 0; j < t_; ++j)
            if (s.par[static_cast<size_t>(j) * V_ + y] == kNone) {
                if (s.prot[y]) return false;
                finish(s, y);
                return true;
            }
        joinAt(s, s.par[y]);
        return true;
    };
    while (!work.empty()) {
        const int code = work.back();
        work.pop_back();
        const int j = code / V_, v = code % V_;
        if (v < n_) {
            if (!leafCheck(v)) return false;
            continue;
        }
        const F f = forest(s, j);
        if (f.deg[v] == 0) continue; // gone
        scratch_.clear();
        for (int y = f.fc[v]; y != kNone; y = f.ns[y])
            if (y < n_) scratch_.push_back(y);
        const std::vector<int> leaves = scratch_;
        for (int y : leaves)
            if (!leafCheck(y)) return false;
    }
    return true;
}

bool SoftValueSolver::settle(State& s) {
    for (;;) {
        if (!reduce(s)) return false;
        if (s.aliveCount == 0) return true;
        computeRoots(s);
        const int lone = classify(s, [&](int x) { finish(s, x); });
        if (lone < 0) return false;
        if (lone == 0) return true;
    }
}

// Whether the bounds allow at most k blocks: those of split cherries, then
// the greedy rounds of each pair of forests. Records a cherry split across
// components (splitX_, splitY_), kNone when none.
bool SoftValueSolver::withinBounds(State& s, int k) {
    const auto mateIn = [&](int i) {
        return [f = forest(s, i)](int x) {
            const int p = f.par[x];
            if (p == kNone || f.deg[p] != 2) return kNone;
            return f.fc[p] == x ? f.ns[x] : f.fc[p];
        };
    };
    if (!cherryBounds(s, k, mateIn)) return false;
    for (int j = 1; j < t_; ++j)
        if (greedyBound(s, 0, j, true) > k || greedyBound(s, j, 0, true) > k) return false;
    return true;
}

int SoftValueSolver::rootBound() {
    State s = stack_[0];
    log_.clear();
    const bool all = all_;
    all_ = false;
    int lb = 1;
    if (settle(s)) {
        if (s.aliveCount == 0) {
            lb = s.finished;
        } else {
            lb = s.finished + 1;
            while (!withinBounds(s, lb)) ++lb;
        }
    }
    all_ = all;
    return lb;
}

// Vertices strictly inside the path between a and c in forest j (one component).
int SoftValueSolver::pathLength(State& s, int j, int a, int c) {
    const int m = lca(s, j, a, c);
    const F f = forest(s, j);
    int len = 0;
    for (int u : {a, c})
        for (int v = f.par[u]; v != m; v = f.par[v]) ++len;
    return len;
}

bool SoftValueSolver::polytomyBranching(State& s, int b, int v, std::vector<Branch>& out) {
    const F fb = forest(s, b);
    group_.clear();
    for (int x = fb.fc[v]; x != kNone; x = fb.ns[x]) group_.push_back(x);
    const std::vector<int> A = group_;
    for (int i = 0; i < t_; ++i) {
        if (i == b) continue;
        const F f = forest(s, i);
        ++stampNow_;
        const int mark = stampNow_;
        bool shared = false;
        for (int a : A)
            for (int u = f.par[a]; u != kNone; u = f.par[u]) {
                if (stamp_[u] != mark) {
                    stamp_[u] = mark;
                    count_[u] = 0;
                }
                if (++count_[u] >= 2) shared = true;
            }
        auto below = [&](int u) { return u < n_ ? 1 : (stamp_[u] == mark ? count_[u] : 0); };
        if (!shared) {
            // Every leaf of A in a component of its own: one at most is not alone.
            int a = A[0];
            for (int x : A)
                if (s.prot[x]) a = x;
            bool othersFree = true;
            for (int x : A)
                if (x != a && s.prot[x]) othersFree = false;
            out.clear();
            if (!s.prot[a]) out.push_back({Branch::Finish, i, a, kNone, kNone});
            if (othersFree) out.push_back({Branch::FinishAllBut, b, a, kNone, v, a});
            return true;
        }
        for (int a0 : A) {
            int w = f.par[a0];
            while (w != kNone && below(w) < 2) w = f.par[w];
            if (w == kNone) continue;
            bool lowest = true;
            for (int x = f.fc[w]; x != kNone && lowest; x = f.ns[x]) lowest = below(x) <= 1;
            if (!lowest) continue;
            int deep[2] = {kNone, kNone}, shallow = kNone, nd = 0, nAw = 0;
            for (int x : A) {
                int u = f.par[x];
                while (u != kNone && below(u) < 2) u = f.par[u];
                if (u != w) continue;
                ++nAw;
                if (f.par[x] == w)
                    shallow = x;
                else if (nd < 2)
                    deep[nd++] = x;
                else
                    ++nd;
            }
            out.clear();
            if (nd >= 2) {
                const int a = deep[0], c = deep[1];
                if (!s.prot[a]) out.push_back({Branch::Finish, i, a, kNone, kNone});
                if (!s.prot[c]) out.push_back({Branch::Finish, i, c, kNone, kNone, a});
                out.push_back({Branch::CutPath, i, a, kNone, w, a, c});
                out.push_back({Branch::CutPath, i, c, kNone, w, a, c});
                return true;
            }
            if (nd == 1 && nAw == 2) {
                const int a = shallow, c = deep[0];
                if (!s.prot[a]) out.push_back({Branch::Finish, i, a, kNone, kNone});
                if (!s.prot[c]) out.push_back({Branch::Finish, i, c, kNone, kNone, a});
                out.push_back({Branch::CutPath, i, c, kNone, w, a, c});
                if (f.par[w] != kNone) out.push_back({Branch::CutAllBut, i, a, kNone, w, a, c});
                return true;
            }
        }
    }
    return false;
}

void SoftValueSolver::chooseBranching(State& s, std::vector<Branch>& out) {
    out.clear();
    if (splitX_ != kNone) {
        int a = splitX_, c = splitY_;
        if (s.prot[a] && !s.prot[c]) std::swap(a, c);
        if (!s.prot[a]) out.push_back({Branch::Finish, 0, a, kNone, kNone});
        if (!s.prot[c]) out.push_back({Branch::Finish, 0, c, kNone, kNone, a});
        return;
    }
    // Two forests, number only: a cherry of forest 0 with one vertex u of
    // two children between its leaves in forest 1 has the subtree hanging at
    // u cut, one way only (the exchange of greedyBound keeps the size; the
    // parts it leaves may be leaves alone, so the marks of the component go).
    if (!all_ && t_ == 2) {
        const F f0 = forest(s, 0);
        const F f1 = forest(s, 1);
        for (int x = 0; x < n_; ++x) {
            if (!s.alive[x]) continue;
            const int p = f0.par[x];
            if (p == kNone || f0.deg[p] != 2) continue;
            const int y = f0.fc[p] == x ? f0.ns[x] : f0.fc[p];
            if (y >= n_ || y < x) continue;
            const int px = f1.par[x], py = f1.par[y];
            if (px == kNone || py == kNone) continue;
            int down = kNone;
            if (f1.par[px] == py)
                down = x;
            else if (f1.par[py] == px)
                down = y;
            if (down == kNone || f1.deg[f1.par[down]] != 2) continue;
            out.push_back({Branch::OneB, 1, down, kNone, f1.par[down]});
            return;
        }
    }
    // Forest by forest: the cherry with the fewest path vertices over the
    // other forests, else a vertex whose children are all leaves. Forest 0
    // comes first and always has one of them with two trees, so forest 0 is
    // then never cut and the bounds that count one forest's components see
    // every cut.
    int fv = kNone, fb = 0, fd = 0;
    for (int i = 0; i < t_; ++i) {
        const F f = forest(s, i);
        // The weight of a cherry: the share of a search that doubles per cut
        // its branches leave, 1/2 for each leaf that may end alone and
        // 2^-cuts for the branch that keeps them together.
        double best = 1e9;
        int ba = kNone, bc = kNone;
        for (int x = 0; x < n_; ++x) {
            if (!s.alive[x]) continue;
            const int p = f.par[x];
            if (p == kNone || f.deg[p] != 2) continue;
            const int y = f.fc[p] == x ? f.ns[x] : f.fc[p];
            if (y >= n_ || y < x) continue;
            int cost = 0;
            for (int j = 0; j < t_; ++j)
                if (j != i) cost += pathLength(s, j, x, y);
            const double w =
                (s.prot[x] ? 0 : 0.5) + (s.prot[y] ? 0 : 0.5) + std::ldexp(1.0, -std::min(cost, 60));
            if (w < best) best = w, ba = x, bc = y;
        }
        if (ba != kNone) {
            int a = ba, c = bc;
            if (s.prot[a] && !s.prot[c]) std::swap(a, c);
            if (!s.prot[a]) out.push_back({Branch::Finish, i, a, kNone, kNone});
            if (!s.prot[c]) out.push_back({Branch::Finish, i, c, kNone, kNone, a});
            out.push_back({Branch::Together, i, a, c, kNone});
            return;
        }
        leafParents(s, f, candidates_);
        for (int v : candidates_) {
            if (polytomyBranching(s, i, v, out)) return;
            if (fv == kNone || f.deg[v] < fd) fv = v, fb = i, fd = f.deg[v];
        }
    }
    if (fv == kNone) internalStop("soft: no vertex to branch on");
    const F f = forest(s, fb);
    group_.clear();
    for (int x = f.fc[fv]; x != kNone; x = f.ns[x]) group_.push_back(x);
    out.clear();
    for (size_t x = 0; x < group_.size(); ++x)
        for (size_t y = x + 1; y < group_.size(); ++y)
            out.push_back({Branch::Group, fb, group_[x], group_[y], fv});
}

void SoftValueSolver::apply(State& s, const Branch& b) {
    switch (b.kind) {
    case Branch::Finish:
        finish(s, b.a);
        break;
    case Branch::Together:
        for (int j = 0; j < t_; ++j) {
            if (j == b.j) continue;
            const int w = lca(s, j, b.a, b.c);
            cutPath(s, j, b.a, w);
            cutPath(s, j, b.c, w);
        }
        join(s, b.a, b.c, -1);
        break;
    case Branch::CutPath:
        cutPath(s, b.j, b.a, b.w);
        break;
    case Branch::OneB: {
        F f = forest(s, b.j);
        group_.clear();
        for (int x = f.fc[b.w]; x != kNone; x = f.ns[x])
            if (x != b.a) group_.push_back(x);
        dropMarks(s, b.j, b.w);
        f.cutChildren(b.w, group_.data(), static_cast<int>(group_.size()));
        break;
    }
    case Branch::CutAllBut: {
        F f = forest(s, b.j);
        group_.clear();
        for (int x = f.fc[b.w]; x != kNone; x = f.ns[x])
            if (x != b.a) group_.push_back(x);
        f.cutChildren(b.w, group_.data(), static_cast<int>(group_.size()));
        break;
    }
    case Branch::FinishAllBut: {
        const F f = forest(s, b.j);
        group_.clear();
        for (int x = f.fc[b.w]; x != kNone; x = f.ns[x])
            if (x != b.a) group_.push_back(x);
        for (int x : group_) finish(s, x);
        break;
    }
    case Branch::Group: {
        F f = forest(s, b.j);
        const int pair[2] = {b.a, b.c};
        f.group(b.w, pair, 2);
        break;
    }
    }
    if (b.prot1 != kNone && s.alive[b.prot1]) s.prot[b.prot1] = 1;
    if (b.prot2 != kNone && s.alive[b.prot2]) s.prot[b.prot2] = 1;
}

void SoftValueSolver::leafReached(State& s) {
    Reached r;
    s.appendBlocks(r.blocks);
    if (!all_) {
        if (out_ != nullptr) *out_ = std::move(r.blocks);
        stop_ = true;
        return;
    }
    for (int i = 0; i < s.joins; ++i) {
        const JoinRec& rec = log_[i];
        Join& jn = r.joins.emplace_back();
        jn.polytomy = rec.polytomy;
        int m = rec.a;
        for (int k = 0; k < rec.lenA; ++k, m = s.nextMember[m]) jn.a.push_back(m);
        for (int k = 0; k < rec.lenC; ++k, m = s.nextMember[m]) jn.c.push_back(m);
    }
    if (visit_(r)) stop_ = true;
}

bool SoftValueSolver::search(int depth, int k) {
    if (stats_ != nullptr) ++stats_->nodes;
    if (nodeLimit_ > 0 && ++entered_ > nodeLimit_) {
        gaveUp_ = true;
        return true; // unwinds like a success; within() tells them apart
    }
    if (deadline_ != nullptr) deadline_->tick();
    while (stack_.size() <= static_cast<size_t>(depth) + 1) stack_.emplace_back();
    while (branches_.size() <= static_cast<size_t>(depth)) branches_.emplace_back();
    State& s = stack_[depth];
    log_.resize(s.joins);
    if (!settle(s)) return false;
    if (s.aliveCount == 0) {
        if (s.finished <= k) leafReached(s);
        return stop_;
    }
    if (s.finished + 1 > k || !withinBounds(s, k)) return false;
    // A node met before with as much budget left failed then (a search for
    // the number stops at its first success): it fails again.
    // Small searches go without: the table costs more than they do.
    if (!all_ && ++searched_ > kSeenAfter) {
        const std::pair<uint64_t, uint64_t> key = stateKey(s);
        if (seen_.empty()) seen_.assign(kSeenSlots, {});
        Seen& e = seen_[static_cast<size_t>(key.first & (kSeenSlots - 1))];
        if (e.a == key.first && e.b == key.second && e.budget >= k - s.finished) return false;
        e = {key.first, key.second, k - s.finished};
    }
    std::vector<Branch>& kids = branches_[depth];
    chooseBranching(s, kids);
    for (size_t i = 0; i < kids.size(); ++i) {
        State& kid = stack_[depth + 1];
        kid = stack_[depth];
        apply(kid, branches_[depth][i]);
        if (search(depth + 1, k)) return true;
    }
    return false;
}

namespace {

uint64_t mix(uint64_t x) {
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

} // namespace

// Two independent hashes of what the rest of a search depends on: every
// forest's shape over the live leaves (children unordered) and the marks.
// Needs fresh roots (root_), as settle leaves them.
std::pair<uint64_t, uint64_t> SoftValueSolver::stateKey(State& s) {
    uint64_t a = 0, b = 0;
    hashA_.resize(V_);
    hashB_.resize(V_);
    for (int j = 0; j < t_; ++j) {
        const F f = forest(s, j);
        const int* root = root_.data() + static_cast<size_t>(j) * V_;
        uint64_t fa = mix(static_cast<uint64_t>(j) + 17), fb = mix(static_cast<uint64_t>(j) + 71);
        ++stampNow_;
        for (int x = 0; x < n_; ++x) {
            if (!s.alive[x] || stamp_[root[x]] == stampNow_) continue;
            stamp_[root[x]] = stampNow_;
            // Post-order from the root: a vertex's hash sums its children's,
            // mixed, so the order of children does not count.
            scratch_.assign(1, root[x]);
            order_.clear();
            while (!scratch_.empty()) {
                const int v = scratch_.back();
                scratch_.pop_back();
                order_.push_back(v);
                for (int c = f.fc[v]; c != kNone; c = f.ns[c]) scratch_.push_back(c);
            }
            for (auto it = order_.rbegin(); it != order_.rend(); ++it) {
                const int v = *it;
                if (v < n_) {
                    hashA_[v] = mix(static_cast<uint64_t>(v) * 2 + (s.prot[v] ? 1 : 0));
                    hashB_[v] = mix(hashA_[v] ^ 0x5bd1e995ULL);
                    continue;
                }
                uint64_t ha = 0x243f6a8885a308d3ULL, hb = 0x13198a2e03707344ULL;
                for (int c = f.fc[v]; c != kNone; c = f.ns[c]) {
                    ha += mix(hashA_[c]);
                    hb += mix(hashB_[c] ^ 0xa4093822299f31d0ULL);
                }
                hashA_[v] = mix(ha);
                hashB_[v] = mix(hb + 1);
            }
            fa += mix(hashA_[root[x]]);
            fb += mix(hashB_[root[x]] + 3);
        }
        a = mix(a ^ fa);
        b = mix(b + fb);
    }
    return {a, b};
}

bool SoftValueSolver::within(int k, Blocks* out) {
    all_ = false;
    stop_ = false;
    out_ = out;
    stack_.resize(1);
    State root = stack_[0];
    const bool found = search(0, k) && !gaveUp_;
    stack_[0] = std::move(root);
    return found;
}

void SoftValueSolver::every(int k, const std::function<bool(const Reached&)>& visit) {
    all_ = true;
    stop_ = false;
    visit_ = visit;
    stack_.resize(1);
    State root = stack_[0];
    search(0, k);
    stack_[0] = std::move(root);
    all_ = false;
}

} // namespace value
