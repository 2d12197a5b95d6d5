// The copy walks both forests once, post-order, and scores every cherry of the
// first forest as it passes: the score of a cherry is how far apart its two
// leaves stand in the second forest, read from the depth labels that
// dist2root wrote and one constant-time LCA query. Special configurations
// (three and four leaves, and cherries of the second forest) get fixed scores
// that tell the search it may branch fewer ways.
#include "core/copy.h"

#include <cstdio>

#include "core/fatal.h"
#include "core/job.h"
#include "core/output.h"

namespace {

// The two forms differ only in their rules; Rules carries what they read.
struct Rules {
    Context& c;
    TipChoice* tip;
    Job job;
    bool chooseTip; // false: a plain copy
    int originalTree;
    bool multi;           // the multi-tree form
    int nextTree = 0;     // the multi-tree form: the search's next input tree
    bool deepest = false; // the two-tree form: the deepest cherry wins (deepestFirst)
    int depth = 0;        // of the vertex copyFirst is at, in forest 1
    int tipDepth = -1;    // of the tip chosen so far
};

// Which cherry a single-answer acyclic search branches on. At the first
// bound of its deepening (the rSPR distance) every test is tight, and the
// farthest-apart cherry serves best: its keep-both branch cuts the most and
// fails its test at once, where a close cherry leaves three branches whose
// failures each cost a full search to prove. Above that bound the deepest
// cherry of forest 1 (the first of equal depth) serves best: working
// bottom-up, the search finishes components early, so the cycles among them
// prune whole subtrees that the farthest-apart cherry leaves open until the
// end. The enumerating job keeps the farthest-apart cherry, so that it finds
// and prints its forests in the same order as before.
bool deepestFirst(const Rules& r) {
    return r.deepest && !r.multi && isAcyclicJob(r.job) && !enumeratesAll(r.job);
}

nodeType* copyOf(nodeType* p) {
    nodeType* n = newNodeCopy(p);
    if (n == nullptr) outOfMemory("Out of memory");
    p->temp = n;
    n->temp = p;
    return n;
}

[[noreturn]] void badChildren(bool flush) {
    if (flush) out::flush();
    internalStop("error in tree children");
}

// Distance in the source second forest between the mates of a cherry's leaves.
int tipDistance(Rules& r, nodeType* p) {
    nodeType* a = p->left->mate;
    nodeType* b = p->right->mate;
    if (a->root != b->root) return tipKindApart(r.c.leaves);
    nodeType* w = r.c.lca_f(r.originalTree, a->origin->id, b->origin->id)->temp;
    return a->dist + b->dist - 2 * w->dist;
}

void setTip(Rules& r, nodeType* t, int score) {
    r.tip->at = t;
    r.tip->kind = score;
}

void cherryRule(Rules& r, nodeType* p, nodeType* cp) {
    const int kind = r.tip->kind;
    if (r.multi) {
        int d = tipDistance(r, p);
        if (r.tip->at == nullptr)
            setTip(r, cp, d);
        else if (enumeratesAll(r.job) || r.nextTree != r.c.numTrees) {
            if (d > kind) setTip(r, cp, d);
        } else if (kind != kTipDistanceThree && (d == kTipDistanceThree || d > kind))
            setTip(r, cp, d);
        return;
    }
    if (p->up == nullptr) {
        setTip(r, cp, 2);
        return;
    }
    int d = tipDistance(r, p);
    if (deepestFirst(r)) {
        if (r.depth > r.tipDepth) {
            r.tipDepth = r.depth;
            setTip(r, cp, d);
        }
    } else if (r.tip->at == nullptr)
        setTip(r, cp, d);
    else if (!singleAgreementForest(r.job)) {
        if (d > kind) setTip(r, cp, d);
    } else if (kind != kTipDistanceThree && (d == kTipDistanceThree || d > kind))
        setTip(r, cp, d);
}

int tipType2(Context& c, nodeType* t, Job job) {
    nodeType* a = t->left->mate;
    nodeType* b = t->right->mate;
    nodeType* pa = a->up;
    nodeType* pb = b->up;
    if (pa == nullptr || pb == nullptr) return 0;
    nodeType* s;
    nodeType* nextToS; // the leaf of t whose mate stands next to s in the first forest
    if (pa->up == pb && isLeaf(s = otherChild(pa, a))) {
        nextToS = t->left;
    } else if (pb->up == pa && isLeaf(s = otherChild(pb, b))) {
        nextToS = t->right;
    } else {
        return 0;
    }
    if (!isAcyclicJob(job)) return 1;
    nodeType* sm = s->mate;
    if (sm != nullptr && sm->up != nullptr && otherChild(sm->up, sm)->id == c.leaves) return 0;
    return nextToS->id != c.leaves ? 1 : 0;
}

int tipType3(Context& c, nodeType* t, int originalTree) {
    nodeType* s = isLeaf(t->left) ? t->left : t->right;
    nodeType* ch = isLeaf(t->left) ? t->right : t->left;
    nodeType* a = ch->left->mate;
    nodeType* b = ch->right->mate;
    nodeType* s2 = s->mate;
    if (a->root != b->root || a->root != s2->root) return tipKindThreeApart(c.leaves);
    nodeType* far = a->dist >= b->dist ? a : b;
    nodeType* near = far == a ? b : a;
    auto W = [&](nodeType* x, nodeType* y) {
        return c.lca_f(originalTree, x->origin->id, y->origin->id)->temp;
    };
    auto D = [&](nodeType* x, nodeType* y) { return x->dist + y->dist - 2 * W(x, y)->dist; };
    if (W(far, s2)->up == W(far, near) && D(far, near) == 4 && D(near, s2) == 3 && D(far, s2) == 3)
        return tipKindThreeLeaf(c.leaves);
    return 0;
}

int tipType4(Context& c, nodeType* t) {
    nodeType* u1 = t->left->left->mate;
    nodeType* u2 = t->left->right->mate;
    nodeType* w1 = t->right->left->mate;
    nodeType* w2 = t->right->right->mate;
    auto sib = [](nodeType* x, nodeType* y) { return x->up != nullptr && x->up == y->up; };
    nodeType* p1;
    nodeType* p2;
    if (sib(u1, w1) && sib(u2, w2)) {
        p1 = u1->up;
        p2 = u2->up;
    } else if (sib(u1, w2) && sib(w1, u2)) {
        p1 = u1->up;
        p2 = u2->up;
    } else {
        return 0;
    }
    // The two pairs must hang from one vertex. Two pairs that are whole
    // components are no special case: cutting one leaf there isolates its
    // sibling for free, so cutting both tip leaves can overpay.
    if (p1->up != nullptr && p1->up == p2->up) return tipKindFourLeaf(c.leaves);
    return 0;
}

nodeType* copyFirst(Rules& r, nodeType* p) {
    const bool choose = r.chooseTip;
    if (p->left == nullptr && p->right == nullptr) {
        if (choose) p->max = 1;
        return copyOf(p);
    }
    if (p->left == nullptr || p->right == nullptr) badChildren(true);
    ++r.depth;
    nodeType* l = copyFirst(r, p->left);
    nodeType* rt = copyFirst(r, p->right);
    --r.depth;
    if (!choose) {
        nodeType* cp = copyOf(p);
        cp->left = l;
        cp->right = rt;
        l->up = cp;
        rt->up = cp;
        return cp;
    }
    int n = p->left->max + p->right->max;
    p->max = n;
    nodeType* cp = copyOf(p);
    cp->left = l;
    cp->right = rt;
    l->up = cp;
    rt->up = cp;
    if (n == 2) {
        cherryRule(r, p, cp);
    } else if (!r.multi && r.c.switches.leafGroupTips && singleAgreementForest(r.job) &&
               r.tip->kind != kTipDistanceThree) {
        if (n == 3) {
            int t = tipType3(r.c, p, r.originalTree);
            if (t > r.tip->kind) setTip(r, isLeaf(p->right) ? cp->left : cp->right, t);
        } else if (p->left->max == 2 && p->right->max == 2) {
            int t = tipType4(r.c, p);
            if (t > r.tip->kind) setTip(r, cp->left, t);
        }
    }
    return cp;
}

bool secondRuleApplies(Rules& r, nodeType* p) {
    Context& c = r.c;
    if (isDistanceThreeTip(r.tip->kind) || p->max != 2) return false;
    if (r.multi) {
        if (r.nextTree != c.numTrees) return false;
        if (!singleAnswerJob(r.job)) return false;
        return tipType2(c, p, r.job) == 1;
    }
    if (enumeratesAll(r.job)) return false;
    if (isAcyclicJob(r.job) && !c.switches.acyclicSecondForestTip) return false;
    return tipType2(c, p, r.job) == 1;
}

nodeType* copySecond(Rules& r, nodeType* p) {
    const bool choose = r.chooseTip;
    if (p->left == nullptr && p->right == nullptr) {
        if (choose) p->max = 1;
        nodeType* cp = copyOf(p);
        cp->mate = p->mate->temp;
        cp->mate->mate = cp;
        return cp;
    }
    if (p->left == nullptr || p->right == nullptr) badChildren(false);
    nodeType* l = copySecond(r, p->left);
    nodeType* rt = copySecond(r, p->right);
    if (choose) p->max = p->left->max + p->right->max;
    nodeType* cp = copyOf(p);
    cp->left = l;
    cp->right = rt;
    l->up = cp;
    rt->up = cp;
    cp->min = 0;
    if (choose && secondRuleApplies(r, p)) setTip(r, cp, kTipSecondForest);
    return cp;
}

// Copies every component of a forest; the first copy heads the new list and
// each later one goes right after it, so the list reads r0, rk, ..., r1.
template <class CopyFn>
nodeType* copyForest(nodeType* root, CopyFn copyFn) {
    nodeType* first = nullptr;
    nodeType* cur = root;
    do {
        nodeType* cp = copyFn(cur);
        cp->up = nullptr;
        if (first == nullptr) {
            first = cp;
            cp->next = cp->prev = cp;
        } else {
            cp->next = first->next;
            cp->prev = first;
            first->next->prev = cp;
            first->next = cp;
        }
        cur = cur->next;
    } while (cur != nullptr && cur != root);
    return first;
}

headPairType copyPair(Rules& r, nodeType* root1, nodeType* root2) {
    r.c.deadline.tick(); // every search node copies: where a time limit is noticed
    headPairType hp;
    if (r.chooseTip) {
        *r.tip = TipChoice{};
        dist2roots(root2);
    }
    hp.head[0] = root1 != nullptr ? copyForest(root1, [&](nodeType* p) { return copyFirst(r, p); }) : nullptr;
    hp.head[1] =
        root2 != nullptr ? copyForest(root2, [&](nodeType* p) { return copySecond(r, p); }) : nullptr;
    return hp;
}

} // namespace

