#include "network/svg.h"

#include <algorithm>
#include <cstdio>
#include <numeric>

#include "network/display.h"

namespace {

// A point on a layer: a vertex, or a bend of an edge that crosses the layer.
struct Slot {
    int layer = 0;
    int vertex = -1; // -1 for a bend
    double x = 0;
    std::vector<int> up, down; // neighbouring slots
};

struct Layout {
    std::vector<Slot> slots;
    std::vector<std::vector<int>> layers; // slot ids in order
    std::vector<std::vector<int>> edges;  // slot chain of every edge, top first
    std::vector<char> reticulate;         // per edge: it ends at a reticulation
    std::vector<int> slotOf;              // vertex -> slot
};

std::vector<int> longestPathLayers(const Network& n) {
    // children after parents
    std::vector<int> order = bottomUp(n);
    std::reverse(order.begin(), order.end());
    std::vector<int> layer(n.v.size(), 0);
    for (int u : order)
        for (int ch : n.v[u].children) layer[ch] = std::max(layer[ch], layer[u] + 1);
    int bottom = 0;
    for (int x : layer) bottom = std::max(bottom, x);
    for (size_t u = 0; u < n.v.size(); ++u)
        if (n.v[u].children.empty()) layer[u] = bottom;
    return layer;
}

int newSlot(Layout& g, int layer, int vertex) {
    g.slots.push_back({layer, vertex, 0, {}, {}});
    const int id = static_cast<int>(g.slots.size()) - 1;
    if (static_cast<int>(g.layers.size()) <= layer) g.layers.resize(layer + 1);
    g.layers[layer].push_back(id);
    return id;
}

// Slots in depth-first order, so that the first order is the tree's own.
void place(const Network& n, const std::vector<int>& layer, int u, Layout& g) {
    for (int ch : n.v[u].children) {
        std::vector<int> chain{g.slotOf[u]};
        for (int l = layer[u] + 1; l < layer[ch]; ++l) chain.push_back(newSlot(g, l, -1));
        const bool fresh = g.slotOf[ch] < 0;
        if (fresh) g.slotOf[ch] = newSlot(g, layer[ch], ch);
        chain.push_back(g.slotOf[ch]);
        for (size_t k = 0; k + 1 < chain.size(); ++k) {
            g.slots[chain[k]].down.push_back(chain[k + 1]);
            g.slots[chain[k + 1]].up.push_back(chain[k]);
        }
        g.edges.push_back(chain);
        g.reticulate.push_back(n.isReticulation(ch));
        if (fresh) place(n, layer, ch, g);
    }
}

// Crossings between layer l and the next, by counting inversions.
long long crossings(const Layout& g, const std::vector<int>& pos, int l) {
    std::vector<std::pair<int, int>> seg;
    for (int s : g.layers[l])
        for (int d : g.slots[s].down) seg.push_back({pos[s], pos[d]});
    std::sort(seg.begin(), seg.end());
    std::vector<int> tree(g.layers[l + 1].size() + 1, 0);
    long long count = 0, seen = 0;
    for (auto [a, b] : seg) {
        long long atMost = 0;
        for (int i = b + 1; i > 0; i -= i & -i) atMost += tree[i];
        count += seen - atMost;
        for (int i = b + 1; i < static_cast<int>(tree.size()); i += i & -i) ++tree[i];
        ++seen;
    }
    return count;
}

void sweep(Layout& g, std::vector<int>& pos, int l, bool fromAbove) {
    std::vector<int>& row = g.layers[l];
    std::vector<double> key(row.size());
    for (size_t k = 0; k < row.size(); ++k) {
        const std::vector<int>& nb = fromAbove ? g.slots[row[k]].up : g.slots[row[k]].down;
        if (nb.empty()) {
            key[k] = pos[row[k]];
            continue;
        }
        double sum = 0;
        for (int s : nb) sum += pos[s];
        key[k] = sum / static_cast<double>(nb.size());
    }
    std::vector<size_t> idx(row.size());
    std::iota(idx.begin(), idx.end(), 0);
    std::stable_sort(idx.begin(), idx.end(), [&](size_t a, size_t b) { return key[a] < key[b]; });
    std::vector<int> sorted;
    for (size_t k : idx) sorted.push_back(row[k]);
    row = sorted;
    for (size_t k = 0; k < row.size(); ++k) pos[row[k]] = static_cast<int>(k);
}

void orderLayers(Layout& g) {
    std::vector<int> pos(g.slots.size());
    auto positions = [&] {
        for (const std::vector<int>& row : g.layers)
            for (size_t k = 0; k < row.size(); ++k) pos[row[k]] = static_cast<int>(k);
    };
    auto total = [&] {
        long long c = 0;
        for (size_t l = 0; l + 1 < g.layers.size(); ++l) c += crossings(g, pos, static_cast<int>(l));
        return c;
    };
    positions();
    long long best = total();
    std::vector<std::vector<int>> bestLayers = g.layers;
    const int last = static_cast<int>(g.layers.size()) - 1;
    for (int round = 0; round < 12 && best > 0; ++round) {
        for (int l = 1; l <= last; ++l) sweep(g, pos, l, true);
        for (int l = last - 1; l >= 0; --l) sweep(g, pos, l, false);
        const long long c = total();
        if (c < best) {
            best = c;
            bestLayers = g.layers;
        }
    }
    g.layers = bestLayers;
}

// Leaves evenly spaced; every slot above at the mean of the slots below it,
// then pushed apart to keep its order: once rightwards, once leftwards, and
// the mean of the two taken.
void coordinates(Layout& g, double leafGap, double gap) {
    const int last = static_cast<int>(g.layers.size()) - 1;
    for (size_t k = 0; k < g.layers[last].size(); ++k) g.slots[g.layers[last][k]].x = k * leafGap;
    for (int l = last - 1; l >= 0; --l) {
        const std::vector<int>& row = g.layers[l];
        std::vector<double> want(row.size()), right(row.size()), left(row.size());
        for (size_t k = 0; k < row.size(); ++k) {
            const Slot& s = g.slots[row[k]];
            double sum = 0;
            for (int d : s.down) sum += g.slots[d].x;
            want[k] = s.down.empty() ? (k > 0 ? want[k - 1] + gap : 0) : sum / s.down.size();
        }
        for (size_t k = 0; k < row.size(); ++k)
            right[k] = k == 0 ? want[0] : std::max(want[k], right[k - 1] + gap);
        for (size_t k = row.size(); k-- > 0;)
            left[k] = k + 1 == row.size() ? want[k] : std::min(want[k], left[k + 1] - gap);
        for (size_t k = 0; k < row.size(); ++k) g.slots[row[k]].x = (right[k] + left[k]) / 2;
    }
}

// The taxon as written in the file, without the quotes of its printed form.
std::string shownName(const std::string& printed) {
    if (printed.size() < 2 || printed.front() != '\'') return printed;
    std::string out;
    for (size_t i = 1; i + 1 < printed.size(); ++i) {
        out += printed[i];
        if (printed[i] == '\'' && printed[i + 1] == '\'') ++i;
    }
    return out;
}

std::string xmlText(const std::string& s) {
    std::string out;
    for (char ch : s) {
        switch (ch) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            out += ch;
        }
    }
    return out;
}

