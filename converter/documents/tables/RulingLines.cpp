/*
 * Turns the rules drawn on a page into table grids. findLattices reduces each shape to a segment
 * along its centre line and joins touching segments into groups. A group with rules in both
 * directions gets its column and row edges from the segment positions, merged by boundaries. A
 * second pass over the same segments then marks which sides of the grid cells a rule covers.
 * Groups with fewer than two rows or two columns are dropped.
 */
#include "RulingLines.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace conv::doc {

namespace {

constexpr float Tolerance = 2.0f; // rules this close still meet
constexpr float MinRule = 4.0f;   // shorter marks are not rules
constexpr float MinCell = 3.0f;   // boundaries closer than this are one (double rules)
constexpr size_t MaxRules = 5000; // beyond this the page is a drawing

struct Segment {
    float at;     // y of a horizontal rule, x of a vertical one
    float from, to;
    bool horizontal;
};

// Disjoint sets over segment indices, where parent[i] == i marks a root. Roots change as sets
// join, so members are collected by root after the last join.
struct Groups {
    std::vector<size_t> parent;
    explicit Groups(size_t n) : parent(n) { std::iota(parent.begin(), parent.end(), size_t(0)); }
    size_t find(size_t i)
    {
        while (parent[i] != i)
            i = parent[i] = parent[parent[i]];
        return i;
    }
    void join(size_t a, size_t b) { parent[find(a)] = find(b); }
};

bool meet(const Segment &a, const Segment &b)
{
    // Parallel rules meet when they lie nearly on one line and overlap or leave a gap of at most
    // Tolerance: 10 to 50 and 51.5 to 90 at the same height belong together.
    if (a.horizontal == b.horizontal)
        return std::fabs(a.at - b.at) <= Tolerance && a.from <= b.to + Tolerance && b.from <= a.to + Tolerance;
    const Segment &h = a.horizontal ? a : b;
    const Segment &v = a.horizontal ? b : a;
    return v.at >= h.from - Tolerance && v.at <= h.to + Tolerance && h.at >= v.from - Tolerance
           && h.at <= v.to + Tolerance;
}

// Positions closer than MinCell become one, at their mean.
std::vector<float> boundaries(std::vector<float> at)
{
    std::sort(at.begin(), at.end());
    std::vector<float> out;
    float sum = 0;
    int n = 0;
    for (size_t i = 0; i < at.size(); ++i) {
        // The gap is measured from the previous position, not from the mean, so a chain of close
        // positions merges whole: 10, 12 and 50 give 11 and 50.
        if (n > 0 && at[i] - at[i - 1] > MinCell) {
            out.push_back(sum / float(n));
            sum = 0;
            n = 0;
        }
        sum += at[i];
        ++n;
    }
    if (n > 0)
        out.push_back(sum / float(n));
    return out;
}

int nearest(const std::vector<float> &edges, float v)
{
    int best = -1;
    // An edge is a mean and can lie off the rules it came from, hence the reach of 5 points;
    // beyond it the result is -1.
    float bestD = MinCell + Tolerance;
    for (size_t i = 0; i < edges.size(); ++i)
        if (std::fabs(edges[i] - v) <= bestD) {
            best = int(i);
            bestD = std::fabs(edges[i] - v);
        }
    return best;
}

} // namespace