headPairType copyForestPair(Context& c, nodeType* root1, nodeType* root2, TipChoice& tip, Job job,
                            int originalTree, bool deepest) {
    Rules r{c, &tip, job, true, originalTree, false};
    r.deepest = deepest;
    return copyPair(r, root1, root2);
}

headPairType copyForestPairM(Context& c, nodeType* root1, nodeType* root2, TipChoice& tip, Job search,
                             int nextTree) {
    Rules r{c, &tip, search, true, 0, true};
    r.nextTree = nextTree;
    return copyPair(r, root1, root2);
}

headPairType copyForestPairPlain(Context& c, nodeType* root1, nodeType* root2) {
    TipChoice none;
    Rules r{c, &none, kHN, false, 0, false};
    return copyPair(r, root1, root2);
}

void dist2root(nodeType* root, int dist, int id) {
    nodeType* v = root;
    while (v != nullptr) {
        v->dist = dist;
        v->root = id;
        v->origin->temp = v;
        if (v->left != nullptr) dist2root(v->left, dist + 1, id);
        v = v->right;
        ++dist;
    }
}

void dist2roots(nodeType* root1) {
    nodeType* r = root1;
    do {
        dist2root(r, 0, r->id);
        r = r->next;
    } while (r != nullptr && r != root1);
}
