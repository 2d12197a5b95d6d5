/*
 * Runs a single job with its text output discarded and turns the results left in the run context
 * into one JSON object. Control enters at runJsonMain or directly at reportedRun, which redirects
 * the output, calls runSingle, measures the time and passes the context to reportJson. A Failure
 * or a failed allocation leaves that path and becomes an object with just an error member. The
 * context is the shared state: its report must be switched to keep records before the run, and it
 * is read after the run has returned.
 */
#include "driver/report.h"

#include <stdio.h> // fopencookie

#include <chrono>
#include <cstring>
#include <memory>
#include <new>

#include "core/fatal.h"
#include "core/job.h"
#include "core/output.h"
#include "driver/flags.h"
#include "driver/help.h"

namespace {

// A stream that takes everything and keeps nothing: the text report of a
// JSON run. One per run, so that runs on several threads share no lock.
class DropStream {
public:
    DropStream() {
        cookie_io_functions_t io{};
        // Reporting all n bytes as written matters, since a smaller count would put the stream
        // into its error state. The callback needs no state, hence the null cookie.
        io.write = [](void*, const char*, size_t n) -> ssize_t { return static_cast<ssize_t>(n); };
        fp_ = fopencookie(nullptr, "w", io);
        if (fp_ == nullptr) throw std::bad_alloc();
    }
    ~DropStream() { std::fclose(fp_); }
    DropStream(const DropStream&) = delete;
    DropStream& operator=(const DropStream&) = delete;
    std::FILE* get() const { return fp_; }

private:
    std::FILE* fp_;
};

const char* jobName(Job job) {
    for (const JobOption& o : kJobOptions)
        if (o.job == job) return o.name;
    return "";
}

// Negative numbers stand for unknown and become null, while 0 stays a real result: -1 gives null,
// 0 gives 0.
Json intOrNull(long long v) { return v < 0 ? Json() : Json::integer(v); }

// A forest's groups as taxon names; the root leaf is no taxon and is left
// out (its group may so be empty).
Json forestJson(const Context& c, const LeafGroups& forest) {
    Json groups = Json::array();
    for (const std::vector<int>& g : forest) {
        Json names = Json::array();
        // Ids count from 1 and wordList from 0. With 3 taxa c.leaves is 4, so ids 1 to 3 read
        // entries 0 to 2 and id 4, the root leaf, is skipped.
        for (int id : g)
            if (id < c.leaves) names.push(Json::string(rawLabel(c.wordList[id - 1])));
        groups.push(std::move(names));
    }
    return groups;
}

Json chainJson(const LowerBoundChain& lb) {
    Json pairs = Json::array();
    for (const LowerBoundChain::Pair& p : lb.pairwise)
        pairs.push(Json::object()
                       .set("i", Json::integer(p.i))
                       .set("j", Json::integer(p.j))
                       .set("value", Json::integer(p.value)));
    Json soFar = Json::array();
    for (int r : lb.rhSoFar) soFar.push(Json::integer(r));
    Json j = Json::object();
    j.set("pairwise", std::move(pairs));
    j.set("quick_upper_bound", intOrNull(lb.quickUpper));
    j.set("distinct_trees", intOrNull(lb.distinct));
    // One key carries either of two bounds: with exactly two distinct trees it is twoDistinct,
    // otherwise maaf.
    j.set("maaf_bound", intOrNull(lb.distinct == 2 ? lb.twoDistinct : lb.maaf));
    j.set("extra_bound", intOrNull(lb.extra));
    j.set("rmaaf_bound", intOrNull(lb.rmaaf));
    j.set("initial_r", intOrNull(lb.initialR));
    j.set("rh_bound_so_far", std::move(soFar));
    j.set("rh_bound", intOrNull(lb.rh));
    j.set("rh_end", lb.rhEnd.empty() ? Json() : Json::string(lb.rhEnd));
    j.set("final_lower_bound", intOrNull(lb.final));
    return j;
}

// Cuts a failure text at its first newline, or keeps it whole if there is none, so that the error
// member holds one line; an empty result gets a fixed text instead.
std::string firstLine(const std::string& text) {
    std::string line = text.substr(0, text.find('\n'));
    while (!line.empty() && line.back() == '\r') line.pop_back();
    return line.empty() ? "internal failure" : line;
}

// The usage line of single runs, for a JSON run with a wrong number of
// arguments (which would otherwise wait for y).
constexpr const char* kUsageLine = "Usage: Vornix64 -Option treeFile.newick [Time_Bound_in_Seconds]";

} // namespace

