#include "bounds/upperbound.h"

#include <algorithm>

namespace {

constexpr long long kJoinsPerCheck = 64;
constexpr int kLeadingTrees = 3;
constexpr int kAnyAdded = 1 << 30;
// Vertex visits the joins of any two groups may cost per run (a second or so).
constexpr long long kWorkBudget = 150'000'000;

// One input tree by vertex id (1..total; 0 is "none").
struct PlainTree {
    std::vector<int> left, right;
    std::vector<int> post; // ids, children before parents
    int root = 0;
};

PlainTree plainTree(const Context& c, int k) {
    PlainTree t;
    t.left.assign(c.total + 1, 0);
    t.right.assign(c.total + 1, 0);
    for (const nodeType* v : c.direct[k]) {
        if (v->left != nullptr) t.left[v->id] = v->left->id;
        if (v->right != nullptr) t.right[v->id] = v->right->id;
    }
    t.root = c.hqq[k]->id;
    std::vector<int> stack{t.root};
    while (!stack.empty()) {
        const int v = stack.back();
        stack.pop_back();
        t.post.push_back(v);
        if (t.left[v] != 0) {
            stack.push_back(t.left[v]);
            stack.push_back(t.right[v]);
        }
    }
    std::reverse(t.post.begin(), t.post.end());
    return t;
}

class Greedy {
public:
    Greedy(const Context& c, bool acyclic) : c_(c), acyclic_(acyclic) {
        for (int k = 0; k < c.numTrees; ++k) trees_.push_back(plainTree(c, k));
        const int n = c.leaves;
        groups_.resize(n + 1);
        owner_.assign(c.numTrees, std::vector<int>(c.total + 1, -1));
        top_.assign(c.numTrees, std::vector<int>(n + 1, 0));
        span_.assign(c.numTrees, std::vector<int>(n + 1, 1));
        groupOf_.resize(n + 1);
        for (int x = 1; x <= n; ++x) {
            groups_[x] = {x};
            groupOf_[x] = x;
            for (int k = 0; k < c.numTrees; ++k) {
                owner_[k][x] = x;
                top_[k][x] = x;
            }
        }
        inGroup_.assign(c.total + 1, 0);
        count_.assign(c.total + 1, 0);
        least_.assign(c.total + 1, 0);
    }

    // Joins bottom-up in tree `base`, then any two groups.
    LeafGroups run(const Deadline& deadline, int base) {
        const PlainTree& t0 = trees_[base];
        long long tried = 0;
        bool stopped = false;
        // Passes that allow ever longer new paths in the other trees: a join
        // that occupies few new vertices blocks few later ones.
        for (int added : {2, 4, kAnyAdded}) {
            std::vector<int> rep(c_.total + 1, 0);
            for (int v : t0.post) {
                if (t0.left[v] == 0) {
                    rep[v] = groupOf_[v];
                    continue;
                }
                const int a = rep[t0.left[v]], b = rep[t0.right[v]];
                rep[v] = groups_[a].size() >= groups_[b].size() ? a : b;
                if (a == b) continue;
                // The clock is read every so many joins, so a small input
                // always gets its whole forest.
                if (stopped || (++tried % kJoinsPerCheck == 0 && deadline.expired())) {
                    stopped = true;
                    continue;
                }
                if (tryJoin(a, b, base, added)) rep[v] = a;
            }
        }
        // Then any two groups, as long as joins succeed and the work stays
        // within a budget that keeps this a moment beside the search.
        long long budget = kWorkBudget / (static_cast<long long>(c_.numTrees) * c_.total);
        for (bool joined = true; joined && !stopped;) {
            joined = false;
            for (int g = 1; g <= c_.leaves && !stopped; ++g)
                for (int h = g + 1; h <= c_.leaves && !groups_[g].empty(); ++h) {
                    if (groups_[h].empty()) continue;
                    if (--budget < 0 || (++tried % kJoinsPerCheck == 0 && deadline.expired())) {
                        stopped = true;
                        break;
                    }
                    if (tryJoin(g, h, base, kAnyAdded)) joined = true;
                }
        }
        LeafGroups out;
        for (int g = 1; g <= c_.leaves; ++g)
            if (!groups_[g].empty()) out.push_back(groups_[g]);
        return out;
    }

private:
    // Counts and least leaf of the marked group below each vertex of tree k;
    // returns the group's top (lowest vertex holding all of it).
    int countBelow(int k, int size) {
        const PlainTree& t = trees_[k];
        int top = 0;
        for (int v : t.post) {
            if (t.left[v] == 0) {
                count_[v] = inGroup_[v];
                least_[v] = inGroup_[v] != 0 ? v : 0;
            } else {
                const int l = t.left[v], r = t.right[v];
                count_[v] = count_[l] + count_[r];
                least_[v] = least_[l] == 0 ? least_[r]
                                           : (least_[r] == 0 ? least_[l] : std::min(least_[l], least_[r]));
            }
            if (top == 0 && count_[v] == size) top = v;
        }
        return top;
    }

    // The group's subtree in tree k written with children ordered by their
    // least leaf: -1 opens a vertex, -2 closes it, leaves by id.
    void shape(const PlainTree& t, int v, std::vector<int>& out) const {
        for (;;) {
            if (t.left[v] == 0) {
                out.push_back(v);
                return;
            }
            const int l = t.left[v], r = t.right[v];
            if (count_[l] == 0) {
                v = r;
            } else if (count_[r] == 0) {
                v = l;
            } else {
                out.push_back(-1);
                const bool leftFirst = least_[l] < least_[r];
                shape(t, leftFirst ? l : r, out);
                shape(t, leftFirst ? r : l, out);
                out.push_back(-2);
                return;
            }
        }
    }

