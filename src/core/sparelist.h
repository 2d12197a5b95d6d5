// A free list of small records that a search makes and drops by the thousand
// (list cells, graph arcs), threaded through one of their own pointers. Each
// thread keeps its own list, since batch runs solve pairs on several threads,
// and the list's records are deleted when the thread ends.
#pragma once

#include <new>

template <class T, T* T::*Link>
class SpareList {
public:
    // A record (its fields as the last user left them), or nullptr when memory is exhausted.
    static T* take() {
        T*& h = head();
        if (h == nullptr) return new (std::nothrow) T;
        T* t = h;
        h = t->*Link;
        return t;
    }
    static void give(T* t) {
        T*& h = head();
        t->*Link = h;
        h = t;
    }

private:
    struct Holder {
        T* first = nullptr;
        ~Holder() {
            while (first != nullptr) {
                T* nx = first->*Link;
                delete first;
                first = nx;
            }
        }
    };
    static T*& head() {
        static thread_local Holder holder;
        return holder.first;
    }
};
