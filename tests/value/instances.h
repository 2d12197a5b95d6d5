// Random sets of the brute force as instances of the forest value search,
// and its forests held against the brute force's definition.
#pragma once

#include <string>
#include <vector>

#include "oracle/oracle.h"
#include "value/flat.h"
#include "value/forest.h"

namespace valuetest {

// The problem's trees as an instance, leaves numbered as the brute force
// numbers them; withRoot adds its root leaf (rho) above each root.
inline value::ForestInstance instanceOf(const oracle::Problem& p, const std::vector<std::string>& newicks,
                                        bool withRoot) {
    value::ForestInstance in;
    in.n = withRoot ? p.leafCount() : p.rho();
    for (int x = 0; x < in.n; ++x) in.names.push_back(x);
    for (const std::string& text : newicks) {
        const oracle::ParsedTree t = oracle::parseNewick(text);
        value::FlatTree& out = in.trees.emplace_back();
        if (withRoot) out.push_back({-1, -1, -1, -1});
        std::vector<std::pair<int, int>> todo{{t.root, withRoot ? 0 : -1}};
        while (!todo.empty()) {
            auto [v, parent] = todo.back();
            todo.pop_back();
            const int id = static_cast<int>(out.size());
            out.push_back({parent, -1, -1, -1});
            if (parent >= 0) (out[parent].l < 0 ? out[parent].l : out[parent].r) = id;
            if (t.children[v].empty()) {
                for (int x = 0; x < p.rho(); ++x)
                    if (p.names()[x] == t.label[v]) out[id].label = x;
                continue;
            }
            todo.push_back({t.children[v][1], id});
            todo.push_back({t.children[v][0], id});
        }
        if (withRoot) {
            out.push_back({0, -1, -1, p.rho()});
            out[0].r = static_cast<int>(out.size()) - 1;
        }
    }
    return in;
}

// Empty when blocks is an agreement forest of the problem (rho alone added
// when the instance has no root leaf), else why not.
inline std::string forestError(const oracle::Problem& p, const value::Blocks& blocks, bool withRoot) {
    oracle::Forest f;
    oracle::Mask seen = 0;
    for (const std::vector<int>& b : blocks) {
        oracle::Mask m = 0;
        for (int x : b) m |= oracle::Mask{1} << x;
        if (m & seen) return "blocks overlap";
        seen |= m;
        f.push_back(m);
    }
    if (!withRoot) {
        f.push_back(oracle::Mask{1} << p.rho());
        seen |= f.back();
    }
    if (seen != (oracle::Mask{1} << p.leafCount()) - 1) return "not every leaf covered";
    oracle::canonical(f);
    return p.agreementForestError(f);
}

} // namespace valuetest
