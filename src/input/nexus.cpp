#include "input/nexus.h"

#include <unordered_map>
#include <vector>

#include "core/fatal.h"
#include "input/input.h"
#include "input/scanner.h"

namespace {

using newick::isBlank;
using newick::Scanner;
using newick::Tok;

std::string lower(std::string w) {
    for (char& ch : w)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return w;
}

// A word as a message shows it: in printed form, on one line, not too long.
std::string forMessage(std::string word) {
    for (char& ch : word)
        if (ch == '\n' || ch == '\r') ch = ' ';
    std::string w = printedLabel(word);
    if (w.size() > 60) w = w.substr(0, 57) + "...";
    return w;
}

bool startsWithNexus(const std::string& s, size_t i) {
    if (lower(s.substr(i, 6)) != "#nexus") return false;
    size_t after = i + 6;
    return after == s.size() || isBlank(static_cast<unsigned char>(s[after])) || s[after] == '[' ||
           s[after] == ';';
}

// TRANSLATE of one TREES block: token -> name, and the names themselves,
// which trees may also use as written.
struct Translation {
    bool given = false;
    std::unordered_map<std::string, std::string> name; // token -> name
    std::unordered_map<std::string, int> nameLine;     // name -> line of its entry
    std::unordered_map<std::string, int> tokenLine;    // token -> line of its entry

    // The taxon name that a leaf label stands for, or nullptr when the table
    // has none. Tokens come first: a table may map tokens onto each other's names.
    const std::string* lookUp(const std::string& label) const {
        auto it = name.find(label);
        if (it != name.end()) return &it->second;
        auto self = nameLine.find(label);
        return self == nameLine.end() ? nullptr : &self->first;
    }
};

struct NexusReader {
    const std::string& text;
    Scanner sc;
    std::string out;                // the trees as Newick
    std::vector<std::string> names; // per tree: its name, empty when it has none
    int outLine = 1;                // line that out has reached
    int trees = 0;                  // trees read so far
    bool sawTreesBlock = false;

    explicit NexusReader(const std::string& t) : text(t), sc(t) { sc.nexus = true; }

    // The latest token as a user would recognise it in a message.
    std::string shown(Tok t) const {
        switch (t) {
        case Tok::End:
            return "the end of the file";
        case Tok::Label:
            return forMessage(sc.label);
        default:
            return std::string{'\'', text[sc.tokStart], '\''};
        }
    }

    bool isWord(Tok t, const char* w) const { return t == Tok::Label && lower(sc.label) == w; }

    void read() {
        sc.next(); // #NEXUS
        for (Tok t; (t = sc.next()) != Tok::End;) {
            if (t == Tok::Semi) continue;
            if (!isWord(t, "begin"))
                inputErrorf("Unexpected %s on line %d of the NEXUS file: blocks start with BEGIN.\n",
                            shown(t).c_str(), sc.tokLine);
            const int beginLine = sc.tokLine;
            if (sc.next() != Tok::Label)
                inputErrorf("The BEGIN on line %d of the NEXUS file names no block.\n", beginLine);
            const std::string block = sc.label;
            if (Tok end = sc.next(); end != Tok::Semi)
                inputErrorf("Missing ';' after BEGIN %s on line %d.\n", forMessage(block).c_str(), beginLine);
            if (lower(block) == "trees") sawTreesBlock = true;
            readBlock(block, beginLine);
        }
        if (!sawTreesBlock) inputError("The NEXUS file has no TREES block.");
        if (trees == 0) inputError("The NEXUS file has no tree in its TREES block.");
    }

    [[noreturn]] void notClosed(const std::string& block, int beginLine) const {
        inputErrorf("The %s block that starts on line %d is not closed: END; is missing.\n",
                    forMessage(block).c_str(), beginLine);
    }

    // Commands up to END; (or ENDBLOCK;). Only a TREES block's TRANSLATE,
    // TREE and UTREE are read; every other command is skipped to its ';'.
    void readBlock(const std::string& block, int beginLine) {
        const bool treesBlock = lower(block) == "trees";
        Translation table;
        for (;;) {
            Tok t = sc.next();
            if (t == Tok::End) notClosed(block, beginLine);
            if (t == Tok::Semi) continue;
            if (isWord(t, "end") || isWord(t, "endblock")) {
                Tok semi = sc.next();
                if (semi != Tok::Semi && semi != Tok::End)
                    inputErrorf("Missing ';' after END on line %d.\n", sc.tokLine);
                return;
            }
            if (treesBlock && isWord(t, "translate")) {
                readTranslate(table, block, beginLine);
            } else if (treesBlock && (isWord(t, "tree") || isWord(t, "utree"))) {
                readTree(table, block, beginLine);
            } else {
                while ((t = sc.next()) != Tok::Semi)
                    if (t == Tok::End) notClosed(block, beginLine);
            }
        }
    }

