// The lines, names and vertices of a network drawing as the router of its
// reticulation edges sees them: what a new piece of a route crosses, or must
// not meet. Everything is filed by the cells of a coarse grid, so that a
// piece is checked only against what lies near it and routing a big network
// stays fast.
#pragma once

#include <array>
#include <vector>

using Point = std::array<double, 2>;
using Line = std::vector<Point>; // a polyline of axis-parallel pieces

// An axis-parallel piece, x1 <= x2 and y1 <= y2.
struct Seg {
    double x1, y1, x2, y2;
    bool horizontal() const { return y1 == y2; }
};

Seg seg(double ax, double ay, double bx, double by);

struct Box {
    double x1, y1, x2, y2;
};

bool overlap(const Box& a, const Box& b);

// The two ends of a route, and the reticulation it goes to.
struct Ends {
    Point a, b;
    int to;
};

class Scene {
public:
    // Cells cover 0..width x 0..height; what lies outside is filed at the border.
    Scene(double width, double height);

    // The pieces of a line; owner: the reticulation whose route it is, or -1.
    void addLine(const Line& line, int owner = -1);
    void addBox(const Box& b);
    void addPoint(const Point& p);

    // What a piece of the route costs: its length, `crossing` for each line
    // it crosses, and `forbidden` for each line it runs along (closer than
    // `near`), each name it meets and each vertex other than its ends that it
    // passes. Routes into one reticulation may run together. A piece of no
    // length costs nothing. The count may stop once it is past limit.
    double cost(const Seg& s, const Ends& e, double crossing, double forbidden, double limit = 1e300) const;

    // Whether any line meets the box.
    bool lineMeets(const Box& b) const;

    // How many items the queries have looked at so far.
    long long work() const { return work_; }

    static constexpr double near = 4; // parallel lines closer than this read as one

private:
    template <typename F>
    void cellsOf(double x1, double y1, double x2, double y2, F f) const;

    double cell_ = 40;
    int nx_ = 1, ny_ = 1;
    std::vector<Seg> segs_;
    std::vector<int> owner_;
    std::vector<Box> boxes_;
    std::vector<Point> points_;
    // per cell: the segments, boxes and points that reach into it
    std::vector<std::vector<int>> segIn_, boxIn_, pointIn_;
    // so that a query looks at each item once
    mutable std::vector<unsigned> segSeen_, boxSeen_, pointSeen_;
    mutable unsigned stamp_ = 0;
    mutable long long work_ = 0;
};
