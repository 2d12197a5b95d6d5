// The pricing programs against a brute force over every block of taxa: the
// best score they report is the best score of any agreement block (scored
// from the definition by BlockShape), and every block they hand back agrees
// and scores what they say. Weights are random, with cut and bonus edges, so
// that every term of the recursions is exercised.
#include <gtest/gtest.h>

#include <glpk.h>

#include <random>

#include "lp/block.h"
#include "lp/pricing_multi.h"
#include "lp/pricing_pair.h"
#include "oracle/randtree.h"

namespace {

// Gives one set of weights per tree. Vertices numbered from inst.taxa() up get zero or negative
// weights; the lower ones keep what reset left. The draws come from rng in a fixed order, so
// adding or moving one changes the weights of every seeded case.
std::vector<lp::TreeWeights> randomWeights(const lp::ForestInstance& inst, std::mt19937_64& rng, bool edges) {
    std::vector<lp::TreeWeights> w(inst.trees());
    for (int i = 0; i < inst.trees(); ++i) {
        const lp::LpTree& t = inst.tree(i);
        w[i].reset(t.vertices());
        for (int v = inst.taxa(); v < t.vertices(); ++v)
            w[i].vertex[v] = -static_cast<int64_t>(randtree::uniformBelow(rng, 3 * lp::kScale / 2));
        if (edges)
            for (int v = 0; v < t.vertices(); ++v) {
                // The root has no edge above it, so it gets neither a cut nor a bonus.
                if (v == t.root) continue;
                // One draw in twelve cuts the edge above v and one gives it a bonus, never both;
                // the other ten leave it alone.
                const uint64_t r = randtree::uniformBelow(rng, 12);
                if (r == 0) w[i].cut[v] = 1;
                else if (r == 1) w[i].edge[v] = static_cast<int64_t>(randtree::uniformBelow(rng, lp::kScale));
            }
        // Must follow the last change to the weights. A test that edits them afterwards has to
        // call prepare again.
        w[i].prepare(t);
    }
    return w;
}

// Tries every subset of the taxa as a bit mask: mask 11, binary 1011, stands for taxa 0, 1 and 3.
// The work doubles with each taxon, and n must stay below 32 for the shift. The result is kNeg
// when no agreeing block has a better score.
int64_t bruteBest(const lp::ForestInstance& inst, const std::vector<lp::TreeWeights>& w) {
    lp::BlockShape shape(inst);
    const int n = inst.taxa();
    int64_t best = lp::kNeg;
    for (uint32_t mask = 1; mask < (1u << n); ++mask) {
        if (__builtin_popcount(mask) < 2) continue;
        std::vector<int> taxa;
        for (int a = 0; a < n; ++a)
            if (mask >> a & 1) taxa.push_back(a);
        if (!shape.agrees(taxa)) continue;
        best = std::max(best, shape.score(w, taxa));
    }
    return best;
}

// Scores each block afresh and holds it strictly above the threshold. The ASSERT leaves only this
// helper, so the calling test goes on after it fails.
void checkBlocks(const lp::ForestInstance& inst, const std::vector<lp::TreeWeights>& w,
                 const std::vector<lp::PricedBlock>& blocks, int64_t threshold) {
    lp::BlockShape shape(inst);
    for (const auto& b : blocks) {
        ASSERT_GE(b.taxa.size(), 2u);
        EXPECT_TRUE(shape.agrees(b.taxa));
        EXPECT_EQ(shape.score(w, b.taxa), b.score);
        EXPECT_GT(b.score, threshold);
    }
}

// The seed fixes the whole case: 3 to 10 taxa before any root leaf, 0 to 3 moves, rho on even
// seeds, and cut or bonus edges on two seeds out of three.
TEST(Pricing, PairProgramFindsTheBestBlock) {
    for (uint64_t seed = 1; seed <= 300; ++seed) {
        const int taxa = 3 + static_cast<int>(seed % 8);
        const int moves = static_cast<int>(seed % 4);
        const auto newick = randtree::randomCase(taxa, moves, seed, 2);
        const bool rho = seed % 2 == 0;
        const lp::ForestInstance inst = lp::instanceFromNewick(newick, rho);
        std::mt19937_64 rng(seed);
        const auto w = randomWeights(inst, rng, seed % 3 != 0);
        lp::PairPricer pricer(inst, 0, 1);
        std::vector<lp::PricedBlock> blocks;
        const int64_t best = pricer.price(w[0], w[1], lp::kNeg + 1, 1000, blocks);
        // Scores are integers, so the two results must match exactly, with no tolerance.
        ASSERT_EQ(best, bruteBest(inst, w)) << "seed " << seed;
        checkBlocks(inst, w, blocks, lp::kNeg + 1);
        // A best of kNeg means there is no block to report; otherwise the first block returned
        // must be a best one.
        if (best > lp::kNeg) {
            ASSERT_FALSE(blocks.empty());
            EXPECT_EQ(blocks[0].score, best);
        }
    }
}

// Tree count, moves and edge weights all follow seed % 3 and change together: remainder 0 gives
// two trees, one move and edge weights, while remainder 1 gives three trees, two moves and none.
TEST(Pricing, MultiProgramFindsTheBestBlock) {
    for (uint64_t seed = 1; seed <= 300; ++seed) {
        const int taxa = 3 + static_cast<int>(seed % 8);
        const int trees = 2 + static_cast<int>(seed % 3);
        const int moves = 1 + static_cast<int>(seed % 3);
        const auto newick = randtree::randomCase(taxa, moves, seed, trees);
        const bool rho = seed % 2 == 1;
        const lp::ForestInstance inst = lp::instanceFromNewick(newick, rho);
        std::mt19937_64 rng(seed * 7);
        const auto w = randomWeights(inst, rng, seed % 3 != 1);
        lp::MultiPricer pricer(inst);
        std::vector<lp::PricedBlock> blocks;
        const int64_t best = pricer.price(w, lp::kNeg + 1, 1000, blocks);
        ASSERT_EQ(best, bruteBest(inst, w)) << "seed " << seed;
        checkBlocks(inst, w, blocks, lp::kNeg + 1);
        if (best > lp::kNeg) {
            ASSERT_FALSE(blocks.empty());
            EXPECT_EQ(blocks[0].score, best);
        }
    }
}

} // namespace

