// Collections named by files, directories and lists, and the names their
// trees get in a table.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/fatal.h"
#include "input/treefiles.h"

namespace fs = std::filesystem;

namespace {

// A scratch folder for the test, removed with it.
struct Scratch {
    fs::path dir;
    Scratch() {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        // The test's name and the process id go into the folder name, so tests run at the same
        // time in separate processes do not write into each other's files.
        dir = fs::temp_directory_path() /
              ("vornix_treefiles_" + std::string(info->name()) + "_" + std::to_string(::getpid()));
        // A folder left by an earlier process with the same id would add stray files to the
        // directory listings compared below.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~Scratch() {
        // With an error_code, remove_all reports a failed removal there instead of throwing out of
        // the destructor, which would end the program.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // Creates missing parent folders first, so a name such as "genes/sub/inner.nwk" needs no
    // setup. The default text serves the tests where only the file's name matters.
    std::string write(const std::string& name, const std::string& text = "(A,B);\n") const {
        const fs::path p = dir / name;
        fs::create_directories(p.parent_path());
        // The unnamed stream closes at the end of this statement, so the file is complete before
        // its path is returned. Binary mode keeps "\r\n" as given.
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }
    std::string path(const std::string& name) const { return (dir / name).string(); }
};

// "@" and the list's path. (Not "@" + path: GCC 12 warns about that form, -Wrestrict.)
std::string listArg(const std::string& path) {
    std::string arg = "@";
    arg += path;
    return arg;
}

// Gives the text of the Failure that fn throws. A normal return gives "(no failure)", which equals
// none of the expected messages, and other exceptions pass through to the test framework.
std::string failureOf(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const Failure& f) {
        return f.text;
    }
    return "(no failure)";
}

// Byte order puts 'G' before 'g', and gene10 before gene9 because '1' sorts before '9'. The dot
// file and the contents of the subfolder stay out.
TEST(TreeFiles, ADirectoryGivesItsRegularFilesInByteOrder) {
    Scratch s;
    for (const char* name : {"genes/gene9.nwk", "genes/gene10.nwk", "genes/Gene1.nwk", "genes/.hidden",
                             "genes/sub/inner.nwk", "other.nwk"})
        s.write(name);
    fs::create_symlink(s.path("other.nwk"), s.path("genes/link.nwk"));
    // A link counts under its own name when it leads to a regular file; this one leads nowhere and
    // must not be listed.
    fs::create_symlink(s.path("missing.nwk"), s.path("genes/broken.nwk"));
    const std::vector<std::string> want{s.path("genes/Gene1.nwk"), s.path("genes/gene10.nwk"),
                                        s.path("genes/gene9.nwk"), s.path("genes/link.nwk")};
    EXPECT_EQ(treeFilePaths({s.path("genes")}), want);
    EXPECT_EQ(treeFilePaths({s.path("genes") + "/"}), want); // no doubled '/'
}

TEST(TreeFiles, AListNamesPathsBesideItselfOrAbsolute) {
    Scratch s;
    s.write("lists/a.nwk");
    s.write("lists/dir/b.nwk");
    s.write("lists/dir/c.nwk");
    s.write("d.nwk");
    // Covers padding, a '\r', an indented comment, a directory that is expanded in place, an
    // absolute path, and a '..' that stays in the result unresolved.
    s.write("lists/genes.txt", "# genes of the study\n\n  a.nwk  \r\n\t# dropped\ndir\r\n" + s.path("d.nwk") +
                                   "\n../d.nwk\n@a.nwk\n");
    EXPECT_EQ(treeFilePaths({listArg(s.path("lists/genes.txt"))}),
              (std::vector<std::string>{s.path("lists/a.nwk"), s.path("lists/dir/b.nwk"),
                                        s.path("lists/dir/c.nwk"), s.path("d.nwk"), s.path("lists/../d.nwk"),
                                        s.path("lists/@a.nwk")})); // no lists of lists: a path like any
    // Arguments keep their order; a missing file is left for the reader to refuse.
    EXPECT_EQ(treeFilePaths({s.path("d.nwk"), s.path("lists/dir"), s.path("none.nwk")}),
              (std::vector<std::string>{s.path("d.nwk"), s.path("lists/dir/b.nwk"), s.path("lists/dir/c.nwk"),
                                        s.path("none.nwk")}));
}

TEST(TreeFiles, EmptyDirectoriesAndListsAreRefusedInOneLine) {
    Scratch s;
    fs::create_directories(s.path("empty"));
    s.write("only_hidden/.x");
    s.write("blank.txt", "\n# nothing\n  \n");
    const std::pair<std::string, std::string> cases[] = {
        {s.path("empty"), "The directory " + s.path("empty") + " holds no tree files.\n"},
        {s.path("only_hidden"), "The directory " + s.path("only_hidden") + " holds no tree files.\n"},
        {listArg(s.path("blank.txt")), "The list " + s.path("blank.txt") + " names no tree files.\n"},
        {listArg(s.path("missing.txt")), "Failed to open " + s.path("missing.txt") + "\n"},
    };
    // Each argument gets a call of its own, since the first failure ends the call.
    for (const auto& [arg, message] : cases) EXPECT_EQ(failureOf([&] { treeFilePaths({arg}); }), message);
}

TEST(TreeFiles, NamesComeFromTheFileOrItsNexusNames) {
    // Only the last extension is cut. A dot in a folder's name or at the start of the file's name
    // does not begin one.
    const std::pair<const char*, const char*> stems[] = {
        {"genes/gene0001.treefile", "gene0001"},
        {"a.b.nwk", "a.b"},
        {"noext", "noext"},
        {"dir.v2/tree", "tree"},
        {".hidden", ".hidden"},
        {"x.", "x"},
    };
    for (auto [path, stem] : stems) EXPECT_EQ(fileStem(path), stem) << path;
    EXPECT_EQ(treeNames("g/gene7.nwk", 1, {}), std::vector<std::string>{"gene7"});
    EXPECT_EQ(treeNames("g/genes.nwk", 3, {}), (std::vector<std::string>{"genes:1", "genes:2", "genes:3"}));
    // An empty name falls back to the file's stem and the tree's position counted from 1, so the
    // second tree becomes "run:2".
    EXPECT_EQ(treeNames("run.trees", 3, {"STATE_0", "", "STATE_2"}),
              (std::vector<std::string>{"STATE_0", "run:2", "STATE_2"}));
    EXPECT_EQ(treeNames("one.nex", 1, {"gene_17"}), std::vector<std::string>{"gene_17"});
}

} // namespace