    // Comma-separated "token name" pairs ended by ';' (a last ',' is let pass).
    void readTranslate(Translation& table, const std::string& block, int beginLine) {
        table.given = true;
        for (;;) {
            Tok t = sc.next();
            if (t == Tok::Semi) return;
            if (t == Tok::End) notClosed(block, beginLine);
            if (t != Tok::Label)
                inputErrorf("Bad TRANSLATE entry on line %d: %s where a token should stand.\n", sc.tokLine,
                            shown(t).c_str());
            std::string token = sc.label;
            const int line = sc.tokLine;
            t = sc.next();
            if (t != Tok::Label)
                inputErrorf("Bad TRANSLATE entry on line %d: the token %s has no name.\n", line,
                            forMessage(token).c_str());
            std::string name = sc.label;
            if (name.find_first_of("\r\n") != std::string::npos)
                inputErrorf("The TRANSLATE name on line %d runs over a line break.\n", sc.tokLine);
            if (!table.tokenLine.emplace(token, line).second)
                inputErrorf("The TRANSLATE token %s is given twice (lines %d and %d).\n",
                            forMessage(token).c_str(), table.tokenLine[token], line);
            if (auto [it, fresh] = table.nameLine.emplace(name, line); !fresh)
                inputErrorf("The TRANSLATE name %s is given twice (lines %d and %d).\n",
                            forMessage(name).c_str(), it->second, line);
            t = sc.next();
            if (t == Tok::End) notClosed(block, beginLine);
            if (t != Tok::Comma && t != Tok::Semi)
                inputErrorf("Missing ',' after the TRANSLATE entry of %s on line %d.\n",
                            forMessage(token).c_str(), line);
            table.name.emplace(std::move(token), std::move(name));
            if (t == Tok::Semi) return;
        }
    }

    // TREE [*] name = newick; the Newick text is copied with its leaf labels
    // translated, starting on the line where it stands.
    void readTree(const Translation& table, const std::string& block, int beginLine) {
        const int treeLine = sc.tokLine;
        Tok t = sc.next();
        if (t == Tok::Label && sc.label == "*") t = sc.next();
        std::string name;
        if (t == Tok::Label) {
            name = sc.label;
            t = sc.next();
        }
        if (t == Tok::End) notClosed(block, beginLine);
        if (t != Tok::Equals)
            inputErrorf("The TREE command on line %d has no '=' after its name.\n", treeLine);
        ++trees;
        names.push_back(std::move(name));

        const std::string gap(sc.line > outLine ? sc.line - outLine : 0, '\n');
        out += gap;
        outLine = sc.line;
        size_t copied = sc.i;
        sc.nexus = false;
        enum class Prev { Start, Leaf, Close };
        Prev prev = Prev::Start;
        for (bool done = false; !done;) {
            switch (sc.next()) {
            case Tok::End:
                notClosed(block, beginLine);
            case Tok::Semi:
                done = true;
                break;
            case Tok::Open:
            case Tok::Comma:
                prev = Prev::Start;
                break;
            case Tok::Close:
                prev = Prev::Close;
                break;
            case Tok::Colon:
                sc.skipBranchLength();
                break;
            case Tok::Equals: // not a token inside a tree
                break;
            case Tok::Label:
                // Leaf labels are translated, not the names of inner vertices
                // written after ')'. A label right after another (a missing
                // ',') is left for the reader to report.
                if (prev != Prev::Close && table.given) {
                    const std::string* name = table.lookUp(sc.label);
                    if (name == nullptr && prev == Prev::Start)
                        inputErrorf("Tree %d uses %s on line %d, which its TRANSLATE table does not hold.\n",
                                    trees, forMessage(sc.label).c_str(), sc.tokLine);
                    if (name != nullptr) {
                        out.append(text, copied, sc.tokStart - copied);
                        out += printedLabel(*name);
                        copied = sc.i;
                    }
                }
                if (prev == Prev::Start) prev = Prev::Leaf;
                break;
            }
        }
        out.append(text, copied, sc.i - copied);
        outLine = sc.line;
        sc.nexus = true;
    }
};

} // namespace

bool isNexus(const std::string& text) {
    size_t i = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (i < text.size() && isBlank(static_cast<unsigned char>(text[i]))) ++i;
    return startsWithNexus(text, i);
}

std::string nexusTrees(const std::string& text, std::vector<std::string>* names) {
    NexusReader r(text);
    r.read();
    if (names != nullptr) *names = std::move(r.names);
    return std::move(r.out);
}
