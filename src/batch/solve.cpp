#include "batch/solve.h"

#include <chrono>
#include <new>
#include <stdexcept>
#include <string>

#include "bounds/upperbound.h"
#include "core/fatal.h"
#include "input/loader.h"
#include "multitree/soft.h"
#include "twotree/bestroot.h"
#include "twotree/engine.h"

namespace {

std::string oneLine(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    size_t cut = text.find('\n');
    if (cut != std::string::npos) text.resize(cut); // a failure that dumped forests first: its first line
    return text.empty() ? "internal failure" : text;
}

} // namespace

PairSolver::PairSolver(const TaxonTable& taxa, Job job, double timeLimit, bool bestRoot, bool soft)
    : taxa_(taxa), job_(job), timeLimit_(timeLimit), bestRoot_(bestRoot), soft_(soft),
      keep_(static_cast<size_t>(taxa.size()), 0) {}

void PairSolver::solve(const GeneTree& a, const GeneTree& b, PairRow& row) {
    const auto start = Deadline::Clock::now();
    if (!a.error.empty() || !b.error.empty()) {
        const bool first = !a.error.empty();
        const long long which = first ? row.i : row.j;
        row.status = "error: tree " + (which < 0 ? std::string("ref") : std::to_string(which)) + ": " +
                     (first ? a.error : b.error);
    } else {
        // 1: only in a; 2: in both. b's own taxa are never marked.
        for (int t : a.taxa) keep_[t] = 1;
        int shared = 0;
        for (int t : b.taxa)
            if (keep_[t] == 1) {
                keep_[t] = 2;
                ++shared;
            }
        for (int t : a.taxa) keep_[t] = keep_[t] == 2;
        row.sharedTaxa = shared;
        if (shared < 2) {
            row.status = "too-few-shared-taxa";
            row.resolvedPolytomies = 0;
        } else {
            const RestrictedTree ra = restrictTree(a, keep_, taxa_);
            const RestrictedTree rb = restrictTree(b, keep_, taxa_);
            row.resolvedPolytomies = ra.polytomies + rb.polytomies;
            solveRestricted(ra.newick, rb.newick, row);
        }
        for (int t : a.taxa) keep_[t] = 0;
    }
    row.seconds = std::chrono::duration<double>(Deadline::Clock::now() - start).count();
}

void PairSolver::solveRestricted(const std::string& a, const std::string& b, PairRow& row) {
    const auto start = Deadline::Clock::now();
    bool abandoned = true;
    {
        Context c;
        c.options.softPolytomies = soft_;
        if (timeLimit_ > 0)
            c.deadline.set(start + std::chrono::duration_cast<Deadline::Clock::duration>(
                                       std::chrono::duration<double>(timeLimit_)));
        long long proven = 0; // --root best: what the rootings had proven at a timeout
        try {
            if (bestRoot_) {
                row.value = std::to_string(leastOverRootings(b, a, job_, &c.deadline, &proven,
                                                             soft_ ? soft::pairNumber : nullptr, soft_)
                                               .value);
            } else {
                loadTrees(c, a + "\n" + b + "\n");
                row.value =
                    std::to_string(soft_ ? soft::pairNumber(c, job_) : twotree::twoTreeNumber(c, job_));
            }
            row.status = "ok";
            abandoned = false;
        } catch (const DeadlineReached&) {
            row.value = ">=" + std::to_string(bestRoot_ ? proven : c.provenFinished + c.provenCurrent);
            row.status = "timeout";
        } catch (const Failure& f) {
            row.status = "error: " + oneLine(f.text);
        } catch (const std::bad_alloc&) {
            row.status = "error: Out of memory.";
        } catch (const std::exception& e) {
            row.status = std::string("error: ") + e.what();
        }
    }
    // The context is gone; what the abandoned search still held goes now.
    if (abandoned) releaseThreadNodes();
    if (row.status == "timeout" && !bestRoot_) row.upper = std::to_string(greedyUpper(a, b));
}

// The size of a greedy forest of the pair (acyclic for the hybridization
// number), on trees loaded afresh: an upper bound on the value, without a
// time limit of its own (the greedy bounds its work).
long long PairSolver::greedyUpper(const std::string& a, const std::string& b) const {
    Context c;
    loadTrees(c, a + "\n" + b + "\n");
    const LeafGroups forest = greedyForest(c, isAcyclicJob(job_) || job_ == kLB, c.deadline);
    return static_cast<long long>(forest.size()) - 1;
}
