// The record of a batch table: what its rows depend on, kept beside the
// table written with --out as FILE.record, so that a run resumes only a table
// that the same command began on the same inputs. The table itself stays a
// plain TSV that every reader takes as it is.
//
// The record is text, one "key<TAB>value" line each: the option, the mode,
// every flag that changes a row's value (--soft-polytomies,
// --collapse-support, --root, --time-limit: a limit decides which rows are
// bounds) and the shard (which decides the rows); then the reference and the
// collection's files in order, each by its name without folders (the table's
// names come from it), its size and an FNV-1a 64 digest of its bytes. Not
// in it: --jobs and --out, which change no row.
#pragma once

#include <cstdint>
#include <string>

#include "batch/options.h"

// FNV-1a, 64 bits, of the bytes: a fast check against files changed by
// accident (with the size beside it), not against forgery.
uint64_t fnv1a64(const std::string& bytes);

class RunRecord {
public:
    explicit RunRecord(const BatchOptions& o);
    // A file the run reads, with the bytes it read: the reference, or the
    // next file of the collection.
    void addFile(bool reference, const std::string& path, const std::string& bytes);
    const std::string& text() const { return text_; }

private:
    void add(const std::string& key, const std::string& value);
    std::string text_;
};

// Where the record of table lies.
std::string recordFile(const std::string& table);

// Why the record beside table is not this run's, in words for the refusal
// ("its run had -rSPRDist, this one has -HN"); empty when it is.
std::string recordDifference(const std::string& table, const RunRecord& record);

// Writes the record beside table, whole or not at all (a temporary file
// renamed). Throws Failure with one line when it cannot.
void writeRecord(const std::string& table, const RunRecord& record);
