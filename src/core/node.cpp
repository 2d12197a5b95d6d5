// Vertex records come from a free list refilled in blocks: a search copies
// its pair once per branch and once more per pruning test, so records are made
// and dropped by the million. Each thread has its own list and blocks; the
// blocks live until the thread ends or releaseThreadNodes drops them.
#include "core/node.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#ifndef VORNIX_NO_POOL
namespace {
// Blocks grow from kFirstBlock records to kBlock: a small run then touches
// a few pages instead of half a megabyte.
constexpr int kFirstBlock = 256;
constexpr int kBlock = 4096;

struct Blocks {
    std::vector<nodeType*> list;
    void release() {
        for (nodeType* b : list) std::free(b);
        list.clear();
    }
    ~Blocks() { release(); }
};
// Touched only when a block is made or dropped, never per record.
thread_local Blocks blocks;
} // namespace

namespace nodepool {
bool refill() {
    const size_t made = blocks.list.size();
    const int size = made >= 4 ? kBlock : kFirstBlock << made;
    auto* block = static_cast<nodeType*>(std::malloc(sizeof(nodeType) * size));
    if (block == nullptr) return false;
    try {
        blocks.list.push_back(block);
    } catch (const std::bad_alloc&) {
        std::free(block);
        return false;
    }
    for (int i = 0; i < size; ++i) {
        block[i].next = freeList;
        freeList = &block[i];
    }
    return true;
}
} // namespace nodepool
using nodepool::freeList;
using nodepool::refill;

nodeType* newNode() {
    if (freeList == nullptr && !refill()) return nullptr;
    nodeType* p = freeList;
    freeList = p->next;
    std::memset(static_cast<void*>(p), 0, sizeof(nodeType));
    return p;
}

void releaseThreadNodes() {
    blocks.release();
    freeList = nullptr;
}

#else
// Without the pool every record is its own allocation, so AddressSanitizer
// sees its life; a header links the thread's live records so that an
// abandoned search can still be released in full.
namespace {
struct Header {
    Header* prev;
    Header* next;
};
static_assert(sizeof(Header) % alignof(std::max_align_t) == 0);

thread_local Header live{nullptr, nullptr};

nodeType* track(Header* h) {
    if (live.next == nullptr) live.next = live.prev = &live;
    h->prev = &live;
    h->next = live.next;
    live.next->prev = h;
    live.next = h;
    return reinterpret_cast<nodeType*>(h + 1);
}

Header* headerOf(nodeType* p) { return reinterpret_cast<Header*>(p) - 1; }

nodeType* allocate() {
    auto* h = static_cast<Header*>(std::malloc(sizeof(Header) + sizeof(nodeType)));
    return h == nullptr ? nullptr : track(h);
}
} // namespace

nodeType* newNode() {
    nodeType* p = allocate();
    if (p != nullptr) std::memset(static_cast<void*>(p), 0, sizeof(nodeType));
    return p;
}

nodeType* newNodeCopy(const nodeType* src) {
    nodeType* p = allocate();
    if (p != nullptr) *p = *src;
    return p;
}

void freeNode(nodeType* p) {
    Header* h = headerOf(p);
    h->prev->next = h->next;
    h->next->prev = h->prev;
    std::free(h);
}

void releaseThreadNodes() {
    if (live.next == nullptr) return;
    while (live.next != &live) {
        Header* h = live.next;
        live.next = h->next;
        std::free(h);
    }
    live.prev = &live;
}
#endif
