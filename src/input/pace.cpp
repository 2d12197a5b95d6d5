#include "input/pace.h"

namespace {

constexpr char kBom[] = "\xEF\xBB\xBF";

bool isSpace(char ch) {
    return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n' || ch == '\f' || ch == '\v';
}

// Where the text proper starts: after a UTF-8 byte-order mark, if any.
size_t textStart(const std::string& text) { return text.compare(0, 3, kBom) == 0 ? 3 : 0; }

} // namespace

bool isPace(const std::string& text) {
    size_t i = textStart(text);
    while (i < text.size() && isSpace(text[i])) ++i;
    return i < text.size() && text[i] == '#';
}

std::string paceTrees(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    size_t i = textStart(text);
    while (i < text.size()) {
        size_t eol = text.find('\n', i);
        if (eol == std::string::npos) eol = text.size();
        size_t first = i;
        while (first < eol && (text[first] == ' ' || text[first] == '\t')) ++first;
        if (first == eol || text[first] != '#') {
            out.append(text, i, eol - i);
            // One tree per line: a line that does not end its tree gets the ';'.
            size_t last = eol;
            while (last > first && isSpace(text[last - 1])) --last;
            if (last > first && text[last - 1] != ';') out += ';';
        }
        if (eol < text.size()) out += '\n';
        i = eol + 1;
    }
    return out;
}
