/*
 * Keeps a text record beside a result table that tells which settings and input files the run had,
 * and compares a new run with it. The constructor writes the settings and addFile appends one line
 * per file, so the order of the addFile calls is part of the record. Two runs agree only when
 * their texts are equal byte for byte; otherwise the first line that differs is turned into a
 * reason for the user. The record is replaced through a temporary file.
 */
#include "batch/record.h"

#include <charconv>
#include <cstdio>
#include <vector>

#include "batch/table.h"
#include "core/fatal.h"
#include "input/treefiles.h"

namespace {

constexpr char kFirstLine[] = "Vornix64 batch record 1";
constexpr char kTreeFile[] = "tree-file";
constexpr char kReference[] = "reference";

// The shortest text that reads back as v, so that 10 and 10.0 agree.
std::string shortest(double v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    // to_chars writes no terminating zero, so the end comes from r.ptr.
    return std::string(buf, r.ptr);
}

std::string rootValue(const TreePrep& prep) {
    switch (prep.root) {
    case TreePrep::Root::AsWritten:
        return "no";
    case TreePrep::Root::Midpoint:
        return "midpoint";
    case TreePrep::Root::Best:
        return "best";
    case TreePrep::Root::Outgroup:
        break;
    }
    // Names are joined in the order given: outgroup taxa A and B yield "outgroup:A,B", and B,A
    // counts as another setting.
    std::string out = "outgroup:";
    for (size_t k = 0; k < prep.outgroup.size(); ++k) out += (k ? "," : "") + prep.outgroup[k];
    return out;
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> out;
    // A final newline adds no empty line: "a\nb\n" gives two lines, and empty text gives none.
    for (size_t from = 0; from < text.size();) {
        size_t eol = text.find('\n', from);
        if (eol == std::string::npos) eol = text.size();
        out.push_back(text.substr(from, eol - from));
        from = eol + 1;
    }
    return out;
}

// A line's fields.
std::vector<std::string> fieldsOf(const std::string& line) {
    std::vector<std::string> out;
    size_t from = 0;
    for (size_t tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1)
        out.push_back(line.substr(from, tab - from));
    // The rest after the last tab is added even when empty, so there is at least one field and
    // callers may take [0] of any line.
    out.push_back(line.substr(from));
    return out;
}

// A setting as the command line says it: "-HN", "--time-limit 10", "no --root".
std::string shown(const std::string& key, const std::string& value) {
    // The keys "option" and "mode" have values that are flags already.
    if (key.rfind("--", 0) != 0) return value;
    if (value == "no") return "no " + key;
    if (value == "yes") return key;
    return key + " " + value;
}

size_t filesIn(const std::vector<std::string>& lines) {
    size_t n = 0;
    for (const std::string& line : lines) n += fieldsOf(line)[0] == kTreeFile;
    return n;
}

// Why line k of the two records differs, where the earlier lines agree.
std::string lineDifference(const std::vector<std::string>& theirs, const std::vector<std::string>& ours,
                           size_t k) {
    // Either the first lines differ, or one record ends where the other goes on. With two tree
    // files against three and all earlier lines equal, the file counts give the reason.
    if (k == 0 || k >= theirs.size() || k >= ours.size()) {
        if (k > 0 && filesIn(theirs) != filesIn(ours))
            return "its run read " + std::to_string(filesIn(theirs)) + " tree files, this one reads " +
                   std::to_string(filesIn(ours));
        return "its record is not one this version reads";
    }
    const std::vector<std::string> a = fieldsOf(theirs[k]), b = fieldsOf(ours[k]);
    // Lines of different kinds met, so their values cannot be compared; a different number of tree
    // files explains this best and is tried first.
    if (a[0] != b[0] || a.size() != b.size()) {
        if (filesIn(theirs) != filesIn(ours))
            return "its run read " + std::to_string(filesIn(theirs)) + " tree files, this one reads " +
                   std::to_string(filesIn(ours));
        return "its record is not one this version reads";
    }
    // Settings have two fields, a key and a value; file lines have four: kind, name, size and
    // digest.
    if (a.size() == 2) return "its run had " + shown(a[0], a[1]) + ", this one has " + shown(b[0], b[1]);
    std::string which = "the reference";
    if (a[0] == kTreeFile) {
        size_t place = 0;
        // Counts tree files up to and including line k, so the number shown starts from 1. Lines
        // before k agree, so the place is the same in both records.
        for (size_t m = 0; m <= k; ++m) place += fieldsOf(ours[m])[0] == kTreeFile;
        which = "tree file " + std::to_string(place);
    }
    if (a[1] != b[1]) return "its " + which + " was " + a[1] + ", this one's is " + b[1];
    // The names agree here, so the size or the digest differs.
    return "the content of " + which + ", " + a[1] + ", has changed since";
}

} // namespace

