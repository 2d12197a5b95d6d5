// The --draw pictures measured from the SVG the run writes: their size, and
// that no name overlaps another name or meets a line. A name's box is taken
// from its font size and length, an em per character, wider than the glyphs
// of any common font. Real networks of 10, 30 and 50 taxa are also rendered
// to PNG with rsvg-convert (Debian librsvg2-bin).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "random_trees.h"

namespace {

namespace fs = std::filesystem;

// Runs the tool through the shell with no input and its output thrown away. The arguments are
// spliced in unquoted, so a path among them must hold no blanks or shell characters. The result is
// the exit status, or -1 when the shell did not exit normally.
int run(const std::string& args) {
    const int w = std::system((std::string(VORNIX_EXE) + " " + args + " </dev/null >/dev/null 2>&1").c_str());
    return WIFEXITED(w) ? WEXITSTATUS(w) : -1;
}

// A file that cannot be opened reads as an empty string. An SVG read that way leaves the picture's
// size at 0, which checkPicture rejects, and a PNG gives the size 0 by 0.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// ------------------------------------------------------- reading the SVG

struct Element {
    std::string tag;
    std::map<std::string, std::string> attr;
    std::string text; // of a <text>, entities decoded
};

// Decodes in one pass, so text that an entity yields is not decoded again: "&amp;lt;" becomes
// "&lt;", not "<".
std::string decoded(const std::string& s) {
    static const std::pair<const char*, char> kEntities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        bool entity = false;
        for (const auto& [name, ch] : kEntities)
            if (s.compare(i, std::strlen(name), name) == 0) {
                out += ch;
                // One less than the entity's length, since the loop's own ++i steps over its last
                // character.
                i += std::strlen(name) - 1;
                entity = true;
                break;
            }
        if (!entity) out += s[i];
    }
    return out;
}

// The elements of a flat SVG as this tool writes it: one element a line.
std::vector<Element> elements(const std::string& svg) {
    std::vector<Element> out;
    // Each search goes on just behind the last '<', so the text between tags is passed over. This
    // relies on a '<' in a name being written as an entity.
    for (size_t at = svg.find('<'); at != std::string::npos; at = svg.find('<', at + 1)) {
        if (svg[at + 1] == '/' || svg[at + 1] == '?') continue;
        // The first '>' is taken as the end of the tag, so no attribute value may contain one.
        const size_t close = svg.find('>', at);
        Element e;
        std::istringstream in(svg.substr(at + 1, close - at - 1));
        in >> e.tag;
        // What follows the tag name, with its leading blank kept: the search for an attribute name
        // looks back for a blank, and the first attribute needs one too.
        const std::string rest = svg.substr(at + 1 + e.tag.size(), close - at - 1 - e.tag.size());
        for (size_t k = 0; (k = rest.find("=\"", k)) != std::string::npos;) {
            // k stands at the '=' and the name begins after the nearest blank before it. In `
            // x="12"` k is 2, the name starts at 1, the closing quote is at 6 and the value is the
            // two characters from 4.
            size_t name = rest.rfind(' ', k) + 1;
            const size_t end = rest.find('"', k + 2);
            e.attr[rest.substr(name, k - name)] = rest.substr(k + 2, end - k - 2);
            // Going on behind the closing quote keeps the blanks inside a value, as in a list of
            // points, from being taken for the start of a name.
            k = end + 1;
        }
        if (e.tag == "text") e.text = decoded(svg.substr(close + 1, svg.find("</text>", close) - close - 1));
        out.push_back(std::move(e));
    }
    return out;
}

// A missing attribute or one that is not a number throws, which ends the test as failed instead of
// measuring a wrong picture.
double number(const Element& e, const std::string& name) { return std::stod(e.attr.at(name)); }

struct Piece {
    double x1, y1, x2, y2;
};

// y grows downwards as in SVG, so y1 is the top edge and y2 the bottom one.
struct Box {
    double x1, y1, x2, y2;
    std::string text;
};

