#include "ReadingOrder.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace conv::doc {

namespace {

using Blocks = std::vector<const Block *>;

constexpr float kColumnGap = 6;     // the least blank space between two columns
constexpr float kWideColumn = 0.25f; // of the page's width: a column of text
constexpr float kBandGap = 1.5f;    // line heights of blank space that part bands across the page

size_t lineCount(const Blocks &blocks)
{
    size_t n = 0;
    for (const Block *b : blocks)
        n += b->kind == Block::Text ? b->text.lines.size() : 0;
    return n;
}

bool picturesOnly(const Blocks &blocks)
{
    return std::all_of(blocks.begin(), blocks.end(), [](const Block *b) { return b->kind == Block::Picture; });
}

Rect boxOf(const Blocks &blocks)
{
    Rect r;
    for (const Block *b : blocks)
        r.unite(b->bbox);
    return r;
}

// Splits `blocks` where nothing crosses a gap along one axis: horizontal bands (across y) or
// vertical strips (across x), in order along that axis. One part when there is no gap.
std::vector<Blocks> cut(const Blocks &blocks, bool acrossX, float gap)
{
    Blocks sorted = blocks;
    auto lo = [acrossX](const Block *b) { return acrossX ? b->bbox.x0 : b->bbox.y0; };
    auto hi = [acrossX](const Block *b) { return acrossX ? b->bbox.x1 : b->bbox.y1; };
    std::stable_sort(sorted.begin(), sorted.end(), [&](const Block *a, const Block *b) { return lo(a) < lo(b); });
    std::vector<Blocks> parts;
    float reach = -1e9f;
    for (const Block *b : sorted) {
        if (parts.empty() || lo(b) > reach + gap)
            parts.emplace_back();
        parts.back().push_back(b);
        reach = std::max(reach, hi(b));
    }
    // Each part keeps the PDF's order inside (the blocks are elements of one vector).
    for (Blocks &part : parts)
        std::sort(part.begin(), part.end(), std::less<const Block *>());
    return parts;
}

// Whether most lines of `a` stand on a baseline of a line of `b`: the two sides of rows.
bool sharesBaselines(const Blocks &a, const Blocks &b)
{
    size_t lines = 0, shared = 0;
    for (const Block *x : a) {
        if (x->kind != Block::Text)
            continue;
        for (const Line &l : x->text.lines) {
            ++lines;
            const bool found = std::any_of(b.begin(), b.end(), [&](const Block *y) {
                return y->kind == Block::Text && std::any_of(y->text.lines.begin(), y->text.lines.end(), [&](const Line &m) {
                    return std::fabs(m.baseline - l.baseline) <= 1;
                });
            });
            shared += found ? 1 : 0;
        }
    }
    return lines > 0 && 2 * shared >= lines;
}

// Columns of text, not the cells of a table nor a form's labels beside their fields.
bool textColumns(const std::vector<Blocks> &strips, float pageWidth)
{
    if (strips.size() < 2)
        return false;
    float widest = 0;
    for (const Blocks &s : strips)
        if (lineCount(s) >= 3)
            widest = std::max(widest, boxOf(s).width());
    if (widest < kWideColumn * pageWidth)
        return false;
    for (size_t i = 0; i < strips.size(); ++i) {
        const Blocks &s = strips[i];
        if (picturesOnly(s))
            continue;
        if (lineCount(s) < 3)
            return false;
        if (boxOf(s).width() >= kWideColumn * pageWidth)
            continue;
        // A narrow stack is a sidebar only where its lines do not go on the rows beside it.
        if ((i > 0 && sharesBaselines(s, strips[i - 1])) || (i + 1 < strips.size() && sharesBaselines(s, strips[i + 1])))
            return false;
    }
    return true;
}

struct Ordering {
    float pageWidth = 0;
    float bandGap = 0;
    bool columns = false; // whether any were found
    std::vector<Rect> gutters;

    Blocks order(const Blocks &blocks, int depth)
    {
        if (blocks.size() < 2 || depth > 12)
            return blocks;
        const std::vector<Blocks> wide = cut(blocks, false, bandGap);
        if (wide.size() > 1)
            return inOrder(wide, depth);
        const std::vector<Blocks> strips = cut(blocks, true, kColumnGap);
        if (textColumns(strips, pageWidth)) {
            columns = true;
            for (size_t i = 1; i < strips.size(); ++i) {
                const Rect a = boxOf(strips[i - 1]), b = boxOf(strips[i]);
                gutters.push_back({a.x1, std::min(a.y0, b.y0), b.x0, std::max(a.y1, b.y1)});
            }
            return inOrder(strips, depth);
        }
        const std::vector<Blocks> bands = cut(blocks, false, 0);
        if (bands.size() < 2)
            return blocks;
        return inOrder(bands, depth);
    }

    Blocks inOrder(const std::vector<Blocks> &parts, int depth)
    {
        Blocks out;
        for (const Blocks &p : parts) {
            const Blocks inner = order(p, depth + 1);
            out.insert(out.end(), inner.begin(), inner.end());
        }
        return out;
    }
};

float medianLineHeight(const std::vector<Block> &blocks)
{
    std::vector<float> heights;
    for (const Block &b : blocks)
        if (b.kind == Block::Text)
            for (const Line &l : b.text.lines)
                heights.push_back(l.bbox.height());
    if (heights.empty())
        return 12;
    std::nth_element(heights.begin(), heights.begin() + long(heights.size() / 2), heights.end());
    return heights[heights.size() / 2];
}

} // namespace

std::vector<const Block *> readingOrder(const std::vector<Block> &blocks, float pageWidth, std::vector<Rect> *gutters)
{
    Blocks all;
    for (const Block &b : blocks)
        all.push_back(&b);
    Ordering ordering;
    ordering.pageWidth = pageWidth;
    ordering.bandGap = kBandGap * medianLineHeight(blocks);
    Blocks ordered = ordering.order(all, 0);
    if (gutters)
        *gutters = ordering.gutters;
    return ordering.columns ? ordered : all;
}

} // namespace conv::doc
