#include "input/input.h"

#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unordered_map>

#include "core/fatal.h"
#include "core/output.h"
#include "input/nexus.h"
#include "input/pace.h"
#include "input/scanner.h"
#include "input/stackstructure2.h"

namespace {

using newick::isDigit;
using newick::isSpecial;
using newick::Scanner;
using newick::Tok;

void appendInt(std::string& out, int v) {
    char buf[16];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

[[noreturn]] void leafSetsDiffer() { inputError("The two trees do not have the same leaf sets."); }

// ------------------------------------------------------------------ parser

struct TokenFree {
    void operator()(tokenType* t) const { std::free(t); }
};
using TokenPtr = std::unique_ptr<tokenType, TokenFree>;

struct StackOwner {
    Stack s;
    ~StackOwner() { deleteStack(s); }
};

bool isChar(const tokenType* t, char c) { return t->type == 0 && t->value.cValue == c; }

TokenPtr popToken(Stack s) { return TokenPtr(static_cast<tokenType*>(sPop(s))); }

void pushToken(Stack s, TokenPtr& t) {
    if (!sPush(s, t.get())) outOfMemory("Out of memory.");
    t.release();
}

// Numbers past this would overflow the vertex numbers of the edge file.
constexpr long long kMaxNumber = INT_MAX / 2 - 1;

void appendLine(std::string& out, int a, int b) {
    appendInt(out, a);
    out += ' ';
    appendInt(out, b);
    out += '\n';
}

} // namespace

std::string printedLabel(const std::string& label) {
    bool quote = label.empty() || label == "dummy";
    for (char ch : label) {
        auto c = static_cast<unsigned char>(ch);
        if (c == ' ' || c == '\t' || isSpecial(c)) {
            quote = true;
            break;
        }
    }
    if (!quote) return label;
    std::string out = "'";
    for (char ch : label) {
        if (ch == '\'') out += '\'';
        out += ch;
    }
    out += '\'';
    return out;
}

int countTrees(const std::string& text) {
    Scanner sc(text);
    int n = 0;
    for (Tok t; (t = sc.next()) != Tok::End;)
        if (t == Tok::Semi) ++n;
    return n;
}

std::vector<std::string> splitTrees(const std::string& text) {
    Scanner sc(text);
    std::vector<std::string> trees;
    size_t from = sc.i;
    for (Tok t; (t = sc.next()) != Tok::End;)
        if (t == Tok::Semi) {
            trees.push_back(text.substr(from, sc.i - from));
            from = sc.i;
        }
    return trees;
}

int countPolytomies(const std::string& text) {
    Scanner sc(text);
    std::vector<int> children; // per open group: the children begun so far
    int n = 0;
    for (Tok t; (t = sc.next()) != Tok::End;) {
        if (t == Tok::Open) {
            children.push_back(1);
        } else if (t == Tok::Comma && !children.empty()) {
            ++children.back();
        } else if (t == Tok::Close && !children.empty()) {
            n += children.back() > 2;
            children.pop_back();
        } else if (t == Tok::Semi) {
            children.clear();
        } else if (t == Tok::Colon) {
            sc.skipBranchLength();
        }
    }
    return n;
}

std::string treeFileText(const std::string& fileText, std::vector<std::string>* names) {
    if (isNexus(fileText)) return nexusTrees(fileText, names);
    if (names != nullptr) names->clear();
    return isPace(fileText) ? paceTrees(fileText) : fileText;
}

namespace {

// The label table of a file: the first tree numbers its labels in order;
// every later tree must hold each of them exactly once.
struct LabelTable {
    std::unordered_map<std::string, int> number; // label -> its number
    std::vector<std::string> wordList;           // printed labels, by number
    std::vector<int> seenIn;                     // seenIn[n-1]: latest tree holding label n

