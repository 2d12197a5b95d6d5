#include "driver/driver.h"

#include <pthread.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "batch/batch.h"
#include "batch/options.h"
#include "bounds/lowerbound.h"
#include "core/fatal.h"
#include "core/job.h"
#include "core/traverse.h"
#include "input/input.h"
#include "multitree/driver.h"
#include "twotree/driver2.h"

namespace {

const char* const kOptions[] = {"HN", "MAAF", "MAAFs", "rSPRDist", "MAF", "MAFs", "LB"};

int usage() {
    std::puts("Usage: Vornix64 -Option treeFile.newick [Time_Bound_in_Seconds]");
    std::puts("");
    std::puts("1. Save the file Vornix64.exe in a folder (say, folderA);");
    std::puts("2. Run cmd.exe and use the \"cd\" command to move to \"folderA\";");
    std::puts("3. Create a file (say, treeFile.newick) containing at least two trees in Newick format;");
    std::puts("4. Save the file (treeFile.newick) in \"folderA\";");
    std::puts("5. Type \"Vornix64 -Option treeFile.newick [Time_Bound_in_Seconds]\" in the command line, ");
    std::puts("   Time_Bound_in_Seconds is effective only when Option = LB.");
    for (;;) {
        std::printf("okay? Y(yes)");
        std::fflush(stdout);
        char ch;
        if (std::scanf("%c", &ch) != 1) break; // end of input stops the prompt
        if ((ch & ~0x20) == 'Y') break;
    }
    return 1;
}

// Reads the next integer of an edge file; false at its end.
bool nextInt(const std::string& s, size_t& pos, int& out) {
    while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\n' || s[pos] == '\t' || s[pos] == '\r')) ++pos;
    if (pos >= s.size()) return false;
    bool neg = false;
    if (s[pos] == '-') {
        neg = true;
        ++pos;
    }
    if (pos >= s.size() || s[pos] < '0' || s[pos] > '9') return false;
    long v = 0;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
        v = v * 10 + (s[pos++] - '0');
        if (v > 2000000000L) return false;
    }
    out = static_cast<int>(neg ? -v : v);
    return true;
}

[[noreturn]] void badEdgeFile() { inputError("Error in a temporary file"); }

// Whole seconds, within what the solver's millisecond limit can hold.
constexpr long kMaxTimeBound = 2147483;

// The time bound: an optional sign and digits, nothing else, at most
// kMaxTimeBound either way.
bool parseTimeBound(const char* s, int* out) {
    const char* p = s;
    if (*p == '+' || *p == '-') ++p;
    if (*p == '\0') return false;
    long v = 0;
    for (; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return false;
        v = v * 10 + (*p - '0');
        if (v > kMaxTimeBound) return false;
    }
    *out = static_cast<int>(s[0] == '-' ? -v : v);
    return true;
}

} // namespace

std::string readWholeFile(const char* name) {
    struct stat st;
    if (stat(name, &st) == 0 && S_ISDIR(st.st_mode)) inputErrorf("Failed to open %s\n", name);
    FILE* fp = std::fopen(name, "rb");
    if (fp == nullptr) inputErrorf("Failed to open %s\n", name);
    std::string text;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, fp)) > 0) text.append(buf, n);
    bool bad = std::ferror(fp) != 0;
    std::fclose(fp);
    if (bad) inputErrorf("Failed to open %s\n", name);
    return text;
}

