#include "core/sortall.h"

#include <algorithm>
#include <new>
#include <utility>

#include "core/fatal.h"

namespace {

struct GroupRef {
    int first; // the group's smallest entry once the group is sorted
    int start; // index of the group in the array
};

// The canonical order is unique (distinct leaf numbers; groups ordered
// stably by their first entry), so any sort gives it. A library sort keeps
// groups of tens of thousands of leaves, which caterpillars produce, from
// costing quadratic time.
void sortGroup(int* a, int from, int to) { std::sort(a + from, a + to); }

// Moves the median of the first, middle and last keys to the end of the range,
// where the partition takes its pivot: ranges that arrive sorted or reversed
// (leaves of caterpillar trees) then split evenly instead of one by one.
template <class Key>
void medianToEnd(int* a, int left, int right, Key key) {
    if (right - left < 2) return;
    int mid = left + (right - left) / 2;
    if (key(a[mid]) < key(a[left])) std::swap(a[mid], a[left]);
    if (key(a[right]) < key(a[left])) std::swap(a[right], a[left]);
    if (key(a[mid]) < key(a[right])) std::swap(a[mid], a[right]);
}

} // namespace

void sortAll(int* array, int leaves) {
    int groups = 0;
    for (int i = 0;;) {
        int end = i;
        while (array[end] != 0) ++end;
        sortGroup(array, i, end);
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
    std::stable_sort(table, table + groups,
                     [](const GroupRef& x, const GroupRef& y) { return x.first < y.first; });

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
    const std::vector<nodeType*>& d = direct[j];
    auto keyOf = [&d](int x) { return d[x - 1]->postOrder; };
    while (left < right) {
        medianToEnd(a, left, right, keyOf);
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
        medianToEnd(a, left, right, [](int x) { return x; });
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
