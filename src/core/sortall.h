// Canonical order of leaf-set arrays (the memo keys and printed forests) and
// two quicksorts on int ranges: by a leaf's left-to-right rank in an input
// tree, and by value. The pivot is always the last element of the range.
#pragma once

#include <vector>

#include "core/node.h"

// Each group ascending, groups by their smallest entry. The array holds at
// least one group and arraySize = 2*leaves + 1 entries.
void sortAll(int* array, int leaves);
// a[left..right] ascending by direct[j][x-1]->postOrder.
void quickSort(int* a, int left, int right, int j, const std::vector<std::vector<nodeType*>>& direct);
int partition(int* a, int left, int right, int k, const std::vector<std::vector<nodeType*>>& direct);
// a[left..right] ascending by value.
void quickSort2(int* a, int left, int right);
int partition2(int* a, int left, int right);