std::string rawLabel(const std::string& printed) {
    if (printed.size() < 2 || printed.front() != '\'' || printed.back() != '\'') return printed;
    std::string raw;
    // The bounds leave out the outer quotes, and a kept quote steps over its twin: 'it''s' in
    // printed form gives it's.
    for (size_t i = 1; i + 1 < printed.size(); ++i) {
        raw += printed[i];
        if (printed[i] == '\'') ++i; // a quote inside is written twice
    }
    return raw;
}

bool jsonRequested(int argc, char** argv) {
    for (int a = 2; a < argc; ++a)
        if (std::strcmp(argv[a], "--json") == 0) return true;
    return false;
}

Json reportJson(const Context& c, double seconds) {
    const RunReport& r = c.report;
    const Job job = c.job;
    Json j = Json::object();
    j.set("version", Json::string(versionText().substr(std::strlen("Vornix64 "))));
    j.set("job", Json::string(jobName(job)));
    // -LB drops repeated trees from the context; the chain counted them.
    j.set("trees", Json::integer(r.lb.ran ? r.lb.trees : c.numTrees));
    j.set("taxa", Json::integer(c.leaves - 1));
    j.set("stopped", Json::boolean(r.stopped));
    // A stopped run has no final value, so it gives null here and the two bounds below carry what
    // is known; a finished run repeats its value as the bounds.
    j.set("value", r.stopped ? Json() : intOrNull(r.value));
    if (r.stopped) {
        j.set("lower_bound", intOrNull(r.lower));
        j.set("upper_bound", intOrNull(r.upper));
    } else {
        // -LB proves a lower bound only.
        j.set("lower_bound", intOrNull(r.value));
        j.set("upper_bound", job == kLB && r.lb.ran ? Json() : intOrNull(r.value));
    }
    if (recordsForests(job)) {
        Json forests = Json::array();
        for (const LeafGroups& f : r.forests) forests.push(forestJson(c, f));
        j.set("forests", std::move(forests));
    }
    if (printsNetworks(job)) {
        Json networks = Json::array();
        // A network is a statement of extended Newick, ended as files end it.
        for (const std::string& n : r.networks) networks.push(Json::string(n + ";"));
        j.set("networks", std::move(networks));
    }
    if (r.listCutAt > 0) j.set("list_cut_at", Json::integer(r.listCutAt));
    if (!r.resolutions.empty()) {
        Json all = Json::array();
        for (const std::vector<std::string>& trees : r.resolutions) all.push(Json::strings(trees));
        j.set("resolutions", std::move(all));
    }
    if (!r.rootedSecond.empty()) j.set("rooted_second_tree", Json::string(r.rootedSecond));
    if (r.lb.ran) j.set("lower_bounds", chainJson(r.lb));
    if (!r.warnings.empty()) j.set("warnings", Json::strings(r.warnings));
    j.set("seconds", Json::real(seconds));
    return j;
}

Json errorJson(const std::string& line) { return Json::object().set("error", Json::string(line)); }

int reportedRun(int argc, char** argv, const SingleRunInput& in, Json& json) {
    const auto start = std::chrono::steady_clock::now();
    try {
        const int words = countPositional(argc, argv);
        if (argc < 3 || (words != 1 && words != 2)) inputError(kUsageLine);
        // Declared first so that it outlives the run's records.
        Context c;
        c.report.keep = true;
        int status;
        {
            // The stream is declared before the redirection, so it is destroyed after it and
            // outlives the writes of the run. The block also ends the redirection before
            // runJsonMain prints the object, even when runSingle throws.
            DropStream drop;
            out::Redirect text(drop.get());
            status = runSingle(c, argc, argv, in);
        }
        const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
        json = reportJson(c, seconds.count());
        return status;
    } catch (const Failure& f) {
        json = errorJson(firstLine(f.text));
        return f.status;
    } catch (const std::bad_alloc&) {
        json = errorJson("Out of memory.");
        return 1;
    }
}

int runJsonMain(int argc, char** argv) {
    Json json;
    const int status = reportedRun(argc, argv, {}, json);
    // The object of a failure goes out the same way as a report, and the exit status is passed on
    // unchanged.
    out::puts(json.dump().c_str());
    out::flush();
    return status;
}