    // Joins b into a when the forest stays an (acyclic) agreement forest and
    // the joined group's subtree in no tree but base holds more than
    // maxAdded vertices beyond those of a and b.
    bool tryJoin(int a, int b, int base, int maxAdded) {
        const int size = static_cast<int>(groups_[a].size() + groups_[b].size());
        for (int x : groups_[a]) inGroup_[x] = 1;
        for (int x : groups_[b]) inGroup_[x] = 1;
        std::vector<int> tops(c_.numTrees), spans(c_.numTrees);
        std::vector<int> first, other;
        bool ok = true;
        for (int k = 0; k < c_.numTrees && ok; ++k) {
            const int top = countBelow(k, size);
            tops[k] = top;
            int span = 0;
            for (int v : trees_[k].post) {
                if (count_[v] == 0 || (count_[v] == size && v != top)) continue;
                ++span;
                const int o = owner_[k][v];
                if (o != -1 && o != a && o != b) {
                    ok = false;
                    break;
                }
            }
            spans[k] = span;
            if (!ok || (k != base && span - span_[k][a] - span_[k][b] > maxAdded)) {
                ok = false;
                break;
            }
            std::vector<int>& s = k == 0 ? first : other;
            s.clear();
            shape(trees_[k], top, s);
            if (k > 0 && s != first) ok = false;
        }
        if (ok && acyclic_) ok = acyclicWith(a, b, tops);
        if (ok) {
            for (int k = 0; k < c_.numTrees; ++k) {
                countBelow(k, size);
                for (int v : trees_[k].post)
                    if (count_[v] > 0 && (count_[v] < size || v == tops[k])) owner_[k][v] = a;
                top_[k][a] = tops[k];
                span_[k][a] = spans[k];
            }
            for (int x : groups_[b]) groupOf_[x] = a;
            groups_[a].insert(groups_[a].end(), groups_[b].begin(), groups_[b].end());
            groups_[b].clear();
        }
        for (int x : groups_[a]) inGroup_[x] = 0;
        for (int x : groups_[b]) inGroup_[x] = 0;
        return ok;
    }

    // Whether the forest with b joined into a (tops given) has no cycle: in
    // every tree each group's top points to the groups whose tops lie below
    // it with no other top between.
    bool acyclicWith(int a, int b, const std::vector<int>& tops) const {
        const int n = c_.leaves;
        std::vector<std::vector<int>> edges(n + 1);
        std::vector<int> indegree(n + 1, 0);
        std::vector<int> groupAt(c_.total + 1, 0);
        for (int k = 0; k < c_.numTrees; ++k) {
            std::fill(groupAt.begin(), groupAt.end(), 0);
            for (int g = 1; g <= n; ++g)
                if (!groups_[g].empty() && g != b) groupAt[g == a ? tops[k] : top_[k][g]] = g;
            const PlainTree& t = trees_[k];
            std::vector<std::pair<int, int>> stack{{t.root, 0}}; // vertex, nearest group above
            while (!stack.empty()) {
                auto [v, above] = stack.back();
                stack.pop_back();
                if (groupAt[v] != 0) {
                    if (above != 0) {
                        edges[above].push_back(groupAt[v]);
                        ++indegree[groupAt[v]];
                    }
                    above = groupAt[v];
                }
                if (t.left[v] != 0) {
                    stack.push_back({t.left[v], above});
                    stack.push_back({t.right[v], above});
                }
            }
        }
        std::vector<int> ready;
        int live = 0;
        for (int g = 1; g <= n; ++g)
            if (!groups_[g].empty() && g != b) {
                ++live;
                if (indegree[g] == 0) ready.push_back(g);
            }
        int done = 0;
        while (!ready.empty()) {
            const int g = ready.back();
            ready.pop_back();
            ++done;
            for (int h : edges[g])
                if (--indegree[h] == 0) ready.push_back(h);
        }
        return done == live;
    }

    const Context& c_;
    bool acyclic_;
    std::vector<PlainTree> trees_;
    std::vector<std::vector<int>> groups_; // by group id (its first leaf); empty once joined away
    std::vector<std::vector<int>> owner_;  // owner_[k][v]: group whose subtree in tree k holds v, or -1
    std::vector<std::vector<int>> top_;    // top_[k][g]: top of group g in tree k
    std::vector<std::vector<int>> span_;   // span_[k][g]: vertices of group g's subtree in tree k
    std::vector<int> groupOf_;             // group of each leaf
    std::vector<char> inGroup_;            // scratch: leaves of the group being tried
    std::vector<int> count_, least_;       // scratch of countBelow
};

} // namespace

LeafGroups greedyForest(const Context& c, bool acyclic, const Deadline& deadline) {
    // Each of the first few trees leads a run in turn: the order of the joins
    // decides much, and no one tree leads well on every input. An acyclic
    // forest is an agreement forest too, and its runs refuse other joins, so
    // they sometimes end smaller.
    LeafGroups best;
    bool first = true;
    for (bool acyclicRun : {true, false}) {
        if (acyclic && !acyclicRun) break;
        for (int base = 0; base < std::min(c.numTrees, kLeadingTrees); ++base) {
            Greedy g(c, acyclicRun);
            LeafGroups forest = g.run(deadline, base);
            if (first || forest.size() < best.size()) best = std::move(forest);
            first = false;
            if (deadline.expired()) return best;
        }
    }
    return best;
}