    // The number of a leaf label met in tree t (from 0); shown is its
    // printed form.
    int numberOf(const std::string& label, const std::string& shown, int t) {
        if (t == 0) {
            auto [it, fresh] = number.emplace(label, static_cast<int>(wordList.size()) + 1);
            if (!fresh)
                inputErrorf("The label %s appears more than once in the first tree.\n", shown.c_str());
            wordList.push_back(shown);
            seenIn.push_back(0);
            return it->second;
        }
        auto it = number.find(label);
        if (it == number.end()) leafSetsDiffer();
        const int n = it->second;
        if (seenIn[n - 1] == t) leafSetsDiffer(); // twice here, so another label is missing
        seenIn[n - 1] = t;
        return n;
    }
};

} // namespace

std::vector<std::string> readInNewickMulti(const std::string& text, int numTrees,
                                           std::vector<std::string>& numbered) {
    // What the latest item of a tree was, to tell leaf labels from the names
    // written after ')' and to catch labels with no ',' between them.
    enum class Prev { Start, Leaf, Close, Name, Length };

    Scanner sc(text);
    LabelTable labels;
    const std::vector<std::string>& wordList = labels.wordList;
    numbered.assign(numTrees > 0 ? numTrees : 0, std::string());

    for (int t = 0; t < numTrees; ++t) {
        std::string& out = numbered[t];
        Prev prev = Prev::Start;
        std::string prevLabel; // printed form of the latest label, empty if none
        size_t count = 0;
        bool done = false;
        while (!done) {
            switch (sc.next()) {
            case Tok::End:
                done = true;
                break;
            case Tok::Semi:
                out += ';';
                done = true;
                break;
            case Tok::Open:
                out += '(';
                prev = Prev::Start;
                prevLabel.clear();
                break;
            case Tok::Comma:
                out += ',';
                prev = Prev::Start;
                prevLabel.clear();
                break;
            case Tok::Close:
                out += ')';
                prev = Prev::Close;
                prevLabel.clear();
                break;
            case Tok::Colon:
                sc.skipBranchLength();
                prev = Prev::Length;
                break;
            case Tok::Equals: // only in NEXUS commands
                break;
            case Tok::Label: {
                std::string shown = printedLabel(sc.label);
                if (prev == Prev::Close) { // name or support value of an inner vertex
                    prev = Prev::Name;
                    prevLabel = shown;
                    break;
                }
                if (prev != Prev::Start) {
                    if (prevLabel.empty())
                        inputErrorf("Missing ',' before the label %s on line %d.\n", shown.c_str(),
                                    sc.tokLine);
                    inputErrorf("Missing ',' between the labels %s and %s on line %d.\n", prevLabel.c_str(),
                                shown.c_str(), sc.tokLine);
                }
                prev = Prev::Leaf;
                ++count;
                appendInt(out, labels.numberOf(sc.label, shown, t));
                prevLabel = std::move(shown);
                break;
            }
            }
        }
        if (t == 0 && wordList.empty()) inputError("The first tree has no labels.");
        if (count != wordList.size()) leafSetsDiffer();
    }
    return std::move(labels.wordList);
}

tokenType* nextToken(const std::string& buffer, std::size_t* ip) {
    auto* tok = static_cast<tokenType*>(std::malloc(sizeof(tokenType)));
    if (tok == nullptr) return nullptr;
    size_t i = *ip, n = buffer.size();
    while (i < n && (buffer[i] == ' ' || buffer[i] == '\t' || buffer[i] == '\r' || buffer[i] == '\n')) ++i;
    if (i < n && isDigit(buffer[i])) {
        long long v = 0;
        for (; i < n && isDigit(buffer[i]); ++i) {
            v = v * 10 + (buffer[i] - '0');
            if (v > INT_MAX) v = INT_MAX; // readInData refuses such numbers before it asks for tokens
        }
        tok->type = 1;
        tok->value.dValue = static_cast<int>(v);
    } else {
        tok->type = 0;
        tok->value.cValue = i < n ? buffer[i] : '\0';
        if (i < n) ++i;
    }
    *ip = i;
    return tok;
}

namespace {

// "Tree 3" when the caller said which tree this is, else "A tree".
std::string whichTree(int tree) { return tree > 0 ? "Tree " + std::to_string(tree) : std::string("A tree"); }

} // namespace

std::string readInData(const std::string& buffer) {
    ParseReport report;
    std::string out = readInData(buffer, report);
    out::write(report.warnings.c_str());
    return out;
}

namespace {

// The largest number in a numbered tree; the dummy leaf takes the next one.
long long largestNumber(const std::string& buffer) {
    long long maxID = 0;
    for (size_t i = 0; i < buffer.size();) {
        if (!isDigit(buffer[i])) {
            ++i;
            continue;
        }
        long long v = 0;
        for (; i < buffer.size() && isDigit(buffer[i]); ++i) {
            v = v * 10 + (buffer[i] - '0');
            if (v > kMaxNumber) inputError("A number in a numbered tree is too large.");
        }
        if (v > maxID) maxID = v;
    }
    return maxID;
}

// Refuses a structure token that cannot follow the top of the stack.
void checkStructureToken(char c, const tokenType* top) {
    if (c != '(' && c != ')' && c != ',') {
        auto u = static_cast<unsigned char>(c);
        if (u > 0x20 && u < 0x7F) inputErrorf("Unexpected character '%c' in a numbered tree.\n", c);
        inputErrorf("Unexpected byte 0x%02X in a numbered tree.\n", u);
    }
    // '(' right after an operand: two operands with no ',' between them.
    if (c == '(' && top != nullptr && top->type == 1) inputError("Bad expression 6.");
    // ',' with no operand before it.
    if (c == ',' && (top == nullptr || top->type != 1)) inputError("Bad expression 7.");
}

// Pushes the token, and again whatever it reduces to: a ')' closes its
// group, an operand after "operand ," joins them under a new vertex (its
// two edge lines go to out).
void shiftReduce(Stack s, TokenPtr tok, std::string& out, int* id) {
    for (;;) {
        if (isChar(tok.get(), '(') || isChar(tok.get(), ',')) {
            pushToken(s, tok);
            return;
        }
        if (isChar(tok.get(), ')')) {
            // Closes a group only when one operand stands right after its '('.
            tok.reset();
            TokenPtr upper = popToken(s);
            TokenPtr lower = popToken(s);
            if (!upper || upper->type != 1 || !lower || !isChar(lower.get(), '('))
                inputError("Bad expression 4.");
            tok = std::move(upper);
            continue;
        }
        auto* top = static_cast<tokenType*>(sPeek(s));
        if (top == nullptr || isChar(top, '(')) {
            pushToken(s, tok);
            return;
        }
        if (top->type == 1) inputError("Bad expression 6.");
        TokenPtr comma = popToken(s);
        TokenPtr left = popToken(s);
        ++*id;
        appendLine(out, *id, tok->value.dValue);
        appendLine(out, *id, left->value.dValue);
        tok->value.dValue = *id;
    }
}

// The vertex below the root once the text has ended: the last vertex made,
// or a lone label itself. Notes the flaws let pass in report.
int treeTop(Stack s, int id, ParseReport& report) {
    if (isStackEmpty(s)) {
        report.warnings += "Empty expression.\n";
        return id;
    }
    TokenPtr last = popToken(s);
    if (isStackEmpty(s)) {
        if (last->type == 0) {
            report.warnings += "Bad expression 2.\n";
            return id;
        }
        return last->value.dValue;
    }
    // Only the ')' of groups that hold the whole rest may be left out, as in
    // "((A,B),C;": below the last operand there must be nothing but '('.
    // Anything else was cut short inside.
    if (last->type == 0 && last->value.cValue == ',')
        inputErrorf("%s ends with ',' and no label after it.\n", whichTree(report.tree).c_str());
    bool onlyOpen = last->type == 1;
    while (onlyOpen && !isStackEmpty(s)) onlyOpen = isChar(popToken(s).get(), '(');
    if (!onlyOpen)
        inputErrorf("%s ends before a group inside it is closed.\n", whichTree(report.tree).c_str());
    report.warnings += "Bad expression 1.\n";
    return last->value.dValue;
}

} // namespace

std::string readInData(const std::string& buffer, ParseReport& report) {
    const int dummy = static_cast<int>(largestNumber(buffer)) + 1;
    std::string out;
    out.reserve(buffer.size() * 2 + 32);
    appendInt(out, dummy);
    out += '\n';
    int id = dummy;

    Stack s = initStack();
    if (s == nullptr) inputError("Failed to initialize the stack.");
    StackOwner owner{s};

    // Each token is checked against the top of the stack as it arrives, so
    // the stack only ever holds a prefix of a well-formed tree: from the
    // bottom, an optional "number ,", then groups "(" each with an optional
    // "number ," inside, then at most one number.
    size_t i = 0;
    for (;;) {
        TokenPtr tok(nextToken(buffer, &i));
        if (!tok) outOfMemory("Out of memory.");
        if (tok->type == 0) {
            const char c = tok->value.cValue;
            if (c == ';' || c == '\0') break;
            checkStructureToken(c, static_cast<tokenType*>(sPeek(s)));
        }
        shiftReduce(s, std::move(tok), out, &id);
    }

    // A lone label has no inner vertex: the root then takes the label itself.
    const int top = treeTop(s, id, report);
    appendLine(out, id + 1, dummy);
    appendLine(out, id + 1, top);
    return out;
}