std::vector<Lattice> findLattices(const std::vector<Shape> &rules)
{
    std::vector<Segment> segs;
    for (const Shape &s : rules) {
        const Rect &b = s.box;
        if (std::max(b.width(), b.height()) < MinRule)
            continue;
        if (s.horizontal())
            segs.push_back({(b.y0 + b.y1) / 2, b.x0, b.x1, true});
        else
            segs.push_back({(b.x0 + b.x1) / 2, b.y0, b.y1, false});
    }
    if (segs.size() > MaxRules)
        return {};
    Groups groups(segs.size());
    // Rules of one direction meet only near the same position; a horizontal one meets only the
    // vertical ones within its length: sorted by position, each looks at those few.
    std::vector<size_t> byAt(segs.size());
    std::iota(byAt.begin(), byAt.end(), size_t(0));
    std::sort(byAt.begin(), byAt.end(), [&](size_t a, size_t b) { return segs[a].at < segs[b].at; });
    std::vector<size_t> vertical;
    // Ascending positions let the inner loop stop at the first segment beyond Tolerance, and leave
    // `vertical` sorted for the binary search below.
    for (size_t k = 0; k < byAt.size(); ++k) {
        const Segment &s = segs[byAt[k]];
        if (!s.horizontal)
            vertical.push_back(byAt[k]);
        for (size_t m = k + 1; m < byAt.size() && segs[byAt[m]].at - s.at <= Tolerance; ++m)
            if (segs[byAt[m]].horizontal == s.horizontal && meet(s, segs[byAt[m]]))
                groups.join(byAt[k], byAt[m]);
    }
    for (size_t i = 0; i < segs.size(); ++i) {
        if (!segs[i].horizontal)
            continue;
        auto from = std::lower_bound(vertical.begin(), vertical.end(), segs[i].from - Tolerance,
                                     [&](size_t v, float x) { return segs[v].at < x; });
        for (auto it = from; it != vertical.end() && segs[*it].at <= segs[i].to + Tolerance; ++it)
            if (meet(segs[i], segs[*it]))
                groups.join(i, *it);
    }

    // Indexed by root: the slots of other segments stay empty and drop out at the test for both
    // directions.
    std::vector<std::vector<size_t>> members(segs.size());
    for (size_t i = 0; i < segs.size(); ++i)
        members[groups.find(i)].push_back(i);

    std::vector<Lattice> out;
    for (const auto &group : members) {
        std::vector<float> xs, ys;
        Rect box;
        bool first = true;
        for (size_t i : group) {
            const Segment &s = segs[i];
            Rect r = s.horizontal ? Rect{s.from, s.at, s.to, s.at} : Rect{s.at, s.from, s.at, s.to};
            if (first)
                box = r;
            box.x0 = std::min(box.x0, r.x0);
            box.y0 = std::min(box.y0, r.y0);
            box.x1 = std::max(box.x1, r.x1);
            box.y1 = std::max(box.y1, r.y1);
            first = false;
            (s.horizontal ? ys : xs).push_back(s.at);
        }
        if (xs.empty() || ys.empty())
            continue;
        // A frame may lack its outer rules: the ends of the rules bound the table.
        xs.push_back(box.x0);
        xs.push_back(box.x1);
        ys.push_back(box.y0);
        ys.push_back(box.y1);
        Lattice l;
        l.bbox = box;
        l.xs = boundaries(xs);
        l.ys = boundaries(ys);
        // Three edges make two rows or columns; a plain frame has two each way and is skipped.
        if (l.xs.size() < 3 || l.ys.size() < 3)
            continue;
        const size_t rowsN = l.ys.size() - 1, colsN = l.xs.size() - 1;
        l.vertical.assign(l.xs.size(), std::vector<bool>(rowsN, false));
        l.horizontal.assign(l.ys.size(), std::vector<bool>(colsN, false));
        for (size_t i : group) {
            const Segment &s = segs[i];
            const auto &edges = s.horizontal ? l.ys : l.xs;
            const auto &across = s.horizontal ? l.xs : l.ys;
            int k = nearest(edges, s.at);
            if (k < 0)
                continue;
            auto &covered = s.horizontal ? l.horizontal[size_t(k)] : l.vertical[size_t(k)];
            for (size_t c = 0; c + 1 < across.size(); ++c) {
                // A side counts as ruled when the rule reaches its midpoint, so ends that fall a
                // little short do not matter. With edges at 0, 100 and 200, a rule from 0 to 100
                // covers midpoint 50 but not 150.
                float mid = (across[c] + across[c + 1]) / 2;
                if (mid >= s.from - Tolerance && mid <= s.to + Tolerance)
                    covered[c] = true;
            }
        }
        out.push_back(std::move(l));
    }
    std::sort(out.begin(), out.end(), [](const Lattice &a, const Lattice &b) { return a.bbox.y0 < b.bbox.y0; });
    return out;
}

} // namespace conv::doc
