// Vertex records come from a free list refilled in blocks: a search copies
// its pair once per branch and once more per pruning test, so records are made
// and dropped by the million. Blocks live until the process ends.
#include "core/node.h"

#include <cstdlib>
#include <cstring>

#ifndef VORNIX_NO_POOL
namespace {
constexpr int kBlock = 4096;
} // namespace
namespace nodepool {
bool refill() {
    auto* block = static_cast<nodeType*>(std::malloc(sizeof(nodeType) * kBlock));
    if (block == nullptr) return false;
    for (int i = 0; i < kBlock; ++i) {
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

#else
nodeType* newNode() { return static_cast<nodeType*>(std::calloc(1, sizeof(nodeType))); }

nodeType* newNodeCopy(const nodeType* src) {
    auto* p = static_cast<nodeType*>(std::malloc(sizeof(nodeType)));
    if (p != nullptr) *p = *src;
    return p;
}

void freeNode(nodeType* p) { std::free(p); }
#endif
