/*
 * Each stack is a singly linked list of malloc'd cells, and the live stacks form a second list
 * headed by a per-thread registry. Pushing and popping work at the top cell and take constant time
 * once the handle is found; finding it walks the registry. Since the registry is thread_local, a
 * stack is known only to the thread that made it.
 */
#include "input/stackstructure2.h"

#include <cstdlib>

namespace {

void freeCells(stNodeType* st) {
    sNodeType* c = st->stp;
    while (c != nullptr) {
        // The link is read before its cell is freed; a null datum is fine, since free ignores it.
        sNodeType* below = c->next;
        std::free(c->dp);
        std::free(c);
        c = below;
    }
    st->stp = nullptr;
}

// The list of live stacks. A stack that its owner never deleted (a run that
// ends on an exception unwinding past it) is released with the registry.
struct Registry {
    stNodeType* head = nullptr;

    // Compares addresses and never reads through s.
    stNodeType* find(Stack s) const {
        for (stNodeType* p = head; p != nullptr; p = p->next)
            if (p == s) return p;
        return nullptr;
    }

    ~Registry() {
        while (head != nullptr) {
            stNodeType* st = head;
            head = st->next;
            freeCells(st);
            std::free(st);
        }
    }
};

// Per thread: batch runs read trees on several threads at once.
thread_local Registry registry;

} // namespace

Stack initStack() {
    auto* st = static_cast<stNodeType*>(std::malloc(sizeof(stNodeType)));
    if (st == nullptr) return nullptr;
    st->stp = nullptr;
    st->next = registry.head;
    registry.head = st;
    return st;
}

int sPush(Stack s, void* dp) {
    stNodeType* st = registry.find(s);
    if (st == nullptr) return 0;
    auto* c = static_cast<sNodeType*>(std::malloc(sizeof(sNodeType)));
    if (c == nullptr) return 0;
    c->dp = dp;
    c->next = st->stp;
    st->stp = c;
    return 1;
}

int isStackEmpty(Stack s) {
    stNodeType* st = registry.find(s);
    return (st != nullptr && st->stp == nullptr) ? 1 : 0;
}

void* sPop(Stack s) {
    stNodeType* st = registry.find(s);
    if (st == nullptr || st->stp == nullptr) return nullptr;
    sNodeType* c = st->stp;
    void* dp = c->dp;
    st->stp = c->next;
    // Only the cell goes: the datum passes to the caller, and deleteStack no longer reaches it.
    std::free(c);
    return dp;
}

void* sPeek(Stack s) {
    stNodeType* st = registry.find(s);
    if (st == nullptr || st->stp == nullptr) return nullptr;
    return st->stp->dp;
}

void deleteStack(Stack s) {
    // link holds the address of the pointer leading to the current stack, so unlinking the first
    // one needs no special case.
    stNodeType** link = &registry.head;
    while (*link != nullptr && *link != s) link = &(*link)->next;
    if (*link == nullptr) return;
    stNodeType* st = *link;
    *link = st->next;
    freeCells(st);
    std::free(st);
}
