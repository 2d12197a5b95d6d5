#include "input/input.h"

#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unordered_map>

#include "core/fatal.h"
#include "input/stackstructure2.h"

namespace {

// ---------------------------------------------------------------- tree file

bool isControl(unsigned char c) { return (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F; }

bool isSpecial(unsigned char c) {
    switch (c) {
    case '(':
    case ')':
    case '[':
    case ']':
    case '\'':
    case '"':
    case ':':
    case ';':
    case ',':
        return true;
    default:
        return false;
    }
}

bool isBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A character that may stand in an unquoted label.
bool isPlain(unsigned char c) { return !isBlank(c) && !isSpecial(c) && !isControl(c); }

bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// [+-] digits [. digits] [e [+-] digits], the digits before or after the point optional but not both.
bool isDecimal(const std::string& s) {
    size_t i = 0, n = s.size();
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    size_t mant = 0;
    while (i < n && isDigit(s[i])) ++i, ++mant;
    if (i < n && s[i] == '.') {
        ++i;
        while (i < n && isDigit(s[i])) ++i, ++mant;
    }
    if (mant == 0) return false;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
        size_t exp = 0;
        while (i < n && isDigit(s[i])) ++i, ++exp;
        if (exp == 0) return false;
    }
    return i == n;
}

enum class Tok { End, Semi, Open, Close, Comma, Colon, Label };

// Splits the tree file into structure characters and labels, skipping blanks
// and comments. Quoted labels and comments may hold structure characters, so
// tree counting goes through here as well.
struct Scanner {
    const std::string& s;
    size_t i = 0;
    int line = 1;
    int tokLine = 1;   // line on which the latest token starts
    std::string label; // content of the latest label

    explicit Scanner(const std::string& text) : s(text) {
        if (s.compare(0, 3, "\xEF\xBB\xBF") == 0) i = 3; // byte-order mark
    }

    [[noreturn]] void badByte(unsigned char c) const {
        inputErrorf("Unexpected byte 0x%02X on line %d: the tree file must be plain text.\n", c, line);
    }

    void skipComment() {
        int start = line;
        for (++i; i < s.size() && s[i] != ']'; ++i) {
            auto c = static_cast<unsigned char>(s[i]);
            if (c == '\n')
                ++line;
            else if (isControl(c))
                badByte(c);
        }
        if (i >= s.size()) inputErrorf("A comment that starts on line %d is not closed.\n", start);
        ++i;
    }

    void readQuoted(char q) {
        label.clear();
        for (++i;; ++i) {
            if (i >= s.size()) inputErrorf("A quoted label that starts on line %d is not closed.\n", tokLine);
            auto c = static_cast<unsigned char>(s[i]);
            if (c == static_cast<unsigned char>(q)) {
                if (i + 1 < s.size() && s[i + 1] == q) { // doubled: one quote of the content
                    label += q;
                    ++i;
                    continue;
                }
                ++i;
                return;
            }
            if (c == '\n' || c == '\r')
                inputErrorf("A quoted label that starts on line %d is not closed on its line.\n", tokLine);
            if (isControl(c)) badByte(c);
            label += static_cast<char>(c);
        }
    }

    Tok next() {
        for (;;) {
            if (i >= s.size()) return Tok::End;
            auto c = static_cast<unsigned char>(s[i]);
            tokLine = line;
            switch (c) {
            case '\n':
                ++line;
                ++i;
                continue;
            case ' ':
            case '\t':
            case '\r':
                ++i;
                continue;
            case '[':
                skipComment();
                continue;
            case ']':
                inputErrorf("Unexpected ']' on line %d: no comment is open.\n", line);
            case ';':
                ++i;
                return Tok::Semi;
            case '(':
                ++i;
                return Tok::Open;
            case ')':
                ++i;
                return Tok::Close;
            case ',':
                ++i;
                return Tok::Comma;
            case ':':
                ++i;
                return Tok::Colon;
            case '\'':
            case '"':
                readQuoted(static_cast<char>(c));
                return Tok::Label;
            default:
                if (isControl(c)) badByte(c);
                size_t start = i;
                while (i < s.size() && isPlain(static_cast<unsigned char>(s[i]))) ++i;
                label.assign(s, start, i - start);
                return Tok::Label;
            }
        }
    }