struct Picture {
    double width = 0, height = 0;
    // Every segment of every polyline, the dashed ones included, so names are kept clear of those
    // too.
    std::vector<Piece> pieces;
    std::vector<Box> names;
    std::vector<std::pair<double, double>> dots;
    std::vector<std::vector<std::pair<double, double>>> dashed; // the dashed lines' points
};

Picture read(const std::string& svg) {
    Picture p;
    for (const Element& e : elements(svg)) {
        if (e.tag == "svg") {
            p.width = number(e, "width");
            p.height = number(e, "height");
        } else if (e.tag == "polyline") {
            std::vector<std::pair<double, double>> pts;
            std::istringstream in(e.attr.at("points"));
            for (std::string xy; in >> xy;)
                pts.push_back(
                    {std::stod(xy.substr(0, xy.find(','))), std::stod(xy.substr(xy.find(',') + 1))});
            for (size_t k = 0; k + 1 < pts.size(); ++k)
                p.pieces.push_back({pts[k].first, pts[k].second, pts[k + 1].first, pts[k + 1].second});
            if (e.attr.count("stroke-dasharray")) p.dashed.push_back(pts);
        } else if (e.tag == "circle") {
            p.dots.push_back({number(e, "cx"), number(e, "cy")});
        } else if (e.tag == "text") {
            const double font = number(e, "font-size"), x = number(e, "x"), y = number(e, "y");
            // size() counts bytes, so a name with multibyte characters gets a box wider than an em
            // per character.
            const double w = font * static_cast<double>(e.text.size());
            const std::string anchor = e.attr.count("text-anchor") ? e.attr.at("text-anchor") : "start";
            const double left = anchor == "middle" ? x - w / 2 : anchor == "end" ? x - w : x;
            // y is the baseline: the box reaches one font size above it and a quarter below. "#H1"
            // in size 10, anchored in the middle at (100,50), is 30 wide and gets the box from
            // (85,40) to (115,52.5).
            p.names.push_back({left, y - font, left + w, y + 0.25 * font, e.text});
        }
    }
    return p;
}

// The comparisons are strict, so two boxes that only share an edge do not overlap.
bool overlap(const Box& a, const Box& b) { return a.x1 < b.x2 && b.x1 < a.x2 && a.y1 < b.y2 && b.y1 < a.y2; }

// Tests the segment's bounding box, which is the segment itself only when it is horizontal or
// vertical; checkPicture demands that of each piece separately. Unlike overlap, touching the edge
// already counts.
bool meets(const Piece& s, const Box& b) {
    const double x1 = std::min(s.x1, s.x2), x2 = std::max(s.x1, s.x2);
    const double y1 = std::min(s.y1, s.y2), y2 = std::max(s.y1, s.y2);
    return x2 >= b.x1 && x1 <= b.x2 && y2 >= b.y1 && y1 <= b.y2;
}

