#include "network/enewick.h"

#include <algorithm>
#include <map>
#include <unordered_set>
#include <utility>

#include "core/fatal.h"
#include "input/input.h"
#include "input/scanner.h"

namespace {

bool isDelimiter(char ch) {
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' ||
           newick::isSpecial(static_cast<unsigned char>(ch));
}

class Reader {
public:
    Reader(const std::string& text, bool marks, const char* what, int number)
        : s_(text), marks_(marks), what_(what), number_(number) {}

    // The next network, or false at the end of the text.
    bool next(Network& out) {
        skip();
        if (i_ >= s_.size()) return false;
        n_ = Network{};
        byMark_.clear();
        occurrences_.clear();
        leaves_.clear();
        seq_ = 0;
        auto [root, seq] = item();
        (void)seq;
        skip();
        if (i_ >= s_.size() || s_[i_] != ';')
            fail(i_ >= s_.size() ? "no ';' at its end" : "text after its end");
        ++i_;
        n_.root = root;
        finish();
        out = std::move(n_);
        ++number_;
        return true;
    }

    [[noreturn]] void fail(const std::string& what) {
        inputErrorf("%s %d: %s.\n", what_, number_, what.c_str());
    }

private:
    const std::string& s_;
    size_t i_ = 0;
    bool marks_;
    const char* what_;
    int number_;
    Network n_;
    std::map<std::string, int> byMark_;
    // per reticulation: (text position of the occurrence, parent)
    std::map<int, std::vector<std::pair<int, int>>> occurrences_;
    std::unordered_set<std::string> leaves_;
    int seq_ = 0;

    void skip() {
        while (i_ < s_.size()) {
            const char ch = s_[i_];
            if (ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r') {
                ++i_;
            } else if (ch == '[') {
                const size_t close = s_.find(']', i_);
                if (close == std::string::npos) fail("a comment is not closed");
                i_ = close + 1;
            } else {
                break;
            }
        }
    }

    std::string plainRun() {
        const size_t from = i_;
        while (i_ < s_.size() && !isDelimiter(s_[i_])) ++i_;
        return s_.substr(from, i_ - from);
    }

    // A label, quoted or not, and the reticulation name after its '#'.
    void label(std::string& name, std::string& mark) {
        skip();
        if (i_ < s_.size() && (s_[i_] == '\'' || s_[i_] == '"')) {
            const char q = s_[i_++];
            for (;;) {
                if (i_ >= s_.size()) fail("a quoted label is not closed");
                if (s_[i_] == q) {
                    if (q == '\'' && i_ + 1 < s_.size() && s_[i_ + 1] == '\'') {
                        name += q;
                        i_ += 2;
                        continue;
                    }
                    ++i_;
                    break;
                }
                name += s_[i_++];
            }
            if (marks_ && i_ < s_.size() && s_[i_] == '#') {
                ++i_;
                mark = plainRun();
                if (mark.empty()) fail("a '#' without a name");
            }
            return;
        }
        name = plainRun();
        const size_t hash = marks_ ? name.find('#') : std::string::npos;
        if (hash != std::string::npos) {
            mark = name.substr(hash + 1);
            name.resize(hash);
            if (mark.empty()) fail("a '#' without a name");
        }
    }

    void lengths() {
        skip();
        while (i_ < s_.size() && s_[i_] == ':') {
            ++i_;
            skip();
            plainRun();
            skip();
        }
    }

    int reticulation(const std::string& mark) {
        auto [it, fresh] = byMark_.emplace(mark, 0);
        if (fresh) {
            it->second = n_.add();
            n_.v[it->second].mark = mark;
        }
        return it->second;
    }

    int leaf(const std::string& name) {
        const std::string shown = printedLabel(name);
        if (!leaves_.insert(shown).second) fail("the taxon " + shown + " occurs twice");
        const int x = n_.add();
        n_.v[x].label = shown;
        return x;
    }

    // One subtree; returns its vertex and the text position of the occurrence.
    std::pair<int, int> item() {
        skip();
        std::vector<std::pair<int, int>> kids;
        const bool group = i_ < s_.size() && s_[i_] == '(';
        if (group) {
            ++i_;
            for (;;) {
                kids.push_back(item());
                skip();
                if (i_ < s_.size() && s_[i_] == ',') {
                    ++i_;
                    continue;
                }
                if (i_ < s_.size() && s_[i_] == ')') {
                    ++i_;
                    break;
                }
                fail(i_ >= s_.size() ? "it ends before a group is closed" : "a ',' or ')' is missing");
            }
        }
        const int seq = seq_++;
        std::string name, mark;
        label(name, mark);
        lengths();
        if (mark.empty()) {
            if (!group) {
                if (name.empty()) fail("a leaf without a label");
                return {leaf(name), seq};
            }
            const int x = n_.add();
            attach(x, kids);
            return {x, seq};
        }
        const int r = reticulation(mark);
        NetVertex& rv = n_.v[r];
        if (group) {
            if (!rv.children.empty()) fail("#" + mark + " has two subtrees");
            attach(r, kids);
        } else if (!name.empty()) {
            if (rv.children.empty()) {
                const int x = leaf(name);
                n_.link(r, x);
            } else if (rv.children.size() != 1 || n_.v[rv.children[0]].label != printedLabel(name)) {
                fail("#" + mark + " has two subtrees");
            }
        }
        return {r, seq};
    }

    void attach(int x, const std::vector<std::pair<int, int>>& kids) {
        for (auto [k, seq] : kids) {
            n_.v[x].children.push_back(k);
            if (n_.isReticulation(k))
                occurrences_[k].push_back({seq, x});
            else
                n_.v[k].parents.push_back(x);
        }
    }

    // Parents in text order, and the checks that need the whole network.
    void finish() {
        if (n_.isReticulation(n_.root)) fail("the root is a reticulation");
        for (auto& [r, occ] : occurrences_) {
            std::sort(occ.begin(), occ.end());
            for (auto [seq, p] : occ) n_.v[r].parents.push_back(p);
        }
        for (const NetVertex& x : n_.v)
            if (!x.mark.empty() && x.children.empty()) fail("#" + x.mark + " has no subtree");
        // A cycle: a vertex met again while it is on the path from the root.
        std::vector<char> state(n_.v.size(), 0);
        std::vector<std::pair<int, size_t>> stack{{n_.root, 0}};
        state[n_.root] = 1;
        while (!stack.empty()) {
            auto& [u, k] = stack.back();
            if (k == n_.v[u].children.size()) {
                state[u] = 2;
                stack.pop_back();
                continue;
            }
            const int ch = n_.v[u].children[k++];
            if (state[ch] == 1) fail("#" + n_.v[ch].mark + " lies below itself");
            if (state[ch] == 0) {
                state[ch] = 1;
                stack.push_back({ch, 0});
            }
        }
    }
};

} // namespace

std::vector<Network> readNetworks(const std::string& text) {
    Reader r(text, true, "Network", 1);
    std::vector<Network> out;
    Network n;
    while (r.next(n)) out.push_back(std::move(n));
    if (out.empty()) inputError("The network file holds no network.");
    return out;
}

Network readTree(const std::string& text, int number) {
    Reader r(text, false, "Tree", number);
    Network n;
    if (!r.next(n)) r.fail("it is empty");
    return n;
}
