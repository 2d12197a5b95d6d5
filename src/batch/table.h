// The pairs of a batch run and the table it writes: one tab-separated row per
// pair, in the order of the pairs, under one header line.
#pragma once

#include <string>
#include <utility>
#include <vector>

// Every pair (i, j) with i < j of n trees, row by row; or, against a
// reference, (i, -1) for every tree i.
class PairList {
public:
    PairList(long long trees, bool pairwise);
    long long size() const { return size_; }
    // The pair at position p (0 <= p < size()).
    std::pair<long long, long long> at(long long p) const;

private:
    bool pairwise_;
    long long size_;
    std::vector<long long> rowStart_; // pairwise: position of (i, i+1)
};

// The half-open range of positions that shard k (from 1) of m solves: slices
// in order whose sizes differ by one at most.
std::pair<long long, long long> shardRange(long long size, long long k, long long m);

extern const char* const kTableHeader; // without its newline

struct PairRow {
    long long i = 0, j = 0; // j = -1: the reference
    int sharedTaxa = -1;    // -1: not known (the pair failed before)
    std::string value;      // a number, ">=k" after a timeout, or empty
    std::string status;     // ok, timeout, too-few-shared-taxa, error: ...
    double seconds = 0;
    int resolvedPolytomies = -1; // -1: not known
    std::string upper;           // after a timeout: a number the value does not exceed; else empty
};

// The row as written, with its newline: the fields of row, then the names
// of its two trees (name_i, name_j).
std::string formatRow(const PairRow& row, const std::string& nameI, const std::string& nameJ);

// Text as one field: tabs and line breaks become blanks.
std::string tableField(std::string text);

// Ends the run with the one line that refuses file as --out: it is not the
// table of this run, for the reason why.
[[noreturn]] void refuseTable(const std::string& file, const std::string& why);

// What an earlier run of the same command left in its table: how many of the
// slice's pairs it holds (they must be its first ones, in order) and the
// length of the file up to the end of its last complete row, where new rows
// go. A missing or empty file (or one cut short inside the header) holds none
// and gets the header again. Throws Failure when the file is not such a table.
struct ResumePoint {
    long long done = 0;
    long long keepBytes = 0; // 0: write the file anew
};
ResumePoint readResumePoint(const std::string& file, const PairList& pairs, long long first, long long last);
