#include "core/lca.h"

#include <cstddef>
#include <new>

namespace {

// Largest h with 2^h <= n (0 when n <= 1).
int floorLog2(int n) {
    int h = 0;
    while (n > 1) {
        n /= 2;
        ++h;
    }
    return h;
}

// One pending vertex of the tour: `stage` counts how many of its entries have
// been written so far.
struct TourFrame {
    nodeType* p;
    int level;
    int stage;
};

} // namespace

// Iterative so that a caterpillar's depth costs heap, not call stack. The
// entries come out exactly as the recursive tour writes them: p, the left
// subtree, p, the right subtree, p.
void eulerTour(nodeType* p, etNodeType* euler, int* ip, int level, int* first) {
    if (p == nullptr) return;
    std::vector<TourFrame> stack;
    stack.push_back({p, level, 0});
    while (!stack.empty()) {
        TourFrame& f = stack.back();
        nodeType* v = f.p;
        int lv = f.level;
        euler[*ip] = {lv, v};
        switch (f.stage++) {
        case 0:
            first[v->id - 1] = *ip;
            ++*ip;
            if (isLeaf(v))
                stack.pop_back();
            else
                stack.push_back({v->left, lv + 1, 0}); // f is invalid from here
            break;
        case 1:
            ++*ip;
            stack.push_back({v->right, lv + 1, 0});
            break;
        default:
            ++*ip;
            stack.pop_back();
            break;
        }
    }
}

void computeM(LcaTree& t) {
    const size_t n = static_cast<size_t>(t.total2);
    for (size_t i = 0; i < n; ++i) t.M[i] = static_cast<int>(i);
    for (int h = 1; h <= t.log_total; ++h) {
        const size_t half = size_t{1} << (h - 1);
        const size_t width = size_t{1} << h;
        const int* prev = &t.M[(h - 1) * n];
        int* row = &t.M[h * n];
        for (size_t i = 0; i + width <= n; ++i) {
            int a = prev[i];
            int b = prev[i + half];
            row[i] = t.etour[a].level <= t.etour[b].level ? a : b; // ties go left
        }
    }
}

int rangeMinSearch(const LcaTree& t, int i, int j) {
    int len = j - i + 1;
    int r = floorLog2(len);
    const size_t n = static_cast<size_t>(t.total2);
    int a = t.M[r * n + i];
    int b = t.M[r * n + j - (1 << r) + 1];
    return t.etour[a].level > t.etour[b].level ? b : a;
}

bool LcaOracle::build(const std::vector<nodeType*>& roots, int total) {
    release();
    try {
        std::vector<LcaTree> trees(roots.size());
        for (size_t k = 0; k < roots.size(); ++k) {
            LcaTree& t = trees[k];
            t.total2 = 2 * total - 1;
            t.log_total = floorLog2(t.total2);
            t.etour.resize(t.total2);
            t.firstAppear.assign(total, -1);
            t.lastAppear.assign(total, -1);
            t.M.resize(static_cast<size_t>(t.log_total + 1) * t.total2);
        }
        for (size_t k = 0; k < roots.size(); ++k) {
            int counter = 0;
            LcaTree& t = trees[k];
            eulerTour(roots[k], t.etour.data(), &counter, 0, t.firstAppear.data());
            for (int i = 0; i < t.total2; ++i) t.lastAppear[t.etour[i].nodeP->id - 1] = i;
            computeM(t);
        }
        trees_.swap(trees);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void LcaOracle::release() { std::vector<LcaTree>().swap(trees_); }
