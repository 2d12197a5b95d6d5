// randtrees <taxa> <moves> <seed> [numTrees=2]: prints numTrees rooted binary
// trees in Newick, one per line; the first is random on t1..tN, every other
// one is the first after <moves> random rSPR moves and a random child order.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../tests/oracle/randtree.h"

namespace {

bool parseCount(const char* text, long long min, long long& out) {
    char* end = nullptr;
    out = std::strtoll(text, &end, 10);
    return end != text && *end == '\0' && out >= min;
}

} // namespace

int main(int argc, char** argv) {
    long long taxa = 0, moves = 0, seed = 0, numTrees = 2;
    if ((argc != 4 && argc != 5) || !parseCount(argv[1], 1, taxa) || !parseCount(argv[2], 0, moves) ||
        !parseCount(argv[3], 0, seed) || (argc == 5 && !parseCount(argv[4], 1, numTrees)) || taxa > 100000) {
        std::fprintf(stderr, "usage: randtrees <taxa> <moves> <seed> [numTrees=2]\n");
        return 1;
    }
    for (const std::string& line :
         randtree::randomCase(static_cast<int>(taxa), static_cast<int>(moves), static_cast<uint64_t>(seed),
                              static_cast<int>(numTrees)))
        std::printf("%s\n", line.c_str());
    return 0;
}
