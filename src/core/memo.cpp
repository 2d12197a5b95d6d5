// Red-black memo store. Insertion is bottom-up; the rebalancing loop climbs
// only along the path that insert() has just descended, which is why the up
// pointers are written there and nowhere else.
#include "core/memo.h"

#include <new>

int less(keyType k1, keyType k2) {
    const int* a = k1.array;
    const int* b = k2.array;
    for (int i = 0;; ++i) {
        if (a[i] != b[i]) return a[i] < b[i] ? 1 : 0;
        if (a[i] == -1) return 0;
    }
}

int equal(keyType k1, keyType k2) {
    const int* a = k1.array;
    const int* b = k2.array;
    for (int i = 0;; ++i) {
        if (a[i] != b[i]) return 0;
        if (a[i] == -1) return 1;
    }
}

keyType key(const dataType* dp) { return dp->key; }

void setKey(dataType* dp, keyType a_key) {
    int* to = dp->key.array;
    const int* from = a_key.array;
    int i = 0;
    for (; from[i] >= 0; ++i) to[i] = from[i];
    to[i] = -1;
}

MemoStore::~MemoStore() {
    if (alive()) clear();
}

int MemoStore::init(int length) {
    if (alive()) clear();
    rbNode* s = new (std::nothrow) rbNode;
    if (s == nullptr) return 0;
    int* buffer = new (std::nothrow) int[length > 0 ? length : 1];
    if (buffer == nullptr) {
        delete s;
        return 0;
    }
    buffer[0] = -1;
    s->up = nullptr;
    s->color = 'b';
    s->data.key.array = buffer;
    s->left = s;
    s->right = s;
    sentry_ = s;
    head_ = s;
    return 1;
}

int MemoStore::search(keyType a_key) {
    // With a_key in the sentinel every descent ends at an equal key.
    setKey(&sentry_->data, a_key);
    rbNode* p = head_;
    while (!equal(p->data.key, a_key)) p = less(a_key, p->data.key) ? p->left : p->right;
    return p != sentry_ ? 1 : 0;
}

void MemoStore::rotateL(rbNode** pp) {
    rbNode* p = *pp;
    rbNode* q = p->right;
    p->right = q->left;
    q->left = p;
    *pp = q;
}

void MemoStore::rotateR(rbNode** pp) {
    rbNode* p = *pp;
    rbNode* q = p->left;
    p->left = q->right;
    q->right = p;
    *pp = q;
}

int MemoStore::insert(dataType* dp) {
    rbNode* parent = nullptr;
    rbNode** slot = &head_;
    for (rbNode* p = head_; p != sentry_; p = *slot) {
        p->up = parent;
        parent = p;
        slot = less(dp->key, p->data.key) ? &p->left : &p->right;
    }
    rbNode* x = new (std::nothrow) rbNode;
    if (x == nullptr) return 0;
    x->up = parent;
    x->data.key.array = dp->key.array;
    x->left = sentry_;
    x->right = sentry_;
    *slot = x;
    if (parent == nullptr) {
        x->color = 'b';
        return 1;
    }
    x->color = 'r';

    // Every up read below belongs to a node of the descent path.
    while (x->up != nullptr && x->up->color == 'r') {
        rbNode* f = x->up;
        rbNode* g = f->up; // exists: a red node is never the root
        rbNode** gSlot = g->up == nullptr ? &head_ : (g->up->left == g ? &g->up->left : &g->up->right);
        if (f == g->left) {
            rbNode* uncle = g->right;
            if (uncle->color == 'r') {
                f->color = 'b';
                uncle->color = 'b';
                g->color = 'r';
                x = g;
                continue;
            }
            if (x == f->right) {
                rotateL(&g->left);
                f = g->left;
            }
            f->color = 'b';
            g->color = 'r';
            rotateR(gSlot);
        } else {
            rbNode* uncle = g->left;
            if (uncle->color == 'r') {
                f->color = 'b';
                uncle->color = 'b';
                g->color = 'r';
                x = g;
                continue;
            }
            if (x == f->left) {
                rotateR(&g->right);
                f = g->right;
            }
            f->color = 'b';
            g->color = 'r';
            rotateL(gSlot);
        }
        break; // the subtree root is black now
    }
    head_->color = 'b';
    return 1;
}

void MemoStore::clear2(rbNode* p) {
    if (p == sentry_) return;
    clear2(p->left);
    clear2(p->right);
    delete[] p->data.key.array;
    delete p;
}

void MemoStore::clear() {
    clear2(head_);
    delete[] sentry_->data.key.array;
    delete sentry_;
    head_ = nullptr;
    sentry_ = nullptr;
}
