#include "batch/table.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/fatal.h"

const char* const kTableHeader =
    "i\tj\tshared_taxa\tvalue\tstatus\tseconds\tresolved_polytomies\tupper\tname_i\tname_j";

PairList::PairList(long long trees, bool pairwise) : pairwise_(pairwise) {
    if (!pairwise) {
        size_ = trees;
        return;
    }
    size_ = 0;
    rowStart_.reserve(trees > 0 ? trees : 0);
    for (long long i = 0; i < trees; ++i) {
        rowStart_.push_back(size_);
        size_ += trees - 1 - i;
    }
}

std::pair<long long, long long> PairList::at(long long p) const {
    if (!pairwise_) return {p, -1};
    // The last row that starts at or before p; rows of length 0 (the last) never match.
    auto it = std::upper_bound(rowStart_.begin(), rowStart_.end() - 1, p);
    const long long i = (it - rowStart_.begin()) - 1;
    return {i, i + 1 + (p - rowStart_[i])};
}

std::pair<long long, long long> shardRange(long long size, long long k, long long m) {
    // size * k can overflow for huge lists: split into whole and remainder.
    auto edge = [&](long long s) { return (size / m) * s + (size % m) * s / m; };
    return {edge(k - 1), edge(k)};
}

namespace {

void appendNumber(std::string& out, long long v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lld", v);
    out += buf;
}

// The i and j fields.
std::string pairFields(long long i, long long j, const char* sep = "\t") {
    std::string out;
    appendNumber(out, i);
    out += sep;
    if (j < 0)
        out += "ref";
    else
        appendNumber(out, j);
    return out;
}

} // namespace

// Tabs and line breaks would break the row; messages may quote labels that
// hold them, and names come from file names and NEXUS names.
std::string tableField(std::string text) {
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
    return text;
}

void refuseTable(const std::string& file, const std::string& why) {
    inputErrorf("%s is not the table of this run (%s); give another --out or remove the file.\n",
                file.c_str(), why.c_str());
}

std::string formatRow(const PairRow& row, const std::string& nameI, const std::string& nameJ) {
    std::string out = pairFields(row.i, row.j);
    out += '\t';
    if (row.sharedTaxa >= 0) appendNumber(out, row.sharedTaxa);
    out += '\t';
    out += row.value;
    out += '\t';
    out += tableField(row.status);
    out += '\t';
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", row.seconds);
    out += buf;
    out += '\t';
    if (row.resolvedPolytomies >= 0) appendNumber(out, row.resolvedPolytomies);
    out += '\t';
    out += row.upper;
    out += '\t';
    out += tableField(nameI);
    out += '\t';
    out += tableField(nameJ);
    out += '\n';
    return out;
}

ResumePoint readResumePoint(const std::string& file, const PairList& pairs, long long first, long long last) {
    ResumePoint r;
    FILE* fp = std::fopen(file.c_str(), "rb");
    if (fp == nullptr) return r; // nothing to resume; opening for writing reports any problem
    std::string text;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, fp)) > 0) text.append(buf, n);
    const bool bad = std::ferror(fp) != 0;
    std::fclose(fp);
    if (bad) inputErrorf("Failed to read %s.\n", file.c_str());

    const std::string header = std::string(kTableHeader) + "\n";
    if (text.size() < header.size() && header.compare(0, text.size(), text) == 0) return r;
    if (text.compare(0, header.size(), header) != 0) refuseTable(file, "its first line is not the header");
    size_t pos = header.size();
    long long rows = 0;
    for (;;) {
        const size_t eol = text.find('\n', pos);
        if (eol == std::string::npos) break; // a row cut short by a kill is written again
        const std::string line = text.substr(pos, eol - pos);
        if (first + rows >= last) refuseTable(file, "it holds more rows than this run's pairs");
        const auto [i, j] = pairs.at(first + rows);
        const std::string want = pairFields(i, j) + '\t';
        if (line.compare(0, want.size(), want) != 0 || std::count(line.begin(), line.end(), '\t') != 9)
            refuseTable(file,
                        "row " + std::to_string(rows + 1) + " is not the pair " + pairFields(i, j, " "));
        ++rows;
        pos = eol + 1;
    }
    r.done = rows;
    r.keepBytes = static_cast<long long>(pos);
    return r;
}