void buildInputTrees(Context& c, const std::vector<std::string>& edgeFiles) {
    const int numTrees = static_cast<int>(edgeFiles.size());
    std::vector<int> num_leaves(numTrees);
    std::vector<size_t> pos(numTrees, 0);
    for (int j = 0; j < numTrees; ++j)
        if (!nextInt(edgeFiles[j], pos[j], num_leaves[j]))
            inputErrorf("The %d-th temporary file is empty\n", j + 1);
    for (int j = 1; j < numTrees; ++j)
        if (num_leaves[j] != num_leaves[0]) inputError("The trees do not have the same leaf sets.");
    c.numTrees = numTrees;
    c.leaves = num_leaves[0];
    // A tree with no taxa has nothing to compare; the parse warnings said why.
    if (c.leaves < 2) inputError("The trees hold no taxa.");
    c.arraySize = 2 * c.leaves + 1;
    c.total = 2 * c.leaves - 1;
    c.hqq.assign(numTrees, nullptr);
    c.direct.assign(numTrees, {});
    c.treeStore.clear();
    for (int j = 0; j < numTrees; ++j) {
        c.treeStore.emplace_back(new (std::nothrow) nodeType[c.total]());
        nodeType* block = c.treeStore.back().get();
        if (block == nullptr) outOfMemory("Out of memory.");
        c.direct[j].resize(c.total);
        for (int i = 0; i < c.total; ++i) {
            nodeType* v = &block[i];
            v->id = i + 1;
            v->isCuttable = 1;
            v->origin = v;
            c.direct[j][i] = v;
        }
        nodeType* root = c.direct[j][c.total - 1];
        c.hqq[j] = root;
        root->next = root->prev = root;
        // leaves - 1 internal vertices, two lines each: "a b" then "a d".
        for (int r = 0; r < c.leaves - 1; ++r) {
            int a, b, cc, d;
            const std::string& s = edgeFiles[j];
            if (!nextInt(s, pos[j], a) || !nextInt(s, pos[j], b) || !nextInt(s, pos[j], cc) ||
                !nextInt(s, pos[j], d) || a != cc)
                badEdgeFile();
            // The parser only ever numbers internal vertices above the leaves; anything
            // else (possible after a parse warning) cannot be laid out safely.
            if (a <= c.leaves || a > c.total || b < 1 || b > c.total || d < 1 || d > c.total || b == d ||
                b == a || d == a)
                badEdgeFile();
            nodeType* va = c.direct[j][a - 1];
            nodeType* vb = c.direct[j][b - 1];
            nodeType* vd = c.direct[j][d - 1];
            if (va->left != nullptr || vb->up != nullptr || vd->up != nullptr) badEdgeFile();
            va->left = vb;
            va->right = vd;
            vb->up = va;
            vd->up = va;
        }
        root->up = nullptr;
        root->isCuttable = 0;
        root->type = -1;
        // Every vertex must hang below the root exactly once.
        int reached = 0;
        std::vector<nodeType*> stack{root};
        while (!stack.empty()) {
            nodeType* v = stack.back();
            stack.pop_back();
            if (++reached > c.total) badEdgeFile();
            if ((v->left == nullptr) != (v->right == nullptr)) badEdgeFile();
            if (v->left != nullptr) {
                if (v->id <= c.leaves) badEdgeFile();
                stack.push_back(v->left);
                stack.push_back(v->right);
            } else if (v->id > c.leaves) {
                badEdgeFile();
            }
        }
        if (reached != c.total || root->left == nullptr || root->left->id != c.leaves) badEdgeFile();
    }
    c.treeArray.resize(numTrees);
    for (int j = 0; j < numTrees; ++j) c.treeArray[j] = j;
    c.treeArray2 = {numTrees - 1, 0};
    c.hq.head[0] = c.hqq[numTrees - 1];
    c.hq.head[1] = c.hqq[0];
    for (int j = 0; j < numTrees; ++j)
        for (int i = 0; i < c.leaves; ++i) c.direct[j][i]->mate = c.direct[(j + 1) % numTrees][i];
    for (int j = 0; j < numTrees; ++j) postOrder2(c.hqq[j], 1);
    c.intArray.assign(c.arraySize, 0);
    if (c.memo.init(2 * c.leaves + 1) == 0) outOfMemory("Out of memory.");
}