uint64_t fnv1a64(const std::string& bytes) {
    uint64_t h = 14695981039346656037ULL;
    // The unsigned char keeps bytes above 127 from being sign-extended before the XOR; the product
    // wraps modulo 2^64.
    for (unsigned char ch : bytes) {
        h ^= ch;
        h *= 1099511628211ULL;
    }
    return h;
}

// The output file and the number of threads are not recorded, so a run that differs only in --out
// or --jobs still matches. Settings left off are written as "no", which keeps each setting on the
// same line in every record.
RunRecord::RunRecord(const BatchOptions& o) {
    text_ = std::string(kFirstLine) + "\n";
    add("option", o.job == kHN ? "-HN" : "-rSPRDist");
    add("mode", o.pairwise ? "--pairwise" : "--against");
    add("--soft-polytomies", o.softPolytomies ? "yes" : "no");
    add("--collapse-support", o.prep.collapse ? shortest(o.prep.collapseBelow) : "no");
    add("--root", rootValue(o.prep));
    add("--time-limit", o.timeLimit > 0 ? shortest(o.timeLimit) : "no");
    add("--shard", std::to_string(o.shardK) + "/" + std::to_string(o.shardM));
}

void RunRecord::add(const std::string& key, const std::string& value) {
    text_ += key + "\t" + tableField(value) + "\n";
}

void RunRecord::addFile(bool reference, const std::string& path, const std::string& bytes) {
    // Only the name after the last '/' is kept, so the same file read from another directory still
    // matches: "data/a.nwk" is recorded as "a.nwk".
    const size_t slash = path.find_last_of('/');
    char digest[32];
    std::snprintf(digest, sizeof digest, "fnv1a64:%016llx", static_cast<unsigned long long>(fnv1a64(bytes)));
    text_ += std::string(reference ? kReference : kTreeFile) + "\t" +
             tableField(slash == std::string::npos ? path : path.substr(slash + 1)) + "\t" +
             std::to_string(bytes.size()) + "\t" + digest + "\n";
}

std::string recordFile(const std::string& table) { return table + ".record"; }

std::string recordDifference(const std::string& table, const RunRecord& record) {
    const std::string file = recordFile(table);
    FILE* fp = std::fopen(file.c_str(), "rb");
    if (fp == nullptr) return "there is no " + file + " beside it to say which run wrote it";
    std::string text;
    char buf[65536];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, fp)) > 0;) text.append(buf, n);
    // The read loop ends alike at the end of the file and on an error; ferror tells them apart and
    // must be asked before fclose.
    const bool bad = std::ferror(fp) != 0;
    std::fclose(fp);
    if (bad) return "its record " + file + " cannot be read";
    if (text == record.text()) return "";
    const std::vector<std::string> theirs = splitLines(text), ours = splitLines(record.text());
    size_t k = 0;
    while (k < theirs.size() && k < ours.size() && theirs[k] == ours[k]) ++k;
    // If the texts differ only in the final newline, k reaches the end of both lists and the
    // record is reported as unreadable by this version.
    return lineDifference(theirs, ours, k);
}

void writeRecord(const std::string& table, const RunRecord& record) {
    // The text goes to a second file that is then renamed, so a write that fails leaves an earlier
    // record as it was.
    const std::string file = recordFile(table), temp = file + ".new";
    FILE* fp = std::fopen(temp.c_str(), "wb");
    if (fp == nullptr) inputErrorf("Failed to open %s for writing.\n", temp.c_str());
    const std::string& text = record.text();
    bool ok = std::fwrite(text.data(), 1, text.size(), fp) == text.size();
    // Buffered bytes may fail to reach the disk only at fclose, so its result counts too; it
    // stands before ok so that the file is closed even after a short write.
    ok = std::fclose(fp) == 0 && ok;
    if (!ok || std::rename(temp.c_str(), file.c_str()) != 0) {
        std::remove(temp.c_str());
        inputErrorf("Failed to write %s.\n", file.c_str());
    }
}