std::string num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

} // namespace

std::string networkSvg(const Network& n) {
    Layout g;
    g.slotOf.assign(n.v.size(), -1);
    const std::vector<int> layer = longestPathLayers(n);
    g.slotOf[n.root] = newSlot(g, 0, n.root);
    place(n, layer, n.root, g);
    orderLayers(g);

    size_t longest = 1;
    for (const NetVertex& x : n.v)
        if (x.children.empty()) longest = std::max(longest, shownName(x.label).size());
    const double leafGap = std::max(40.0, 7.5 * static_cast<double>(longest) + 14);
    coordinates(g, leafGap, 22);

    const double margin = 20 + leafGap / 2, dy = 56;
    double minX = 0, maxX = 0;
    for (const Slot& s : g.slots) {
        minX = std::min(minX, s.x);
        maxX = std::max(maxX, s.x);
    }
    auto X = [&](const Slot& s) { return num(s.x - minX + margin); };
    auto Y = [&](const Slot& s) { return num(20 + s.layer * dy); };
    const double width = maxX - minX + 2 * margin;
    const double height = 20 + (static_cast<double>(g.layers.size()) - 1) * dy + 40;

    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + num(width) + "\" height=\"" + num(height) +
           "\" viewBox=\"0 0 " + num(width) + " " + num(height) + "\">\n";
    out += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    for (size_t e = 0; e < g.edges.size(); ++e) {
        std::string points;
        for (int s : g.edges[e]) {
            if (!points.empty()) points += ' ';
            points += X(g.slots[s]) + "," + Y(g.slots[s]);
        }
        out += "<polyline points=\"" + points + "\" fill=\"none\" stroke-width=\"1.6\" ";
        out += g.reticulate[e] ? "stroke=\"#d62728\" stroke-dasharray=\"6,4\"/>\n" : "stroke=\"#333333\"/>\n";
    }
    for (size_t u = 0; u < n.v.size(); ++u) {
        const Slot& s = g.slots[g.slotOf[u]];
        const NetVertex& x = n.v[u];
        if (n.isReticulation(static_cast<int>(u))) {
            out += "<circle cx=\"" + X(s) + "\" cy=\"" + Y(s) + "\" r=\"4\" fill=\"#d62728\"/>\n";
            out += "<text x=\"" + num(s.x - minX + margin + 7) + "\" y=\"" + num(20 + s.layer * dy - 5) +
                   "\" font-family=\"sans-serif\" font-size=\"11\" fill=\"#d62728\">#" + xmlText(x.mark) +
                   "</text>\n";
        } else if (x.children.empty()) {
            out += "<circle cx=\"" + X(s) + "\" cy=\"" + Y(s) + "\" r=\"2.5\" fill=\"#333333\"/>\n";
            out += "<text x=\"" + X(s) + "\" y=\"" + num(20 + s.layer * dy + 18) +
                   "\" text-anchor=\"middle\" font-family=\"sans-serif\" font-size=\"13\">" +
                   xmlText(shownName(x.label)) + "</text>\n";
        } else {
            out += "<circle cx=\"" + X(s) + "\" cy=\"" + Y(s) + "\" r=\"2.5\" fill=\"#333333\"/>\n";
        }
    }
    out += "</svg>\n";
    return out;
}
