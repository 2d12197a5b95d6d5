// What the batch tests share: runs of the batch mode in this process
// (runMain) or as a child process of the binary, and the tables they write.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "driver/driver.h"

extern char** environ;

namespace batchtest {

inline const std::string kHeader =
    "i\tj\tshared_taxa\tvalue\tstatus\tseconds\tresolved_polytomies\tupper\tname_i\tname_j";

inline std::string data(const std::string& name) { return std::string(VORNIX_TEST_DATA) + "/batch/" + name; }

// Named by test and process, so that runs of several builds at once (an
// optimised and a sanitizer build on one machine) never share a file.
inline std::string temp(const std::string& name) {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    return testing::TempDir() + "vornix-batch-" + std::to_string(getpid()) + "-" + info->name() + "-" + name;
}

// A fresh folder of the test's own, for files whose names the table shows.
inline std::string tempDir(const std::string& name = "files") {
    const std::string dir = temp(name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir + "/";
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Folders on the way are made.
inline void writeFile(const std::string& path, const std::string& text) {
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder);
    std::ofstream(path, std::ios::binary) << text;
}

inline std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

inline std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out;
    size_t from = 0;
    for (size_t tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1)
        out.push_back(line.substr(from, tab - from));
    out.push_back(line.substr(from));
    return out;
}

// The table with its seconds column blanked: the one column that differs between runs.
inline std::string masked(const std::string& table) {
    std::string out;
    for (const std::string& line : lines(table)) {
        std::vector<std::string> f = fields(line);
        if (f.size() == 10 && f[0] != "i") f[5] = "-";
        for (size_t k = 0; k < f.size(); ++k) out += (k ? "\t" : "") + f[k];
        out += '\n';
    }
    return out;
}

// The table without its name columns (name_i, name_j), for tables of the
// same trees read from other files.
inline std::string withoutNames(const std::string& table) {
    std::string out;
    for (const std::string& line : lines(table)) {
        const std::vector<std::string> f = fields(line);
        for (size_t k = 0; k + 2 < f.size(); ++k) out += (k ? "\t" : "") + f[k];
        out += '\n';
    }
    return out;
}

// "@" and the list's path. (Not "@" + path: GCC 12 warns about that form, -Wrestrict.)
inline std::string listArg(const std::string& path) {
    std::string arg = "@";
    arg += path;
    return arg;
}

struct RunResult {
    int status = -1;
    std::string err;
};

// runMain in this process, standard error captured.
inline RunResult inProcess(std::vector<std::string> args) {
    args.insert(args.begin(), "Vornix64");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    RunResult r;
    testing::internal::CaptureStderr();
    r.status = runMain(static_cast<int>(args.size()), argv.data());
    r.err = testing::internal::GetCapturedStderr();
    return r;
}

// The table of a run that must succeed, written through --out.
inline std::string table(std::vector<std::string> args) {
    const std::string out = temp("table.tsv");
    std::remove(out.c_str());
    args.insert(args.end(), {"--out", out});
    RunResult r = inProcess(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    return readFile(out);
}

// The binary as a child process, standard output and error to files.
struct Child {
    pid_t pid = -1;
    std::string outFile, errFile;

    explicit Child(const std::vector<std::string>& args)
        : outFile(temp("child.out")), errFile(temp("child.err")) {
        std::vector<std::string> all{VORNIX_EXE};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&fa, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&fa);
    }
    // Exit status, or 128 + signal.
    int wait() {
        int ws = 0;
        while (waitpid(pid, &ws, 0) < 0 && errno == EINTR) {}
        return WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
    }
};

} // namespace batchtest
