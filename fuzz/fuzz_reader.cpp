// libFuzzer target for the tree reader and the checks of the input trees.
// Any bytes, taken as a tree file (Newick or NEXUS), must either load or end
// with one clean line; a crash, a hang, a sanitizer report or a broken check
// below is a finding.
//
// Beyond not crashing, the expression parser is checked against a plain
// grammar of numbered trees: it must accept exactly the well-formed ones,
// warn exactly on those cut short only by the ')' of their outermost groups,
// and refuse the rest; and a file whose trees all pass must load.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/context.h"
#include "core/fatal.h"
#include "input/input.h"
#include "input/loader.h"

namespace {

[[noreturn]] void finding(const char* what, const std::string& detail) {
    std::fprintf(stderr, "fuzz_reader: %s: %s\n", what, detail.c_str());
    std::abort();
}

// A refusal is one line that the user can act on, never an internal one.
void checkRefusal(const Failure& f) {
    const std::string& t = f.text;
    if (f.status != 1) finding("status is not 1", t);
    if (t.empty() || t.back() != '\n' || t.find('\n') != t.size() - 1) finding("not one line", t);
    // The loader's checks of the laid-out trees: reaching one means the
    // reader let a bad tree through.
    for (const char* internal :
         {"Error in a temporary file\n", "The trees hold no taxa.\n",
          "The trees do not have the same leaf sets.\n", "Failed to initialize the stack.\n"})
        if (t == internal) finding("internal message", t);
    if (t.rfind("The ", 0) == 0 && t.find("-th temporary file is empty\n") != std::string::npos)
        finding("internal message", t);
}

enum class Shape { Good, CutShort, Bad };

// The grammar of a numbered tree: list ';' with list := sub (',' sub)* and
// sub := number | '(' list ')'. CutShort: the tree is '(' * k followed by a
// whole list, its k closing ')' left out. Written apart from the parser on
// purpose: a counter instead of a stack.
Shape shapeOf(const std::string& tree) {
    std::string t = tree;
    if (!t.empty() && t.back() == ';') t.pop_back();
    auto balanced = [](const std::string& s, size_t from, long& depth) {
        bool operand = false; // an operand just ended
        depth = 0;
        for (size_t i = from; i < s.size(); ++i) {
            char c = s[i];
            if (c >= '0' && c <= '9') {
                if (operand && !(s[i - 1] >= '0' && s[i - 1] <= '9')) return false;
                operand = true;
            } else if (c == '(') {
                if (operand) return false;
                ++depth;
            } else if (c == ',') {
                if (!operand) return false;
                operand = false;
            } else if (c == ')') {
                if (!operand || depth == 0) return false;
                --depth;
            } else {
                return false;
            }
        }
        return operand;
    };
    long depth = 0;
    if (!balanced(t, 0, depth)) return Shape::Bad;
    if (depth == 0) return Shape::Good;
    size_t k = static_cast<size_t>(depth);
    if (t.find_first_not_of('(') < k) return Shape::Bad;
    long inner = 0;
    return balanced(t, k, inner) && inner == 0 ? Shape::CutShort : Shape::Bad;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The parse warnings go to standard output; keep the fuzzer's log clean.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string file(reinterpret_cast<const char*>(data), size);
    std::string text;
    int n = 0;
    std::vector<std::string> numbered, words;
    try {
        text = treeFileText(file);
        n = countTrees(text);
        if (static_cast<int>(splitTrees(text).size()) != n) finding("splitTrees and countTrees differ", file);
        if (n == 0) return 0;
        words = readInNewickMulti(text, n, numbered);
    } catch (const Failure& f) {
        checkRefusal(f);
        return 0;
    }
    // Printed labels read back as themselves.
    for (size_t w = 0; w < words.size() && w < 4; ++w) {
        std::vector<std::string> again;
        std::string probe = "(" + words[w] + ",'x y');";
        if (words[w] == "'x y'") continue;
        try {
            if (readInNewickMulti(probe, 1, again).at(0) != words[w])
                finding("label does not read back", words[w]);
        } catch (const Failure& f) {
            finding("printed label refused", words[w] + " " + f.text);
        }
    }

    bool allGood = true;
    for (int j = 0; j < n; ++j) {
        Shape want = shapeOf(numbered[j]);
        Shape got;
        try {
            ParseReport report{j + 1, {}};
            readInData(numbered[j], report);
            got = report.warnings.empty() ? Shape::Good : Shape::CutShort;
            if (got == Shape::CutShort && report.warnings != "Bad expression 1.\n")
                finding("unexpected warning", report.warnings);
        } catch (const Failure& f) {
            checkRefusal(f);
            got = Shape::Bad;
        }
        if (got != want) finding("parser and grammar disagree", numbered[j]);
        if (got == Shape::Bad) allGood = false;
    }

    if (n < 2) return 0;
    Context c;
    try {
        loadTrees(c, text);
    } catch (const Failure& f) {
        checkRefusal(f);
        if (allGood) finding("well-formed trees refused", f.text);
        return 0;
    }
    if (!allGood) finding("malformed tree loaded", text);
    if (c.numTrees != n || c.leaves != static_cast<int>(c.wordList.size()) + 1) finding("bad layout", text);
    return 0;
}
