#include "core/rootmatrix.h"

#include <new>

#include "core/fatal.h"
#include "core/sortall.h"

nodeType*** newMatrix(int rows, int cols) {
    auto*** m = new (std::nothrow) nodeType**[rows];
    if (m == nullptr) outOfMemory("Out of memory.");
    for (int j = 0; j < rows; ++j) {
        m[j] = new (std::nothrow) nodeType*[cols > 0 ? cols : 1];
        if (m[j] == nullptr) outOfMemory("Out of memory.");
    }
    return m;
}

void freeMatrix(nodeType*** matrix, int rows) {
    for (int j = 0; j < rows; ++j) delete[] matrix[j];
    delete[] matrix;
}

int countComponents(const int* array) {
    int count = 0;
    for (int i = 0; array[i] >= 0; ++i)
        if (array[i] == 0) ++count;
    return count;
}

void fillRootMatrix(Context& c, int* array, nodeType*** m, const int* treeArray, int numTrees) {
    const int count = countComponents(array);
    for (int j = 0; j < numTrees; ++j) {
        const int T = treeArray[j];
        int h = 0;
        for (int k = 0; k < count; ++k) {
            int end = h;
            while (array[end] != 0) ++end;
            // Consecutive leaves in the tree's order meet at exactly the
            // branching vertices of the component's embedding.
            quickSort(array, h, end - 1, T, c.direct);
            nodeType* v = c.direct[T][array[h] - 1];
            if (v->id != array[h]) internalStop("error in the direct array");
            v->debug = 1;
            nodeType* top = v;
            for (int i = h + 1; i < end; ++i) {
                c.direct[T][array[i] - 1]->debug = 1;
                c.lca_f(T, array[i - 1], array[i])->debug = 1;
                top = c.lca_f(T, top->id, array[i]);
            }
            m[j][k] = top;
            top->debug = 2;
            h = end + 1;
        }
        // Link every embedding vertex to its two parts, climbing from each
        // leaf to the nearest marked ancestor; leaves in increasing order
        // link each vertex once.
        for (int id = 1; id <= c.leaves; ++id) {
            nodeType* p = c.direct[T][id - 1];
            p->num = id;
            if (p->debug > 1) continue;
            int b = id;
            for (;;) {
                nodeType* child = p;
                nodeType* g = p->up;
                while (g->debug == 0) {
                    child = g;
                    g = g->up;
                }
                if (g->left == child)
                    g->prev = p;
                else
                    g->next = p;
                if (g->num == 0 || g->num > b) g->num = b;
                if (g->prev != nullptr && g->next != nullptr && g->prev->num > g->next->num) {
                    nodeType* t = g->prev;
                    g->prev = g->next;
                    g->next = t;
                }
                p->debug = 3;
                if (g->debug > 1) break;
                p = g;
                b = g->num;
            }
        }
    }
}

void restoreMarks(Context& c, const int* treeArray, int numTrees, bool clearNum) {
    for (int j = 0; j < numTrees; ++j) {
        for (nodeType* v : c.direct[treeArray[j]]) {
            if (clearNum) v->num = 0;
            v->debug = 0;
            v->next = v->prev = nullptr;
        }
        nodeType* root = c.direct[treeArray[j]][c.total - 1];
        root->up = nullptr;
        root->next = root->prev = root;
    }
}

nodeType*** createMatrix(Context& c, int* array, int* forest_sizeP, const int* treeArray, int numTrees) {
    *forest_sizeP = countComponents(array);
    nodeType*** m = newMatrix(numTrees, *forest_sizeP);
    restoreMarks(c, treeArray, numTrees, true);
    fillRootMatrix(c, array, m, treeArray, numTrees);
    return m;
}
