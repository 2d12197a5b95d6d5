/*
 * Files segments, boxes and points into a grid of square cells and works out what a new
 * axis-parallel piece would run into. Adding an item puts its index into each cell its padded
 * rectangle reaches; a query walks the cells of its own padded rectangle and tests exact geometry
 * only on what is listed there. Each query takes a fresh stamp to skip items already seen in
 * another cell. The const queries write these shared marks, so two of them must not run on one
 * Scene at the same time.
 */
#include "network/svgscene.h"

#include <algorithm>
#include <cmath>

namespace {

// Strict comparisons: a piece that only touches another, as at a corner or a T junction, does not
// cross it.
bool crosses(const Seg& a, const Seg& b) {
    if (a.horizontal() == b.horizontal()) return false;
    const Seg& h = a.horizontal() ? a : b;
    const Seg& v = a.horizontal() ? b : a;
    return v.x1 > h.x1 && v.x1 < h.x2 && h.y1 > v.y1 && h.y1 < v.y2;
}

// Needs a shared stretch of positive length: spans 0..20 and 20..50 on one row give 20 > 20, so
// they do not count.
bool alongside(const Seg& a, const Seg& b) {
    if (a.horizontal() != b.horizontal()) return false;
    if (a.horizontal())
        return std::abs(a.y1 - b.y1) < Scene::near && std::min(a.x2, b.x2) > std::max(a.x1, b.x1);
    return std::abs(a.x1 - b.x1) < Scene::near && std::min(a.y2, b.y2) > std::max(a.y1, b.y1);
}

// With a pixel to spare.
bool meets(const Seg& s, const Box& b) {
    return s.x2 >= b.x1 - 1 && s.x1 <= b.x2 + 1 && s.y2 >= b.y1 - 1 && s.y1 <= b.y2 + 1;
}

bool passes(const Seg& s, const Point& p) {
    const double n = Scene::near;
    return p[0] > s.x1 - n && p[0] < s.x2 + n && p[1] > s.y1 - n && p[1] < s.y2 + n;
}

} // namespace

Seg seg(double ax, double ay, double bx, double by) {
    return {std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by)};
}

bool overlap(const Box& a, const Box& b) { return a.x1 < b.x2 && b.x1 < a.x2 && a.y1 < b.y2 && b.y1 < a.y2; }

Scene::Scene(double width, double height) {
    // The extra one covers the partial last cell: width 100 gives 2 + 1 = 3 columns.
    nx_ = std::max(1, static_cast<int>(width / cell_) + 1);
    ny_ = std::max(1, static_cast<int>(height / cell_) + 1);
    const size_t cells = static_cast<size_t>(nx_) * static_cast<size_t>(ny_);
    segIn_.resize(cells);
    boxIn_.resize(cells);
    pointIn_.resize(cells);
}

// Calls f with every cell that the rectangle, widened by `near` and a pixel,
// reaches into, until f returns false.
template <typename F>
void Scene::cellsOf(double x1, double y1, double x2, double y2, F f) const {
    // Items and queries are both padded by 5, more than any test reaches, so a close pair shares a
    // cell even across a border: lines at y = 39 and y = 42 both reach row 1.
    const double pad = near + 1;
    auto column = [&](double x) { return std::clamp(static_cast<int>(std::floor(x / cell_)), 0, nx_ - 1); };
    auto row = [&](double y) { return std::clamp(static_cast<int>(std::floor(y / cell_)), 0, ny_ - 1); };
    const int c1 = column(x1 - pad), c2 = column(x2 + pad), r1 = row(y1 - pad), r2 = row(y2 + pad);
    for (int r = r1; r <= r2; ++r)
        for (int c = c1; c <= c2; ++c)
            if (!f(static_cast<size_t>(r) * static_cast<size_t>(nx_) + c)) return;
}

void Scene::addLine(const Line& line, int owner) {
    for (size_t k = 0; k + 1 < line.size(); ++k) {
        if (line[k] == line[k + 1]) continue;
        const Seg s = seg(line[k][0], line[k][1], line[k + 1][0], line[k + 1][1]);
        const int id = static_cast<int>(segs_.size());
        segs_.push_back(s);
        owner_.push_back(owner);
        segSeen_.push_back(0);
        cellsOf(s.x1, s.y1, s.x2, s.y2, [&](size_t c) {
            segIn_[c].push_back(id);
            return true;
        });
    }
}

void Scene::addBox(const Box& b) {
    const int id = static_cast<int>(boxes_.size());
    boxes_.push_back(b);
    boxSeen_.push_back(0);
    cellsOf(b.x1, b.y1, b.x2, b.y2, [&](size_t c) {
        boxIn_[c].push_back(id);
        return true;
    });
}

void Scene::addPoint(const Point& p) {
    const int id = static_cast<int>(points_.size());
    points_.push_back(p);
    pointSeen_.push_back(0);
    cellsOf(p[0], p[1], p[0], p[1], [&](size_t c) {
        pointIn_[c].push_back(id);
        return true;
    });
}

double Scene::cost(const Seg& s, const Ends& e, double crossing, double forbidden, double limit) const {
    if (s.x1 == s.x2 && s.y1 == s.y2) return 0;
    double total = (s.x2 - s.x1) + (s.y2 - s.y1);
    ++stamp_;
    cellsOf(s.x1, s.y1, s.x2, s.y2, [&](size_t c) {
        work_ += static_cast<long long>(segIn_[c].size() + boxIn_[c].size() + pointIn_[c].size());
        for (int k : segIn_[c]) {
            // Skipped before any test, so routes into the same reticulation may overlap or cross
            // for free.
            if (segSeen_[k] == stamp_ || owner_[k] == e.to) continue;
            segSeen_[k] = stamp_;
            if (alongside(s, segs_[k]))
                total += forbidden;
            else if (crosses(s, segs_[k]))
                total += crossing;
        }
        for (int k : boxIn_[c]) {
            if (boxSeen_[k] == stamp_) continue;
            boxSeen_[k] = stamp_;
            if (meets(s, boxes_[k])) total += forbidden;
        }
        for (int k : pointIn_[c]) {
            if (pointSeen_[k] == stamp_) continue;
            pointSeen_[k] = stamp_;
            // The ends are matched exactly, so they must hold the same coordinates that were given
            // to addPoint.
            if (points_[k] != e.a && points_[k] != e.b && passes(s, points_[k])) total += forbidden;
        }
        // Checked after each whole cell. A result above limit may therefore be only a partial sum;
        // one within it is complete.
        return total <= limit;
    });
    return total;
}

bool Scene::lineMeets(const Box& b) const {
    bool met = false;
    ++stamp_;
    cellsOf(b.x1, b.y1, b.x2, b.y2, [&](size_t c) {
        for (int k : segIn_[c]) {
            if (segSeen_[k] == stamp_) continue;
            segSeen_[k] = stamp_;
            met = met || meets(segs_[k], b);
        }
        return !met;
    });
    return met;
}
