// The memo store: a set of integer keys in a red-black tree, ordered
// lexicographically, so that an enumerating search records each solution once.
//
// A key is a list of non-negative ints closed by -1. The store takes over the
// key array of every inserted datum (allocated with new int[]) and releases it
// in clear(). Empty children point at one black sentinel; search() copies its
// key into the sentinel's buffer first so that every descent ends at an equal
// key. Parent pointers are refreshed on the descent of insert() rather than
// maintained by rotations, which keeps each rotation to three pointer writes.
#pragma once

struct keyType {
    int* array = nullptr; // non-negative ints closed by -1
};

struct dataType {
    keyType key;
};

// Key operations: the tree code never looks inside a key but through these.
int less(keyType k1, keyType k2);  // 1 when k1 comes first
int equal(keyType k1, keyType k2); // 1 when same ints and same length
keyType key(const dataType* dp);
void setKey(dataType* dp, keyType a_key); // copies up to the first negative int, closes with -1

class MemoStore {
public:
    struct rbNode {
        rbNode* up;
        char color; // 'r' or 'b'
        dataType data;
        rbNode* left;
        rbNode* right;
    };

    MemoStore() = default;
    MemoStore(const MemoStore&) = delete;
    MemoStore& operator=(const MemoStore&) = delete;
    ~MemoStore();

    int init(int length); // 1, or 0 when memory is exhausted
    int search(keyType a_key);
    int insert(dataType* dp); // 1, or 0 when memory is exhausted
    void clear();
    bool alive() const { return sentry_ != nullptr; }

    // For tests: the root node and the sentinel.
    const rbNode* root() const { return head_; }
    const rbNode* sentinel() const { return sentry_; }

private:
    void clear2(rbNode* p);
    void rotateL(rbNode** pp);
    void rotateR(rbNode** pp);
    rbNode* head_ = nullptr;
    rbNode* sentry_ = nullptr;
};
