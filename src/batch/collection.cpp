/*
 * Cuts a file's text into single trees and reads each one against the shared taxon table,
 * appending to the collection. A tree that fails to read stays in its place with its message,
 * while a fault of the file as a whole throws. The trees are appended before those file checks, so
 * out may already have grown when Failure comes. A reference file goes through the same reader
 * into a collection of its own, where a stored message becomes a Failure.
 */
#include "batch/collection.h"

#include "core/fatal.h"
#include "input/input.h"
#include "input/treefiles.h"
#include "input/treeprep.h"

namespace {

// Blanks and [comments] only.
bool onlyBlanks(const std::string& s, size_t from) {
    for (size_t i = from; i < s.size(); ++i) {
        if (s[i] == '[') {
            // Leaves i on the ']', which the loop's ++i then steps past; a comment that never
            // closes counts as text.
            i = s.find(']', i);
            if (i == std::string::npos) return false;
        } else if (s[i] != ' ' && s[i] != '\t' && s[i] != '\n' && s[i] != '\r') {
            return false;
        }
    }
    return true;
}

} // namespace

void readTreeFile(const std::string& file, const std::string& bytes, TaxonTable& taxa, const TreePrep* prep,
                  Collection& out) {
    std::vector<std::string> nexusNames;
    const std::string text = treeFileText(bytes, &nexusNames);
    const std::vector<std::string> texts = splitTrees(text);
    // Adds up the lengths of the pieces to find where the last tree ends, with a leading byte
    // order mark counted apart.
    size_t pos = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    int line = 1;
    out.trees.reserve(out.trees.size() + texts.size());
    for (const std::string& t : texts) {
        if (prep == nullptr || !prep->active()) {
            out.trees.push_back(readGeneTree(t, line, taxa));
        } else {
            try {
                out.trees.push_back(readGeneTree(prepareTree(t, line, *prep), line, taxa));
            } catch (const Failure& f) {
                GeneTree bad;
                bad.error = f.text.substr(0, f.text.find('\n'));
                out.trees.push_back(std::move(bad));
            }
        }
        // Counted after the read, so that line is still where t starts when messages are made.
        for (char ch : t) line += ch == '\n';
        pos += t.size();
    }
    if (!onlyBlanks(text, pos)) inputErrorf("The last tree of %s has no ';' at its end.\n", file.c_str());
    if (texts.empty()) inputErrorf("%s holds no trees.\n", file.c_str());
    for (std::string& name : treeNames(file, texts.size(), nexusNames)) out.names.push_back(std::move(name));
}

GeneTree readReferenceTree(const std::string& file, const std::string& bytes, TaxonTable& taxa,
                           std::string& name) {
    Collection ref;
    readTreeFile(file, bytes, taxa, nullptr, ref);
    if (ref.trees.size() != 1)
        inputErrorf("The reference file %s must hold one tree; it holds %zu.\n", file.c_str(),
                    ref.trees.size());
    if (!ref.trees[0].error.empty())
        inputErrorf("The reference tree in %s cannot be read: %s\n", file.c_str(),
                    ref.trees[0].error.c_str());
    name = std::move(ref.names[0]);
    return std::move(ref.trees[0]);
}
