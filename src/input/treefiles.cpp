/*
 * Turns command arguments into a flat list of tree files and gives the trees in them display
 * names. An argument starting with '@' is read as a list file, a directory is expanded to its
 * files, and other paths pass through unchecked. Results keep the order of the arguments, and
 * duplicates stay.
 */
#include "input/treefiles.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/fatal.h"
#include "input/loader.h"

namespace fs = std::filesystem;

namespace {

bool isDirectory(const std::string& path) {
    // The error code keeps this from throwing: a path that is missing or can't be examined counts
    // as no directory, and addPath passes it on as a file.
    std::error_code ec;
    return fs::is_directory(path, ec);
}

// Its regular files (links followed), hidden ones left out, by name.
void addDirectory(const std::string& dir, std::vector<std::string>& out) {
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(dir, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code typeEc;
        if (name.empty() || name[0] == '.' || !fs::is_regular_file(it->path(), typeEc)) continue;
        names.push_back(name);
    }
    // Catches a failure to open the directory as well as one midway, since a failed increment also
    // sets ec and ends the loop.
    if (ec) inputErrorf("Failed to open %s\n", dir.c_str());
    if (names.empty()) inputErrorf("The directory %s holds no tree files.\n", dir.c_str());
    // Directory iteration has no fixed order. Names sort as plain strings, so 10.nwk comes before
    // 2.nwk.
    std::sort(names.begin(), names.end());
    const std::string prefix = dir.back() == '/' ? dir : dir + "/";
    for (const std::string& name : names) out.push_back(prefix + name);
}

void addPath(const std::string& path, std::vector<std::string>& out) {
    if (isDirectory(path))
        addDirectory(path, out);
    else
        out.push_back(path);
}

void addList(const std::string& list, std::vector<std::string>& out) {
    const std::string text = readWholeFile(list.c_str());
    const fs::path folder = fs::path(list).parent_path();
    const size_t before = out.size();
    for (size_t from = 0; from < text.size();) {
        size_t eol = text.find('\n', from);
        if (eol == std::string::npos) eol = text.size();
        size_t a = from, b = eol;
        // Without a final newline this becomes text.size() + 1, which still ends the loop.
        from = eol + 1;
        while (a < b && (text[a] == ' ' || text[a] == '\t')) ++a;
        while (b > a && (text[b - 1] == ' ' || text[b - 1] == '\t' || text[b - 1] == '\r')) --b;
        if (a == b || text[a] == '#') continue;
        const fs::path entry(text.substr(a, b - a));
        // Relative entries start from the list's own folder: a.nwk in sets/all.txt becomes
        // sets/a.nwk. An entry starting with '@' is taken as a path, so lists don't nest.
        addPath(entry.is_absolute() || folder.empty() ? entry.string() : (folder / entry).string(), out);
    }
    if (out.size() == before) inputErrorf("The list %s names no tree files.\n", list.c_str());
}

} // namespace

std::vector<std::string> treeFilePaths(const std::vector<std::string>& args) {
    std::vector<std::string> out;
    for (const std::string& arg : args) {
        if (!arg.empty() && arg[0] == '@')
            addList(arg.substr(1), out);
        else
            addPath(arg, out);
    }
    return out;
}

std::string fileStem(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    // Only the last extension goes: a.b.nwk gives a.b, while .nwk stays whole.
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

std::vector<std::string> treeNames(const std::string& path, size_t trees,
                                   const std::vector<std::string>& nexusNames) {
    const std::string stem = fileStem(path);
    std::vector<std::string> names(trees);
    for (size_t k = 0; k < trees; ++k) {
        // Numbers follow the position in the file: three trees in a.nwk, the second named x, give
        // a:1, x and a:3.
        if (k < nexusNames.size() && !nexusNames[k].empty())
            names[k] = nexusNames[k];
        else
            names[k] = trees == 1 ? stem : stem + ":" + std::to_string(k + 1);
    }
    return names;
}
