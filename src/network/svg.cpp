#include "network/svg.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "network/display.h"
#include "network/svgscene.h"

namespace {

constexpr double kRow = 20;      // between two taxon rows
constexpr double kTop = 20;      // above the first row and below the last
constexpr double kRootStub = 12; // the edge above the root
constexpr double kLeft = 8 + kRootStub;
constexpr double kStep = 14; // the least left-to-right run of an edge
constexpr double kSplit = 8; // from a vertex that routes meet on its row to its children's bar
constexpr double kTaxonFont = 12;
constexpr double kMarkFont = 10;
constexpr double kMarkGap = 5;            // between a reticulation's name and its dot, and its line
constexpr double kNear = 4;               // parallel lines closer than this read as one
constexpr double kNudge = 4;              // a route may leave or reach a vertex this far beside it
constexpr double kNudgeCost = 3 * kNudge; // more than the length a nudge saves
constexpr double kCrossing = 1000;
constexpr double kForbidden = 1e6;
constexpr long long kRouteWork = 1000000000; // items looked at: a few seconds
constexpr long long kSearchWork = 150000000; // the same, for the search judged by drawings
// Colours of the reticulations in turn; the tree is dark grey.
const char* const kColours[] = {"#d62728", "#1f77b4", "#2ca02c", "#9467bd",
                                "#ff7f0e", "#17becf", "#e377c2", "#8c564b"};
constexpr const char* kTreeColour = "#333333";

// Boxes that nothing may meet are a whole em per character wide, wider than
// the glyphs of any common font; from the baseline they rise one em and fall
// a quarter.
double boxWidth(const std::string& s, double font) { return static_cast<double>(s.size()) * font; }

// About what a sans-serif font gives the text, generously: only the size of
// the picture depends on it.
double textWidth(const std::string& s, double font) {
    double em = 0;
    for (unsigned char ch : s) {
        if ((ch & 0xC0) == 0x80) continue; // inside a UTF-8 character
        if (ch >= 0x80 || ch == 'W' || ch == 'M' || ch == 'm' || ch == 'w' || ch == '@')
            em += 1.0;
        else if (ch >= 'A' && ch <= 'Z')
            em += 0.8;
        else if (ch == 'i' || ch == 'j' || ch == 'l' || ch == '.' || ch == ',' || ch == ' ' || ch == '\'')
            em += 0.35;
        else
            em += 0.65;
    }
    return em * font;
}

// ------------------------------------------------------------------ layout

// The drawn tree: one parent kept at every reticulation (its tree parent);
// every other edge into a reticulation is a cross edge, routed apart.
struct Layout {
    const Network& n;
    std::vector<int> up;                // tree parent; -1 at the root
    std::vector<std::vector<int>> kids; // tree children, top to bottom
    std::vector<double> row;            // from 0 at the top; taxa on whole rows
    std::vector<double> x, bar;         // the vertex; where its children's edges leave
    int rows = 0;
    int taxa = 0;