// What every drawing must be; `net` is the network file of the same run.
void checkPicture(const Picture& p, const std::string& net, const std::string& what) {
    // A failed ASSERT leaves only this function; the calling test goes on with its next step.
    ASSERT_GT(p.width, 0) << what;
    ASSERT_GT(p.height, 0) << what;
    for (size_t i = 0; i < p.names.size(); ++i)
        for (size_t j = i + 1; j < p.names.size(); ++j)
            EXPECT_FALSE(overlap(p.names[i], p.names[j]))
                << what << ": " << p.names[i].text << " overlaps " << p.names[j].text;
    for (const Box& b : p.names)
        for (const Piece& s : p.pieces)
            EXPECT_FALSE(meets(s, b)) << what << ": a line (" << s.x1 << "," << s.y1 << ")-(" << s.x2 << ","
                                      << s.y2 << ") meets " << b.text;
    for (const Piece& s : p.pieces) EXPECT_TRUE(s.x1 == s.x2 || s.y1 == s.y2) << what << ": a slanted line";
    // One dashed line per edge into a reticulation (per '#' of the network
    // file), each ending at a dot or, on its row, just before the name in
    // front of the dot; every name of the file drawn once.
    EXPECT_EQ(p.dashed.size(), static_cast<size_t>(std::count(net.begin(), net.end(), '#'))) << what;
    for (const auto& line : p.dashed) {
        // The last point of the polyline is taken as the end at the reticulation, so the order in
        // which the points are written matters.
        const auto [x, y] = line.back();
        EXPECT_TRUE(std::any_of(p.dots.begin(), p.dots.end(),
                                [&](const auto& d) {
                                    // The dot must lie on the line's row, within half a unit.
                                    if (std::abs(d.second - y) > 0.5) return false;
                                    // Near enough to end at the dot itself: a line ending at x =
                                    // 100 reaches a dot at 104 but not one at 105.
                                    if (std::abs(d.first - x) <= 4.5) return true;
                                    // Otherwise a reticulation's name must fill the gap. For a
                                    // line ending at x = 100 and a dot at 140, its box must begin
                                    // after 100, end before 140 and span the row.
                                    return std::any_of(p.names.begin(), p.names.end(), [&](const Box& b) {
                                        return b.text[0] == '#' && b.y1 < y && b.y2 > y && b.x1 > x &&
                                               b.x2 < d.first;
                                    });
                                }))
            << what << ": a dashed line ends at (" << x << "," << y << "), at no reticulation";
    }
    // A multiset, so that a name drawn twice counts as 2 and fails the check for exactly one.
    std::multiset<std::string> shown;
    for (const Box& b : p.names) shown.insert(b.text);
    for (size_t at = net.find('#'); at != std::string::npos; at = net.find('#', at + 1)) {
        // The whole run of letters and digits is taken, which keeps #H1 apart from #H10. A mark
        // that occurs several times in the network is looked up each time and must still be drawn
        // once.
        size_t end = at + 1;
        while (end < net.size() && std::isalnum(static_cast<unsigned char>(net[end]))) ++end;
        EXPECT_EQ(shown.count(net.substr(at, end - at)), 1u) << what << ": " << net.substr(at, end - at);
    }
}

// Width and height of a PNG, from its header.
std::pair<int, int> pngSize(const std::string& png) {
    // The two sizes end at byte 24, and the letters PNG stand behind a first byte that is not
    // text.
    if (png.size() < 24 || png.compare(1, 3, "PNG") != 0) return {0, 0};
    auto word = [&](size_t at) {
        // The sizes are stored with the high byte first. Without the casts a byte above 127 could
        // be negative and spoil the bits above it.
        return (static_cast<unsigned char>(png[at]) << 24) | (static_cast<unsigned char>(png[at + 1]) << 16) |
               (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
    };
    return {static_cast<int>(word(16)), static_cast<int>(word(20))};
}

class Drawing : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        // mkdtemp writes the final name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char name[] = "/tmp/vornix-drawing-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string at(const std::string& name) const { return (dir / name).string(); }
};

