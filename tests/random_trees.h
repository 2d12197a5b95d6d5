// Random integer-labelled trees for the support tests and benchmarks.
#pragma once

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace testutil {

// A random binary tree on taxa 1..n in Newick, made by joining two random
// subtrees until one is left.
inline std::string randomNewick(int n, std::mt19937& rng) {
    std::vector<std::string> parts;
    for (int i = 1; i <= n; ++i) parts.push_back(std::to_string(i));
    while (parts.size() > 1) {
        std::uniform_int_distribution<size_t> pick(0, parts.size() - 1);
        size_t a = pick(rng);
        std::swap(parts[a], parts.back());
        std::string x = std::move(parts.back());
        parts.pop_back();
        size_t b = std::uniform_int_distribution<size_t>(0, parts.size() - 1)(rng);
        parts[b] = "(" + x + "," + parts[b] + ")";
    }
    return parts[0];
}

// A caterpillar on taxa 1..n: the reader resolves a many-child vertex to the
// left, so one flat group gives a tree n levels deep without nested text.
inline std::string caterpillarNewick(int n) {
    std::string s = "(";
    for (int i = 1; i <= n; ++i) {
        if (i > 1) s += ",";
        s += std::to_string(i);
    }
    return s + ")";
}

} // namespace testutil
