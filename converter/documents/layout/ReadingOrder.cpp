#include "ReadingOrder.h"

#include <algorithm>
#include <functional>

namespace conv::doc {

namespace {

using Blocks = std::vector<const Block *>;

constexpr float kColumnGap = 6; // the least blank space between two columns

size_t lineCount(const Blocks &blocks)
{
    size_t n = 0;
    for (const Block *b : blocks)
        n += b->kind == Block::Text ? b->text.lines.size() : 0;
    return n;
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

// Columns of text, not the cells of a table: every strip holds several lines and is wide.
bool textColumns(const std::vector<Blocks> &strips, float pageWidth)
{
    if (strips.size() < 2)
        return false;
    return std::all_of(strips.begin(), strips.end(), [&](const Blocks &s) {
        return lineCount(s) >= 3 && boxOf(s).width() >= 0.25f * pageWidth;
    });
}

// XY cut: bands, then the columns inside each band, recursively. `changed` tells whether any
// columns were found.
Blocks order(const Blocks &blocks, float pageWidth, bool &changed, int depth)
{
    if (blocks.size() < 2 || depth > 8)
        return blocks;
    const std::vector<Blocks> strips = cut(blocks, true, kColumnGap);
    if (textColumns(strips, pageWidth)) {
        changed = true;
        Blocks out;
        for (const Blocks &s : strips) {
            const Blocks inner = order(s, pageWidth, changed, depth + 1);
            out.insert(out.end(), inner.begin(), inner.end());
        }
        return out;
    }
    const std::vector<Blocks> bands = cut(blocks, false, 0);
    if (bands.size() < 2)
        return blocks;
    Blocks out;
    for (const Blocks &band : bands) {
        const Blocks inner = order(band, pageWidth, changed, depth + 1);
        out.insert(out.end(), inner.begin(), inner.end());
    }
    return out;
}

} // namespace

std::vector<const Block *> readingOrder(const std::vector<Block> &blocks, float pageWidth)
{
    Blocks all;
    for (const Block &b : blocks)
        all.push_back(&b);
    bool changed = false;
    Blocks ordered = order(all, pageWidth, changed, 0);
    return changed ? ordered : all;
}

} // namespace conv::doc