    // Skips the number after a ':' (blanks and comments before it allowed).
    void skipBranchLength() {
        int colonLine = tokLine;
        for (;;) {
            if (i >= s.size()) break;
            auto c = static_cast<unsigned char>(s[i]);
            if (c == '\n') ++line;
            if (isBlank(c))
                ++i;
            else if (c == '[')
                skipComment();
            else
                break;
        }
        size_t start = i;
        while (i < s.size() && isPlain(static_cast<unsigned char>(s[i]))) ++i;
        if (!isDecimal(s.substr(start, i - start)))
            inputErrorf("Bad branch length after ':' on line %d.\n", colonLine);
    }
};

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
    bool quote = label.empty();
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

std::string treeFileText(const std::string& fileText) { return fileText; }

std::vector<std::string> readInNewickMulti(const std::string& text, int numTrees,
                                           std::vector<std::string>& numbered) {
    // What the latest item of a tree was, to tell leaf labels from the names
    // written after ')' and to catch labels with no ',' between them.
    enum class Prev { Start, Leaf, Close, Name, Length };

    Scanner sc(text);
    std::unordered_map<std::string, int> number; // label -> its number
    std::vector<std::string> wordList;
    std::vector<int> seenIn; // seenIn[n-1]: latest tree holding label n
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
                int n;
                if (t == 0) {
                    auto [it, fresh] = number.emplace(sc.label, static_cast<int>(wordList.size()) + 1);
                    if (!fresh)
                        inputErrorf("The label %s appears more than once in the first tree.\n",
                                    shown.c_str());
                    n = it->second;
                    wordList.push_back(shown);
                    seenIn.push_back(0);
                } else {
                    auto it = number.find(sc.label);
                    if (it == number.end()) leafSetsDiffer();
                    n = it->second;
                    if (seenIn[n - 1] == t) leafSetsDiffer(); // twice here, so another label is missing
                    seenIn[n - 1] = t;
                }
                ++count;
                appendInt(out, n);
                prevLabel = std::move(shown);
                break;
            }
            }
        }
        if (t == 0 && wordList.empty()) inputError("The first tree has no labels.");
        if (count != wordList.size()) leafSetsDiffer();
    }
    return wordList;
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

std::string readInData(const std::string& buffer) {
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
    const int dummy = static_cast<int>(maxID) + 1;
    std::string out;
    out.reserve(buffer.size() * 2 + 32);
    appendInt(out, dummy);
    out += '\n';
    int id = dummy;

    Stack s = initStack();
    if (s == nullptr) inputError("Failed to initialize the stack.");
    StackOwner owner{s};

    size_t i = 0;
    for (;;) {
        TokenPtr tok(nextToken(buffer, &i));
        if (!tok) outOfMemory("Out of memory.");
        if (tok->type == 0) {
            char c = tok->value.cValue;
            if (c == ';' || c == '\0') break;
            if (c != '(' && c != ')' && c != ',') {
                auto u = static_cast<unsigned char>(c);
                if (u > 0x20 && u < 0x7F) inputErrorf("Unexpected character '%c' in a numbered tree.\n", c);
                inputErrorf("Unexpected byte 0x%02X in a numbered tree.\n", u);
            }
        }
        // Handle the token, and again whatever it reduces to.
        for (;;) {
            if (isStackEmpty(s) || isChar(tok.get(), '(') || isChar(tok.get(), ',')) {
                pushToken(s, tok);
                break;
            }
            if (isChar(tok.get(), ')')) {
                tok.reset();
                TokenPtr upper = popToken(s);
                TokenPtr lower = popToken(s);
                if (!lower || !isChar(lower.get(), '(')) inputError("Bad expression 4.");
                tok = std::move(upper);
                continue;
            }
            auto* top = static_cast<tokenType*>(sPeek(s));
            if (isChar(top, '(')) {
                pushToken(s, tok);
                break;
            }
            if (top->type == 1) inputError("Bad expression 6.");
            TokenPtr comma = popToken(s);
            TokenPtr left = popToken(s);
            if (!left || left->type != 1) inputError("Bad expression 7.");
            ++id;
            appendLine(out, id, tok->value.dValue);
            appendLine(out, id, left->value.dValue);
            tok->value.dValue = id;
        }
    }

    // A lone label has no inner vertex: the root then takes the label itself.
    int top = id;
    if (isStackEmpty(s)) {
        std::puts("Empty expression.");
    } else {
        TokenPtr last = popToken(s);
        if (!isStackEmpty(s))
            std::puts("Bad expression 1.");
        else if (last->type == 0)
            std::puts("Bad expression 2.");
        else
            top = last->value.dValue;
    }
    appendLine(out, id + 1, dummy);
    appendLine(out, id + 1, top);
    return out;
}