namespace {

// The packing of PairPricer::packing by brute force: every agreeing block of
// positive value, then the best family vertex-disjoint in tree A. And the same
// family's LP relaxation by GLPK, which must not be larger: the bound that
// packing() gives rests on that.
struct Candidate {
    // The block's score less kScale, kept only when positive.
    int64_t value;
    std::vector<int> innerA;
};

// Best total from the candidates at from onward, given the vertices already used. Each is either
// skipped or, if its vertices are free, taken. With values 5, 4 and 3 on vertices {1,2}, {1} and
// {2}, taking the first gives 5 and skipping it gives 7.
int64_t bestPacking(const std::vector<Candidate>& c, size_t from, std::vector<char>& used) {
    if (from == c.size()) return 0;
    int64_t best = bestPacking(c, from + 1, used);
    bool free = true;
    for (int v : c[from].innerA) free = free && !used[v];
    if (free) {
        for (int v : c[from].innerA) used[v] = 1;
        best = std::max(best, c[from].value + bestPacking(c, from + 1, used));
        // Frees the vertices again, so used is unchanged when the call returns.
        for (int v : c[from].innerA) used[v] = 0;
    }
    return best;
}

// One row per vertex of tree A allows a total of at most 1 over the blocks that use it; one column
// per candidate may take fractional values from 0 up.
double packingRelaxation(const std::vector<Candidate>& c, int vertices) {
    glp_prob* p = glp_create_prob();
    glp_set_obj_dir(p, GLP_MAX);
    glp_add_rows(p, vertices);
    for (int r = 1; r <= vertices; ++r) glp_set_row_bnds(p, r, GLP_UP, 0, 1);
    // GLPK refuses to add zero columns, so an empty candidate list leaves the objective at 0.
    if (!c.empty()) glp_add_cols(p, static_cast<int>(c.size()));
    for (size_t j = 0; j < c.size(); ++j) {
        // GLPK reads these arrays from index 1. Element 0 is filler, which is why the length
        // passed is the size less one, and vertex v is row v + 1.
        std::vector<int> ind{0};
        std::vector<double> val{0};
        for (int v : c[j].innerA) {
            ind.push_back(v + 1);
            val.push_back(1);
        }
        glp_set_mat_col(p, static_cast<int>(j) + 1, static_cast<int>(ind.size()) - 1, ind.data(), val.data());
        glp_set_col_bnds(p, static_cast<int>(j) + 1, GLP_LO, 0, 0);
        glp_set_obj_coef(p, static_cast<int>(j) + 1, static_cast<double>(c[j].value) / lp::kScale);
    }
    glp_smcp parm;
    glp_init_smcp(&parm);
    parm.msg_lev = GLP_MSG_OFF;
    glp_simplex(p, &parm);
    const double z = glp_get_obj_val(p);
    glp_delete_prob(p);
    return z;
}

TEST(Pricing, PackingWithTreeARowsHard) {
    for (uint64_t seed = 1; seed <= 200; ++seed) {
        const int taxa = 3 + static_cast<int>(seed % 6);
        const auto newick = randtree::randomCase(taxa, 1 + static_cast<int>(seed % 3), seed, 2);
        const lp::ForestInstance inst = lp::instanceFromNewick(newick, seed % 2 == 0);
        std::mt19937_64 rng(seed * 13);
        auto w = randomWeights(inst, rng, seed % 3 != 0);
        for (int v = 0; v < inst.tree(0).vertices(); ++v) w[0].vertex[v] = 0; // A's rows are hard
        // The vertex weights of tree A have just changed, so what prepare worked out from the old
        // ones is stale.
        w[0].prepare(inst.tree(0));
        lp::PairPricer pricer(inst, 0, 1);
        std::vector<lp::PricedBlock> family;
        const int64_t got = pricer.packing(w[0], w[1], family);

        lp::BlockShape shape(inst);
        std::vector<Candidate> cands;
        const int n = inst.taxa();
        for (uint32_t mask = 1; mask < (1u << n); ++mask) {
            if (__builtin_popcount(mask) < 2) continue;
            std::vector<int> t;
            for (int a = 0; a < n; ++a)
                if (mask >> a & 1) t.push_back(a);
            if (!shape.agrees(t)) continue;
            const int64_t s = shape.score(w, t);
            // A block worth nothing or less cannot improve a packing, so leaving it out keeps the
            // exhaustive search small.
            if (s == lp::kNeg || s <= lp::kScale) continue;
            Candidate c{s - lp::kScale, {}};
            shape.span(0, t, c.innerA);
            cands.push_back(std::move(c));
        }
        std::vector<char> used(inst.tree(0).vertices(), 0);
        const int64_t want = bestPacking(cands, 0, used);
        ASSERT_EQ(got, want) << "seed " << seed;
        // A relaxation is never below the best whole packing, so this upper limit makes the two
        // equal; 1e-6 allows for rounding in the simplex.
        EXPECT_LE(packingRelaxation(cands, inst.tree(0).vertices()), static_cast<double>(want) / lp::kScale + 1e-6)
            << "seed " << seed;
        // The family is one: agreeing, disjoint in A, and worth what was said.
        int64_t sum = 0;
        // From here used marks the vertices taken by the returned family, so a vertex met twice
        // shows two overlapping blocks.
        std::fill(used.begin(), used.end(), 0);
        for (const auto& b : family) {
            EXPECT_TRUE(shape.agrees(b.taxa));
            EXPECT_EQ(shape.score(w, b.taxa), b.score);
            sum += b.score - lp::kScale;
            std::vector<int> innerA;
            shape.span(0, b.taxa, innerA);
            for (int v : innerA) {
                EXPECT_FALSE(used[v]) << "seed " << seed;
                used[v] = 1;
            }
        }
        EXPECT_EQ(sum, got) << "seed " << seed;
    }
}

} // namespace
