#include "ReadingOrder.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace conv::doc {

namespace {

using Blocks = std::vector<const Block *>;

constexpr float kColumnGap = 6;     // the least blank space between two columns
constexpr float kWideColumn = 0.18f; // of the page's width: the widest column of text at least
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

std::vector<const Line *> linesOf(const Blocks &blocks)
{
    std::vector<const Line *> lines;
    for (const Block *b : blocks)
        if (b->kind == Block::Text)
            for (const Line &l : b->text.lines)
                lines.push_back(&l);
    return lines;
}

// The share of the lines of `a` that stand on a baseline of a line of `b` (another line than
// themselves when `a` is `b`).
float sharedBaselines(const std::vector<const Line *> &a, const std::vector<const Line *> &b)
{
    if (a.empty())
        return 0;
    std::vector<float> baselines;
    baselines.reserve(b.size());
    for (const Line *m : b)
        baselines.push_back(m->baseline);
    std::sort(baselines.begin(), baselines.end());
    const size_t self = &a == &b ? 1 : 0;
    size_t shared = 0;
    for (const Line *l : a) {
        const auto from = std::lower_bound(baselines.begin(), baselines.end(), l->baseline - 1);
        const auto to = std::upper_bound(from, baselines.end(), l->baseline + 1);
        shared += size_t(to - from) > self ? 1 : 0;
    }
    return float(shared) / float(a.size());
}

// Prose fills its column: most lines run over most of its width.
bool prose(const std::vector<const Line *> &lines, const Rect &box)
{
    const auto full = std::count_if(lines.begin(), lines.end(), [&](const Line *l) { return l->bbox.width() >= 0.7f * box.width(); });
    return 2 * size_t(full) >= lines.size();
}

// Columns of text, not the cells of a table nor a form's labels beside their fields: beside a
// stack whose lines stand on its own baselines, each stack is prose or rows of its own (two
// statements side by side), never single lines a row.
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
    std::vector<std::vector<const Line *>> lines;
    for (const Blocks &s : strips)
        lines.push_back(linesOf(s));
    for (size_t i = 0; i < strips.size(); ++i) {
        if (picturesOnly(strips[i]))
            continue;
        if (lines[i].size() < 3)
            return false;
        const bool rows = (i > 0 && sharedBaselines(lines[i], lines[i - 1]) >= 0.5f)
                          || (i + 1 < strips.size() && sharedBaselines(lines[i], lines[i + 1]) >= 0.5f);
        if (rows && !prose(lines[i], boxOf(strips[i])) && sharedBaselines(lines[i], lines[i]) < 0.5f)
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
        // What stands above everything else with nothing beside it (a heading over the columns,
        // however close) is read first.
        std::vector<Blocks> bands = cut(blocks, false, 0);
        size_t top = 0;
        while (top + 1 < bands.size() && cut(bands[top], true, kColumnGap).size() == 1)
            ++top;
        if (top > 0) {
            std::vector<Blocks> parts(bands.begin(), bands.begin() + long(top));
            parts.emplace_back();
            for (size_t i = top; i < bands.size(); ++i)
                parts.back().insert(parts.back().end(), bands[i].begin(), bands[i].end());
            std::sort(parts.back().begin(), parts.back().end(), std::less<const Block *>());
            return inOrder(parts, depth);
        }
        const std::vector<Blocks> strips = cut(blocks, true, kColumnGap);
        if (textColumns(strips, pageWidth)) {
            columns = true;
            for (size_t i = 1; i < strips.size(); ++i) {
                const Rect a = boxOf(strips[i - 1]), b = boxOf(strips[i]);
                gutters.push_back({a.x1, std::min(a.y0, b.y0), b.x0, std::max(a.y1, b.y1)});
            }
            return inOrder(strips, depth);
        }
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