void loadTrees(Context& c, const std::string& text) {
    int numTrees = countTrees(text);
    if (numTrees < 2) inputError("At least two trees are necessary.");
    std::vector<std::string> numbered;
    c.wordList = readInNewickMulti(text, numTrees, numbered);
    std::vector<std::string> edgeFiles(numTrees);
    std::string warnings; // printed only once every tree is known to be good
    for (int j = 0; j < numTrees; ++j) {
        ParseReport report{j + 1, {}};
        edgeFiles[j] = readInData(numbered[j], report);
        warnings += report.warnings;
        std::string().swap(numbered[j]);
    }
    buildInputTrees(c, edgeFiles);
    std::fputs(warnings.c_str(), stdout);
    if (numTrees == 2) {
        c.hq.head[0] = c.hqq[0];
        c.hq.head[1] = c.hqq[1];
    }
}

void pairFirstTwoTrees(Context& c) {
    for (int i = 0; i < c.leaves; ++i) {
        c.direct[0][i]->mate = c.direct[1][i];
        c.direct[1][i]->mate = c.direct[0][i];
    }
}

namespace {

int run(Context& c, int argc, char** argv) {
    c.start = nowSeconds();
    if (argc - 1 != 2 && argc - 1 != 3) return usage();
    const char* option = argv[1];
    int op = 0;
    if (option[0] != '\0') {
        for (int k = 0; k < 7; ++k)
            if (std::strcmp(option + 1, kOptions[k]) == 0) {
                op = k + 1;
                break;
            }
    }
    if (op == 0) inputError("bad option.");
    c.job = static_cast<Job>(op);
    int noILP = 0, timeBound = -1;
    if (argc - 1 == 3) {
        if (!parseTimeBound(argv[3], &timeBound))
            inputErrorf("Bad time bound: give whole seconds from -%ld to %ld (0 or less leaves out the "
                        "integer program).\n",
                        kMaxTimeBound, kMaxTimeBound);
        if (timeBound <= 0) noILP = 1;
    }
    loadTrees(c, treeFileText(readWholeFile(argv[2])));

    if (c.numTrees == 2) {
        twotree::for2trees(c, op == kLB ? kHN : c.job);
    } else {
        if (!c.lca.build(c.hqq, c.total)) outOfMemory("Out of memory.");
        if (op == kLB)
            lowerBound(c, noILP, timeBound);
        else
            multi::forMultiTrees(c);
    }
    c.lca.release();
    if (c.memo.alive()) c.memo.clear();
    c.end = nowSeconds();
    std::printf("Elapsed time: %ld\n", c.end - c.start);
    std::fflush(stdout);
    return 0;
}

} // namespace

int runMain(int argc, char** argv) {
    if (isBatchInvocation(argc, argv)) return runBatch(argc, argv);
    Context c;
    try {
        return run(c, argc, argv);
    } catch (const Failure& f) {
        std::fputs(f.text.c_str(), stdout);
        std::fflush(stdout);
        return f.status;
    } catch (const std::bad_alloc&) {
        std::puts("Out of memory.");
        std::fflush(stdout);
        return 1;
    }
}

namespace {
struct ThreadArgs {
    int argc;
    char** argv;
    int status;
};

void* threadMain(void* p) {
    auto* a = static_cast<ThreadArgs*>(p);
    a->status = runMain(a->argc, a->argv);
    return nullptr;
}
} // namespace

int runMainWithLargeStack(int argc, char** argv) {
    ThreadArgs args{argc, argv, 1};
    // Stack memory is committed only as it is touched; try big first.
    for (size_t gib : {4UL, 1UL}) {
        pthread_attr_t attr;
        pthread_attr_init(&attr);
        pthread_t th;
        bool ok = pthread_attr_setstacksize(&attr, gib << 30) == 0 &&
                  pthread_create(&th, &attr, threadMain, &args) == 0;
        pthread_attr_destroy(&attr);
        if (ok) {
            pthread_join(th, nullptr);
            return args.status;
        }
    }
    return runMain(argc, argv);
}
