/*
 * Picks out the parts of a page that should be treated as pictures, working from the boxes of its
 * painted paths. Boxes are clipped to the page and filtered, the survivors are merged with their
 * neighbours into clusters, and clusters of a fitting size come back sorted from top to bottom,
 * then left to right. A cheaper yes-or-no test tells whether anything visible is painted at all,
 * and a last helper puts a picture block among the page's blocks by its top edge.
 */
#include "FigureFinder.h"

#include <algorithm>
#include <numeric>

namespace conv::doc {

namespace {

constexpr float kRuleThickness = 2.5f; // thinner than this along one axis: a rule
constexpr float kGap = 4;              // paths closer than this belong to one figure
constexpr float kMinSide = 6;

Rect clipped(const Rect &r, float w, float h)
{
    return {std::max(r.x0, 0.0f), std::max(r.y0, 0.0f), std::min(r.x1, w), std::min(r.y1, h)};
}

bool near(const Rect &a, const Rect &b, float gap)
{
    // Both axes must be within the gap. With a gap of 4, a box ending at x = 100 and one starting
    // at x = 104 still count as near if their vertical extents are near too.
    return a.x0 <= b.x1 + gap && b.x0 <= a.x1 + gap && a.y0 <= b.y1 + gap && b.y0 <= a.y1 + gap;
}

bool holdsText(const Rect &box, const std::vector<Rect> &lines)
{
    return std::any_of(lines.begin(), lines.end(), [&](const Rect &l) {
        const float cx = (l.x0 + l.x1) / 2, cy = (l.y0 + l.y1) / 2;
        return cx > box.x0 && cx < box.x1 && cy > box.y0 && cy < box.y1;
    });
}

bool isBackground(const Rect &box, float w, float h) { return box.width() * box.height() >= 0.8f * w * h; }

} // namespace

bool drawsShapes(const std::vector<DrawnPath> &paths, float w, float h)
{
    return std::any_of(paths.begin(), paths.end(), [&](const DrawnPath &p) {
        const Rect box = clipped(p.box, w, h);
        return !p.white && box.width() > 0 && box.height() > 0;
    });
}

std::vector<Rect> findFigures(const std::vector<DrawnPath> &paths, const std::vector<Rect> &textLines,
                              float w, float h)
{
    std::vector<Rect> seeds;
    for (const DrawnPath &p : paths) {
        const Rect box = clipped(p.box, w, h);
        // A path wholly off the page comes out of clipping with its edges swapped, so the size
        // tests run before isBackground, where two negative sides would multiply to a positive
        // area.
        if (p.white || box.width() <= 0 || box.height() <= 0 || isBackground(box, w, h))
            continue;
        const bool thin = std::min(box.width(), box.height()) < kRuleThickness;
        // Thin slanted or curved strokes stay, since they may be part of a drawing.
        if (p.axisAligned && thin)
            continue; // a rule
        if (holdsText(box, textLines))
            continue; // a box, a cell's shading, a frame around text
        seeds.push_back(box);
    }
    // Clusters: merge boxes that touch until none do.
    std::vector<Rect> clusters;
    std::sort(seeds.begin(), seeds.end(), [](const Rect &a, const Rect &b) { return a.y0 < b.y0; });
    for (const Rect &s : seeds) {
        Rect grown = s;
        bool merged = true;
        // Each merge enlarges the box, which may now reach clusters already passed over, so the
        // scan starts again. With clusters at x 0-10 and 20-30 on one row, a seed at 12-18 first
        // grows to 0-18, then to 0-30.
        while (merged) {
            merged = false;
            for (size_t i = 0; i < clusters.size(); ++i)
                if (near(clusters[i], grown, kGap)) {
                    grown.unite(clusters[i]);
                    clusters.erase(clusters.begin() + std::ptrdiff_t(i));
                    merged = true;
                    break;
                }
        }
        clusters.push_back(grown);
    }
    // Size is judged only after merging, so that small strokes forming one drawing count together.
    std::erase_if(clusters, [&](const Rect &c) {
        return c.width() < kMinSide || c.height() < kMinSide || isBackground(c, w, h);
    });
    std::sort(clusters.begin(), clusters.end(),
              [](const Rect &a, const Rect &b) { return a.y0 != b.y0 ? a.y0 < b.y0 : a.x0 < b.x0; });
    return clusters;
}

void insertByPosition(std::vector<Block> &blocks, Block picture)
{
    // Relies on the blocks being ordered by top edge; a picture level with a block goes after it.
    auto at = std::find_if(blocks.begin(), blocks.end(), [&](const Block &b) { return b.bbox.y0 > picture.bbox.y0; });
    blocks.insert(at, std::move(picture));
}

} // namespace conv::doc
