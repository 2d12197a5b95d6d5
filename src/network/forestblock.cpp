#include "network/forestblock.h"

#include <vector>

#include "core/fatal.h"
#include "core/output.h"
#include "core/sortall.h"
#include "network/builder.h"

void printForestBlock(Context& c, const LeafGroups& forest, bool acyclic) {
    const bool two = c.numTrees == 2;
    out::printf("\n********** Start of Solution 1 *********\n");
    out::printf("\nThe leaf sets of the trees in an %s%s\n", acyclic ? "MAAF" : "MAF", two ? ":" : " are:");
    std::vector<int> a(c.arraySize);
    int at = 0;
    c.report.beginForest();
    for (const std::vector<int>& g : forest) {
        const int first = at;
        for (int x : g) a[at++] = x;
        quickSort(a.data(), first, at - 1, 0, c.direct);
        c.report.addGroup(a.data() + first, at - first);
        out::printf("( ");
        for (int i = first; i < at; ++i) out::printf("%s ", leafName(c, a[i]));
        out::printf(") ");
        a[at++] = 0;
    }
    a[at] = -1;
    out::printf("\n");
    if (printsNetworks(c.job)) {
        out::printf("\nThe extended Newick representation of a network (constructed from the MAAF) ");
        out::printf("with the minimum number of reticulation vertices is:\n");
        // The abandoned search may have left the oracle of its own pair.
        c.lca.release();
        if (!c.lca.build(c.hqq, c.total)) outOfMemory("Out of memory.");
        constructNetMulti(c, a.data(), 0);
    }
    out::printf("********** End of Solution 1 **********\n\n");
}
