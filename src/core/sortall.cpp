#include "core/sortall.h"

#include <new>
#include <utility>

#include "core/fatal.h"

namespace {

struct GroupRef {
    int first; // the group's smallest entry once the group is sorted
    int start; // index of the group in the array
};

// Insertion sort of a[from..to-1], ascending.
void insertionSort(int* a, int from, int to) {
    for (int i = from + 1; i < to; ++i)
        for (int k = i; k > from && a[k] < a[k - 1]; --k) std::swap(a[k], a[k - 1]);
}

} // namespace

void sortAll(int* array, int leaves) {
    int groups = 0;
    for (int i = 0;;) {
        int end = i;
        while (array[end] != 0) ++end;
        insertionSort(array, i, end);
        ++groups;
        if (array[end + 1] == -1) break;
        i = end + 1;
    }

    int* out = new (std::nothrow) int[2 * leaves + 1];
    GroupRef* table = new (std::nothrow) GroupRef[leaves + 2];
    if (out == nullptr || table == nullptr) {
        delete[] out;
        delete[] table;
        outOfMemory("Out of memory");
    }

    int g = 0;
    for (int i = 0; g < groups; ++g) {
        table[g] = {array[i], i};
        while (array[i] != 0) ++i;
        ++i;
    }
    // Stable: a pair moves down only past strictly larger first entries.
    for (int i = 1; i < groups; ++i)
        for (int k = i; k > 0 && table[k].first < table[k - 1].first; --k) std::swap(table[k], table[k - 1]);

    int n = 0;
    for (g = 0; g < groups; ++g) {
        for (int i = table[g].start; array[i] != 0; ++i) out[n++] = array[i];
        out[n++] = 0;
    }
    out[n] = -1;
    for (int i = 0; i < n; ++i) array[i] = out[i];
    delete[] out;
    delete[] table;
}

int partition(int* a, int left, int right, int k, const std::vector<std::vector<nodeType*>>& direct) {
    const std::vector<nodeType*>& d = direct[k];
    auto keyOf = [&d](int x) { return d[x - 1]->postOrder; };
    int v = keyOf(a[right]);
    int i = left - 1;
    int r = right;
    for (;;) {
        while (keyOf(a[++i]) < v) {}
        do --r;
        while (r >= left && keyOf(a[r]) > v);
        if (r <= i) {
            std::swap(a[i], a[right]);
            return i;
        }
        std::swap(a[i], a[r]);
    }
}

// The parts are disjoint, so sorting the smaller one first changes nothing
// but bounds the recursion depth by log n.
void quickSort(int* a, int left, int right, int j, const std::vector<std::vector<nodeType*>>& direct) {
    while (left < right) {
        int i = partition(a, left, right, j, direct);
        if (i - left < right - i) {
            quickSort(a, left, i - 1, j, direct);
            left = i + 1;
        } else {
            quickSort(a, i + 1, right, j, direct);
            right = i - 1;
        }
    }
}

int partition2(int* a, int left, int right) {
    int v = a[right];
    int i = left - 1;
    int r = right;
    for (;;) {
        while (a[++i] < v) {}
        do --r;
        while (r >= left && a[r] > v);
        if (r <= i) {
            std::swap(a[i], a[right]);
            return i;
        }
        std::swap(a[i], a[r]);
    }
}

void quickSort2(int* a, int left, int right) {
    while (left < right) {
        int i = partition2(a, left, right);
        if (i - left < right - i) {
            quickSort2(a, left, i - 1);
            left = i + 1;
        } else {
            quickSort2(a, i + 1, right);
            right = i - 1;
        }
    }
}
