// Traversals over trees and forests: leaf numbering, leaf-set listing into the
// shared int array, release of subtrees and pairs, and the diagnostic dump
// printed before an internal stop.
//
// Leaf-set array: the leaf ids of one component, a 0, the next component, a 0,
// ..., then -1 in every remaining entry of its arraySize entries.
#pragma once

#include "core/context.h"

int postOrder2(nodeType* p, int i);
void connectedComponent2(nodeType* p, int* ip, int* intArray);
void connectedComponent(nodeType* p, int* intArray, int* tempIntP);
void findClusters2(const Context& c, nodeType** lcaArray, int size, int* intArray);
void findClusters(const Context& c, nodeType* isolated, int* intArray);
void freeMemory(nodeType* p);
void cleanUp(headPairType* hpp);
void checkForests(headPairType* hpp);
void check(nodeType* p);