TEST_F(Drawing, RealNetworksFitAndNoNameMeetsAnything) {
    struct Case {
        const char* file;
        int taxa;
        double maxWidth, maxHeight;
    };
    const Case cases[] = {
        {"10_leaves_770_trees_2_trees_2.txt", 10, 750, 260},
        {"30_leaves_815_trees_2_trees_6.txt", 30, 950, 700},
        {"50_leaves_290_trees_2_trees_3.txt", 50, 1200, 1100},
    };
    // Looked up once; without the converter the SVG checks still run for every case and only the
    // PNG part is left out.
    const bool render = std::system("command -v rsvg-convert >/dev/null 2>&1") == 0;
    for (const Case& c : cases) {
        const std::string trees = std::string(VORNIX_TEST_DATA) + "/real/" + c.file;
        ASSERT_TRUE(fs::exists(trees)) << trees;
        ASSERT_EQ(run("-MAAF " + trees + " --network-out " + at("net") + " --draw " + at("net.svg")), 0)
            << c.file;
        const Picture p = read(slurp(at("net.svg")));
        checkPicture(p, slurp(at("net")), c.file);
        EXPECT_LE(p.width, c.maxWidth) << c.file;
        EXPECT_LE(p.height, c.maxHeight) << c.file;
        // one name per taxon beside the reticulations' names
        EXPECT_EQ(static_cast<int>(std::count_if(p.names.begin(), p.names.end(),
                                                 [](const Box& b) { return b.text[0] != '#'; })),
                  c.taxa)
            << c.file;
        if (!render) continue;
        ASSERT_EQ(std::system(("rsvg-convert " + at("net.svg") + " -o " + at("net.png")).c_str()), 0)
            << c.file;
        const auto [w, h] = pngSize(slurp(at("net.png")));
        // A fractional size is expected to be rounded up to whole pixels, so 700.2 units make 701.
        EXPECT_EQ(w, static_cast<int>(std::ceil(p.width))) << c.file;
        EXPECT_EQ(h, static_cast<int>(std::ceil(p.height))) << c.file;
    }
    if (!render)
        GTEST_SKIP() << "rsvg-convert is not installed (Debian librsvg2-bin): the PNGs were not made";
}

// The tree with k pairs of taxa swapped.
std::string swapped(const std::string& tree, int taxa, int k, std::mt19937& rng) {
    // A permutation of the taxon numbers; entry 0 is there only so that a number can be its own
    // index.
    std::vector<int> name(taxa + 1);
    for (int i = 0; i <= taxa; ++i) name[i] = i;
    std::uniform_int_distribution<int> pick(1, taxa);
    // Both picks may hit the same entry, and a later swap may undo an earlier one, so k is an
    // upper limit.
    for (int s = 0; s < k; ++s) std::swap(name[pick(rng)], name[pick(rng)]);
    std::string out;
    // Every run of digits is taken as a taxon from 1 to `taxa`, so the tree must carry no other
    // numbers, such as branch lengths. With 3 and 5 swapped, "(3,(5,1))" becomes "(5,(3,1))".
    for (size_t i = 0; i < tree.size();) {
        if (!std::isdigit(static_cast<unsigned char>(tree[i]))) {
            out += tree[i++];
            continue;
        }
        // Taking the whole run keeps 12 from being renamed as a 1 and a 2.
        size_t end = i;
        while (end < tree.size() && std::isdigit(static_cast<unsigned char>(tree[end]))) ++end;
        out += std::to_string(name[std::stoi(tree.substr(i, end - i))]);
        i = end;
    }
    return out;
}

// Random networks of two to four trees, with reticulations of more than two
// parents and chains of them (--binary-reticulations).
TEST_F(Drawing, RandomNetworksKeepNamesClear) {
    // The fixed seed gives the same sequence of random numbers in every run.
    std::mt19937 rng(35);
    for (int round = 0; round < 24; ++round) {
        // The number of trees cycles through 2, 3 and 4 while the taxa grow from 6 to 52.
        const int count = 2 + round % 3, taxa = 6 + round * 2;
        const std::string first = testutil::randomNewick(taxa, rng);
        std::string text = first + ";\n";
        // Each further tree is made from the first one, not from the one before it, with 1 to 4
        // swaps depending on the round.
        for (int t = 1; t < count; ++t) text += swapped(first, taxa, 1 + round % 4, rng) + ";\n";
        // The unnamed stream is closed at the end of this statement, so the file is complete
        // before the tool reads it.
        std::ofstream(at("trees.newick")) << text;
        const std::string binary = round % 2 == 0 ? " --binary-reticulations" : "";
        // A run that reaches the limit must still exit with 0 and leave a network and a picture
        // that pass the same checks.
        ASSERT_EQ(run("-MAAF " + at("trees.newick") + " --time-limit 5 --network-out " + at("net") +
                      " --draw " + at("net.svg") + binary),
                  0)
            << text;
        checkPicture(read(slurp(at("net.svg"))), slurp(at("net")), text + binary);
    }
}

} // namespace