    explicit Layout(const Network& net) : n(net) {}
    bool taxon(int u) const { return n.v[u].children.empty(); }
    double y(int u) const { return kTop + row[u] * kRow; }
};

struct CrossEdge {
    int from, to;
};

std::vector<CrossEdge> crossEdges(const Layout& g) {
    std::vector<CrossEdge> out;
    for (size_t r = 0; r < g.n.v.size(); ++r) {
        bool treeEdgeSeen = false;
        for (int p : g.n.v[r].parents) {
            if (p == g.up[r] && !treeEdgeSeen) {
                treeEdgeSeen = true;
                continue;
            }
            out.push_back({p, static_cast<int>(r)});
        }
    }
    return out;
}

// Each reticulation under the parent where its subtree is written.
void firstTree(Layout& g) {
    const size_t size = g.n.v.size();
    g.up.assign(size, -1);
    g.kids.assign(size, {});
    g.row.assign(size, 0);
    for (size_t u = 0; u < size; ++u)
        if (!g.n.v[u].parents.empty()) g.up[u] = g.n.v[u].parents[0];
    for (size_t u = 0; u < size; ++u) {
        if (g.taxon(static_cast<int>(u))) ++g.taxa;
        for (int c : g.n.v[u].children)
            if (g.up[c] == static_cast<int>(u) &&
                std::find(g.kids[u].begin(), g.kids[u].end(), c) == g.kids[u].end())
                g.kids[u].push_back(c);
    }
}

// Leaves of the drawn tree on rows 0, 1, ... in depth-first order; every
// other vertex halfway between its first and last child. A vertex left
// without tree children has a row of its own.
void placeRows(Layout& g) {
    std::vector<int> order;
    order.reserve(g.n.v.size());
    std::vector<int> stack{g.n.root};
    while (!stack.empty()) {
        const int u = stack.back();
        stack.pop_back();
        order.push_back(u);
        for (auto k = g.kids[u].rbegin(); k != g.kids[u].rend(); ++k) stack.push_back(*k);
    }
    int next = 0;
    for (int u : order)
        if (g.kids[u].empty()) g.row[u] = next++;
    for (auto u = order.rbegin(); u != order.rend(); ++u)
        if (!g.kids[*u].empty()) g.row[*u] = (g.row[g.kids[*u].front()] + g.row[g.kids[*u].back()]) / 2;
    g.rows = next;
}

// What the search keeps small: the rows the cross edges span, and rows
// without a taxon.
double spread(const Layout& g, const std::vector<CrossEdge>& cross) {
    double s = static_cast<double>(g.rows - g.taxa) * g.taxa;
    for (const CrossEdge& e : cross) s += std::abs(g.row[e.from] - g.row[e.to]);
    return s;
}

// One pass of local search over the drawn trees: turning the children of a
// vertex round, and hanging a reticulation under another of its parents (at
// either end of its children), each kept when better() says the layout it
// leaves in g is better; it is undone otherwise. Stops early once more()
// says so. True when some move was kept.
template <typename Better, typename More>
bool searchPass(Layout& g, Better better, More more) {
    bool kept = false;
    for (size_t u = 0; u < g.kids.size() && more(); ++u) {
        if (g.kids[u].size() < 2) continue;
        std::reverse(g.kids[u].begin(), g.kids[u].end());
        if (better())
            kept = true;
        else
            std::reverse(g.kids[u].begin(), g.kids[u].end());
    }
    for (size_t r = 0; r < g.n.v.size() && more(); ++r) {
        for (int p : g.n.v[r].parents) {
            const int old = g.up[r], v = static_cast<int>(r);
            if (p == old) continue;
            std::vector<int>& from = g.kids[old];
            const long at = std::find(from.begin(), from.end(), v) - from.begin();
            from.erase(from.begin() + at);
            g.up[r] = p;
            std::vector<int>& to = g.kids[p];
            to.insert(to.begin(), v);
            if (better()) {
                kept = true;
                continue;
            }
            to.erase(to.begin());
            to.push_back(v);
            if (better()) {
                kept = true;
                continue;
            }
            to.pop_back();
            g.up[r] = old;
            from.insert(from.begin() + at, v);
        }
    }
    return kept;
}

// The drawn tree whose cross edges span the fewest rows. Each try costs a
// pass over the network; the budget keeps a huge network within a second.
void chooseTree(Layout& g) {
    firstTree(g);
    placeRows(g);
    long long budget = 40000000;
    const long long size = static_cast<long long>(g.n.v.size());
    double best = spread(g, crossEdges(g));
    auto better = [&]() {
        placeRows(g);
        budget -= size;
        const double s = spread(g, crossEdges(g));
        if (s >= best - 1e-9) return false;
        best = s;
        return true;
    };
    for (int pass = 0; pass < 12 && best > 0 && budget > 0; ++pass)
        if (!searchPass(g, better, [&] { return budget > 0; })) break;
    placeRows(g);
}

std::string markText(const NetVertex& v) { return "#" + v.mark; }

// What the edge into c needs from its parent's bar: a step, or for a
// reticulation room for its name in a gap of the line.
double lead(const Layout& g, int c) {
    if (!g.n.isReticulation(c)) return kStep;
    return boxWidth(markText(g.n.v[c]), kMarkFont) + 2 * kMarkGap + 10;
}

// Whether routes leave or reach u on its row: then its children's bar
// stands a little to the right, so that no route runs along it.
bool routesMeet(const Layout& g, int u) {
    if (g.n.isReticulation(u)) return true;
    for (int c : g.n.v[u].children)
        if (g.up[c] != u) return true;
    return false;
}

// The taxa in one column, and every other vertex either as far right as its
// edges allow (close to its children) or as far left (close to its parents).
void placeColumns(Layout& g, bool early) {
    const size_t size = g.n.v.size();
    std::vector<double> need(size, 0), split(size, 0);
    for (int u : bottomUp(g.n)) {
        if (g.kids[u].size() >= 2 && routesMeet(g, u)) split[u] = kSplit;
        double d = 0;
        for (int c : g.kids[u]) d = std::max(d, need[c] + lead(g, c) + split[u]);
        for (int c : g.n.v[u].children)
            if (g.up[c] != u) d = std::max(d, need[c] + kStep);
        need[u] = g.taxon(u) ? 0 : d;
    }
    const double column = kLeft + need[g.n.root];
    g.x.assign(size, 0);
    g.bar.assign(size, 0);
    if (!early) {
        for (size_t u = 0; u < size; ++u) g.x[u] = column - need[u];
    } else {
        std::vector<int> order = bottomUp(g.n);
        std::reverse(order.begin(), order.end());
        g.x[g.n.root] = kLeft;
        for (int u : order) {
            for (int c : g.kids[u]) g.x[c] = std::max(g.x[c], g.x[u] + split[u] + lead(g, c));
            for (int c : g.n.v[u].children)
                if (g.up[c] != u) g.x[c] = std::max(g.x[c], g.x[u] + kStep);
        }
        for (size_t u = 0; u < size; ++u)
            if (g.taxon(static_cast<int>(u))) g.x[u] = column;
    }
    for (size_t u = 0; u < size; ++u) g.bar[u] = g.x[u] + split[u];
}

// ------------------------------------------------------------------ routes

// The mark's box: on the reticulation's row, just left of its dot.
Box markBox(const Layout& g, int r) {
    const double w = boxWidth(markText(g.n.v[r]), kMarkFont), base = g.y(r) + 0.35 * kMarkFont;
    return {g.x[r] - kMarkGap - w, base - kMarkFont, g.x[r] - kMarkGap, base + 0.25 * kMarkFont};
}

// Where the line into u ends: at u, or before a reticulation's name.
double lineEnd(const Layout& g, int u) {
    return g.n.isReticulation(u) ? markBox(g, u).x1 - kMarkGap : g.x[u];
}

// The edges of the drawn tree as polylines: from the parent's bar down or up
// to the child's row and along it. Also the edge above the root and the
// short runs from a vertex to its bar.
std::vector<Line> treeLines(const Layout& g, std::vector<int>* into) {
    std::vector<Line> lines;
    const int root = g.n.root;
    lines.push_back({{{g.x[root] - kRootStub, g.y(root)}, {g.x[root], g.y(root)}}});
    into->push_back(-1);
    for (size_t u = 0; u < g.n.v.size(); ++u) {
        if (g.bar[u] > g.x[u]) {
            lines.push_back({{{g.x[u], g.y(u)}, {g.bar[u], g.y(u)}}});
            into->push_back(-1);
        }
        for (int c : g.kids[u]) {
            Line line{{g.bar[u], g.y(u)}};
            if (g.y(c) != g.y(u)) line.push_back({g.bar[u], g.y(c)});
            line.push_back({lineEnd(g, c), g.y(c)});
            lines.push_back(line);
            into->push_back(c);
        }
    }
    return lines;
}

double pieceCost(const Scene& sc, const Seg& s, const Ends& e, double limit = 1e300) {
    return sc.cost(s, e, kCrossing, kForbidden, limit);
}

struct Route {
    Line line;
    double cost = -1;
};

// The gaps between rows, a quarter row apart, from lo to hi, at most about
// `most` of them, none on the row of an end.
std::vector<double> gaps(const Layout& g, double lo, double hi, int most, double yp, double yr) {
    const double step = kRow / 4, top = kTop - 0.75 * kRow, bottom = kTop + (g.rows - 0.25) * kRow;
    lo = std::ceil(std::max(lo, top) / step) * step;
    hi = std::min(hi, bottom);
    const int count = static_cast<int>((hi - lo) / step) + 1;
    const int stride = std::max(1, count / std::max(1, most));
    std::vector<double> out;
    for (int k = 0; k < count; k += stride) {
        const double y = lo + k * step;
        if (std::abs(y - yp) >= kNear && std::abs(y - yr) >= kNear) out.push_back(y);
    }
    return out;
}

// Where a route may leave p and reach r: at the vertex, or a nudge beside it
// on one of its lines (never in a name).
std::vector<double> departures(const Layout& g, int p) {
    std::vector<double> out{g.x[p]};
    if (!g.kids[p].empty()) out.push_back(g.x[p] + kNudge);
    if (p != g.n.root && !g.n.isReticulation(p)) out.push_back(g.x[p] - kNudge);
    return out;
}

std::vector<double> arrivals(const Layout& g, int r) { return {g.x[r], g.x[r] + kNudge}; }

// The cross edge from p to r: up or down from p to a gap between rows, along
// it, and up or down into r; of every gap near the two and a nudge to either
// side of p or to the right of r, the one that crosses the fewest lines.
Route route(const Layout& g, const Scene& sc, const CrossEdge& e, int channels) {
    const int p = e.from, r = e.to;
    const double yp = g.y(p), yr = g.y(r);
    const Ends ends{{g.x[p], yp}, {g.x[r], yr}, r};
    const Point &a = ends.a, &b = ends.b;
    // Every gap near either end, a sample of those between, those next to r
    // first: a cheap route found early cuts the counts short.
    const double lo = std::min(yp, yr), hi = std::max(yp, yr);
    std::vector<double> hs = gaps(g, yr - 3 * kRow, yr + 3 * kRow, 1000, yp, yr);
    for (double h : gaps(g, yp - 3 * kRow, yp + 3 * kRow, 1000, yp, yr)) hs.push_back(h);
    for (double h : gaps(g, lo - 2 * kRow, hi + 2 * kRow, channels, yp, yr)) hs.push_back(h);
    std::sort(hs.begin(), hs.end());
    hs.erase(std::unique(hs.begin(), hs.end()), hs.end());
    std::stable_sort(hs.begin(), hs.end(),
                     [&](double h1, double h2) { return std::abs(h1 - yr) < std::abs(h2 - yr); });
    Route best;
    const double none = 1e300;
    for (double yh : hs)
        for (double sx : departures(g, p))
            for (double ex : arrivals(g, r)) {
                const double limit = best.cost >= 0 ? best.cost : none;
                double cost = kNudgeCost * ((sx != a[0]) + (ex != b[0]));
                for (const Seg& s : {seg(ex, yh, ex, yr), seg(sx, yh, ex, yh), seg(sx, yp, sx, yh)})
                    if (cost < limit) cost += pieceCost(sc, s, ends, limit - cost);
                if (cost >= limit) continue;
                best = {{{sx, yp}, {sx, yh}, {ex, yh}, {ex, yr}}, cost};
            }
    return best;
}

// When the columns of both ends are blocked: out of p to a gap near it, along
// it to a free column, up or down that to a gap near r, along it and into r.
Route routeAround(const Layout& g, const Scene& sc, const CrossEdge& e, int channels) {
    const int p = e.from, r = e.to;
    const double yp = g.y(p), yr = g.y(r);
    const Ends ends{{g.x[p], yp}, {g.x[r], yr}, r};
    const Point &a = ends.a, &b = ends.b;
    const std::vector<double> near1 = gaps(g, yp - 3 * kRow, yp + 3 * kRow, channels / 4 + 1, yp, yr);
    const std::vector<double> near2 = gaps(g, yr - 3 * kRow, yr + 3 * kRow, channels / 4 + 1, yp, yr);
    // columns halfway between those of the vertices and bars
    std::vector<double> xs(g.x);
    xs.insert(xs.end(), g.bar.begin(), g.bar.end());
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    std::vector<double> columns;
    for (size_t k = 0; k + 1 < xs.size(); ++k)
        if (xs[k + 1] - xs[k] >= 2 * kNear) columns.push_back((xs[k] + xs[k + 1]) / 2);
    Route best;
    auto left = [&](double spent) { return best.cost >= 0 ? best.cost - spent : 1e300; };
    for (double sx : departures(g, p))
        for (double h1 : near1) {
            double first = kNudgeCost * (sx != a[0]);
            first += pieceCost(sc, seg(sx, yp, sx, h1), ends, left(first));
            if (left(first) <= 0) continue;
            for (double xm : columns) {
                const double second = first + pieceCost(sc, seg(sx, h1, xm, h1), ends, left(first));
                if (left(second) <= 0) continue;
                for (double h2 : near2) {
                    const double third = second + pieceCost(sc, seg(xm, h1, xm, h2), ends, left(second));
                    if (left(third) <= 0) continue;
                    for (double ex : arrivals(g, r)) {
                        double cost = third + kNudgeCost * (ex != b[0]);
                        cost += pieceCost(sc, seg(xm, h2, ex, h2), ends, left(cost));
                        cost += pieceCost(sc, seg(ex, h2, ex, yr), ends, left(cost));
                        if (left(cost) <= 0) continue;
                        best = {{{sx, yp}, {sx, h1}, {xm, h1}, {xm, h2}, {ex, h2}, {ex, yr}}, cost};
                    }
                }
            }
        }
    return best;
}

// ------------------------------------------------------------------ output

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

std::string polyline(const Line& line, const char* colour, bool dashed) {
    std::string points;
    for (const Point& p : line) {
        if (!points.empty()) points += ' ';
        points += num(p[0]) + "," + num(p[1]);
    }
    std::string out =
        "<polyline points=\"" + points + "\" fill=\"none\" stroke=\"" + colour + "\" stroke-width=\"1.5\"";
    return out + (dashed ? " stroke-dasharray=\"5,3\"/>\n" : "/>\n");
}

std::string circle(double x, double y, double radius, const char* colour) {
    return "<circle cx=\"" + num(x) + "\" cy=\"" + num(y) + "\" r=\"" + num(radius) + "\" fill=\"" + colour +
           "\"/>\n";
}

std::string text(double x, double y, double font, const char* anchor, const char* colour,
                 const std::string& s) {
    return "<text x=\"" + num(x) + "\" y=\"" + num(y) + "\" text-anchor=\"" + anchor +
           "\" font-family=\"sans-serif\" font-size=\"" + num(font) + "\" fill=\"" + colour + "\">" +
           xmlText(s) + "</text>\n";
}

// Every line of the picture, and what the routes cost together.
struct Drawing {
    std::vector<double> x; // of the vertices, to draw the dots and names
    std::vector<Line> lines;
    std::vector<int> into; // per line: the vertex it ends at, or -1
    std::vector<CrossEdge> cross;
    std::vector<Line> routes; // per cross edge
    std::vector<Box> marks;   // per reticulation: where its name stands
    double cost = 0;
    long long work = 0; // what routing it cost, in items looked at
};

// Places beside the dot of r for its name: above or below its line, to the
// left, to the right, centred, or further left along its line.
std::vector<Box> markPlaces(const Layout& g, int r) {
    const double w = boxWidth(markText(g.n.v[r]), kMarkFont), h = 1.25 * kMarkFont, x = g.x[r], y = g.y(r);
    std::vector<double> lefts{x - kMarkGap - w, x + kMarkGap, x - w / 2};
    for (int k = 1; k <= 6; ++k) lefts.push_back(x - kMarkGap - w - k * w / 2);
    std::vector<Box> out;
    for (double left : lefts)
        for (double top : {y - 2 - h, y + 2}) out.push_back({left, top, left + w, top + h});
    return out;
}

// A scene the size of the drawing, with nothing in it yet.
Scene emptyScene(const Layout& g) {
    double right = 0;
    for (double x : g.x) right = std::max(right, x);
    return Scene(right + 2 * kStep, 2 * kTop + g.rows * kRow);
}

// A name stays in the gap of its line unless a route had to pass through it;
// then it moves to the first place beside the dot that meets no line and no
// other name, and the line closes its gap.
void placeMarks(const Layout& g, Drawing& d) {
    const Network& n = g.n;
    std::vector<Box> taxa;
    d.marks.assign(n.v.size(), Box{});
    for (size_t u = 0; u < n.v.size(); ++u) {
        const int v = static_cast<int>(u);
        if (n.isReticulation(v)) d.marks[u] = markBox(g, v);
        if (!g.taxon(v)) continue;
        const double base = g.y(v) + 0.35 * kTaxonFont, left = g.x[u] + 5;
        taxa.push_back(
            {left, base - kTaxonFont, left + boxWidth(n.v[u].label, kTaxonFont), base + 0.25 * kTaxonFont});
    }
    Scene routes = emptyScene(g);
    for (const Line& line : d.routes) routes.addLine(line);
    for (size_t u = 0; u < n.v.size(); ++u) {
        const int r = static_cast<int>(u);
        if (!n.isReticulation(r) || !routes.lineMeets(d.marks[u])) continue;
        for (size_t k = 0; k < d.lines.size(); ++k)
            if (d.into[k] == r) d.lines[k].back()[0] = g.x[u];
        Scene all = routes;
        for (const Line& line : d.lines) all.addLine(line);
        bool placed = false;
        for (const Box& b : markPlaces(g, r)) {
            bool free = !all.lineMeets(b);
            for (size_t v = 0; v < n.v.size() && free; ++v)
                if (v != u && n.isReticulation(static_cast<int>(v)) && overlap(b, d.marks[v])) free = false;
            for (const Box& t : taxa)
                if (overlap(b, t)) free = false;
            if (!free) continue;
            d.marks[u] = b;
            placed = true;
            break;
        }
        if (placed) continue;
        d.cost += kForbidden;
        for (size_t k = 0; k < d.lines.size(); ++k)
            if (d.into[k] == r) d.lines[k].back()[0] = lineEnd(g, r);
    }
}

Drawing draw(const Layout& g) {
    Drawing d;
    d.x = g.x;
    d.lines = treeLines(g, &d.into);
    Scene sc = emptyScene(g);
    for (const Line& line : d.lines) sc.addLine(line);
    for (size_t u = 0; u < g.n.v.size(); ++u) {
        sc.addPoint({g.x[u], g.y(static_cast<int>(u))});
        if (g.n.isReticulation(static_cast<int>(u))) sc.addBox(markBox(g, static_cast<int>(u)));
    }
    // Short routes first: they have the fewest ways round.
    d.cross = crossEdges(g);
    std::stable_sort(d.cross.begin(), d.cross.end(), [&](const CrossEdge& a, const CrossEdge& b) {
        return std::abs(g.row[a.from] - g.row[a.to]) < std::abs(g.row[b.from] - g.row[b.to]);
    });
    for (const CrossEdge& e : d.cross) {
        // Gaps tried per route: enough for any drawing one can read, and few
        // once a huge network has used up the budget.
        const bool thorough = sc.work() < kRouteWork;
        Route r = route(g, sc, e, thorough ? 200 : 16);
        if (r.cost >= kForbidden && thorough) {
            Route around = routeAround(g, sc, e, 200);
            if (around.cost >= 0 && around.cost < r.cost) r = std::move(around);
        }
        if (r.line.empty()) { // no gap at all: straight over, whatever it meets
            const double yh = g.y(e.to) - kRow / 2;
            r = {{{g.x[e.from], g.y(e.from)}, {g.x[e.from], yh}, {g.x[e.to], yh}, {g.x[e.to], g.y(e.to)}},
                 kForbidden};
        }
        sc.addLine(r.line, e.to);
        d.routes.push_back(std::move(r.line));
        d.cost += r.cost;
    }
    placeMarks(g, d);
    d.work = sc.work();
    // A row without a taxon (a vertex whose children all hang elsewhere)
    // makes the picture taller and reads as a loose end: worth two crossings.
    d.cost += 2 * kCrossing * (g.rows - g.taxa);
    return d;
}

std::string svgText(const Layout& g, const Drawing& d) {
    const Network& n = g.n;
    // A reticulation's colour follows the number in its name (H1, H2, ...).
    std::vector<const char*> colour(n.v.size(), kTreeColour);
    size_t reticulations = 0;
    for (size_t u = 0; u < n.v.size(); ++u) {
        if (!n.isReticulation(static_cast<int>(u))) continue;
        const std::string& mark = n.v[u].mark;
        const size_t digits = mark.find_first_of("0123456789");
        const size_t k =
            digits == std::string::npos ? reticulations : std::strtoul(mark.c_str() + digits, nullptr, 10);
        colour[u] = kColours[(k + std::size(kColours) - 1) % std::size(kColours)];
        ++reticulations;
    }
    double column = 0, widest = 0;
    for (size_t u = 0; u < n.v.size(); ++u)
        if (g.taxon(static_cast<int>(u))) {
            column = d.x[u];
            widest = std::max(widest, textWidth(shownName(n.v[u].label), kTaxonFont));
        }
    const double width = column + 5 + widest + 12, height = 2 * kTop + std::max(0, g.rows - 1) * kRow;
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + num(width) + "\" height=\"" + num(height) +
           "\" viewBox=\"0 0 " + num(width) + " " + num(height) + "\">\n";
    out += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    for (size_t k = 0; k < d.lines.size(); ++k) {
        const bool reticulate = d.into[k] >= 0 && n.isReticulation(d.into[k]);
        out += polyline(d.lines[k], reticulate ? colour[d.into[k]] : kTreeColour, reticulate);
    }
    for (size_t k = 0; k < d.cross.size(); ++k) out += polyline(d.routes[k], colour[d.cross[k].to], true);
    for (const CrossEdge& e : d.cross)
        if (!n.isReticulation(e.from)) out += circle(d.x[e.from], g.y(e.from), 2.5, kTreeColour);
    for (size_t u = 0; u < n.v.size(); ++u) {
        const int v = static_cast<int>(u);
        const double y = g.y(v);
        if (n.isReticulation(v)) {
            const Box& b = d.marks[u];
            out += circle(d.x[u], y, 3.5, colour[u]);
            out += text((b.x1 + b.x2) / 2, b.y2 - 0.25 * kMarkFont, kMarkFont, "middle", colour[u],
                        markText(n.v[u]));
        } else if (g.taxon(v)) {
            out += text(d.x[u] + 5, y + 0.35 * kTaxonFont, kTaxonFont, "start", "#000000",
                        shownName(n.v[u].label));
        }
    }
    return out + "</svg>\n";
}

} // namespace

std::string networkSvg(const Network& n) {
    Layout g(n);
    chooseTree(g);
    // Both placements of the columns; the one whose routes cost less is kept,
    // and the drawn tree is then searched again with the drawing itself as
    // the judge, within a budget of routing work.
    bool early = true;
    Drawing best;
    for (bool e : {true, false}) {
        placeColumns(g, e);
        Drawing d = draw(g);
        if (best.lines.empty() || d.cost < best.cost) {
            best = std::move(d);
            early = e;
        }
    }
    long long budget = kSearchWork;
    auto better = [&]() {
        placeRows(g);
        placeColumns(g, early);
        Drawing d = draw(g);
        budget -= d.work;
        if (d.cost >= best.cost - 1e-6) return false;
        best = std::move(d);
        return true;
    };
    for (int pass = 0; pass < 4 && budget > 0; ++pass)
        if (!searchPass(g, better, [&] { return budget > 0; })) break;
    placeRows(g); // rows of the tree best was drawn from: undone moves restored it
    return svgText(g, best);
}
