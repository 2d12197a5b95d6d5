// The tokens of Newick text, shared by the Newick reader and the NEXUS
// front end: structure characters, ':' and labels, with blanks and comments
// skipped. Quoted labels and comments may hold structure characters, so every
// pass that looks for ';' goes through here. Control bytes are refused: a tree
// file is plain text.
#pragma once

#include <cstddef>
#include <string>

#include "core/fatal.h"

namespace newick {

using std::size_t;

inline bool isControl(unsigned char c) {
    return (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F;
}

inline bool isSpecial(unsigned char c) {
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

inline bool isBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A character that may stand in an unquoted label.
inline bool isPlain(unsigned char c) { return !isBlank(c) && !isSpecial(c) && !isControl(c); }

inline bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// [+-] digits [. digits] [e [+-] digits], the digits before or after the point optional but not both.
inline bool isDecimal(const std::string& s) {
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

enum class Tok { End, Semi, Open, Close, Comma, Colon, Label, Equals };

// Splits the tree file into structure characters and labels, skipping blanks
// and comments. Quoted labels and comments may hold structure characters, so
// tree counting goes through here as well.
struct Scanner {
    const std::string& s;
    size_t i = 0;
    int line = 1;
    int tokLine = 1;     // line on which the latest token starts
    size_t tokStart = 0; // position of the latest token's first character
    std::string label;   // content of the latest label
    // NEXUS commands rather than a tree: '=' is a token of its own (Equals)
    // and a quoted word may span lines.
    bool nexus = false;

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
            if ((c == '\n' || c == '\r') && nexus) {
                if (c == '\n') ++line;
            } else if (c == '\n' || c == '\r') {
                inputErrorf("A quoted label that starts on line %d is not closed on its line.\n", tokLine);
            } else if (isControl(c)) {
                badByte(c);
            }
            label += static_cast<char>(c);
        }
    }

    Tok next() {
        for (;;) {
            if (i >= s.size()) return Tok::End;
            auto c = static_cast<unsigned char>(s[i]);
            tokLine = line;
            tokStart = i;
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
                if (c == '=' && nexus) {
                    ++i;
                    return Tok::Equals;
                }
                size_t start = i;
                while (i < s.size() && isPlain(static_cast<unsigned char>(s[i])) && !(nexus && s[i] == '='))
                    ++i;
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

} // namespace newick
