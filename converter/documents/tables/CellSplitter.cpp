/*
 * Turns lines of glyphs into table cells by one pass over each line, spans and glyphs in stored
 * order. The line's own blanks are measured first, since their width sets how far apart two glyphs
 * may stand within one cell. Each glyph is then compared with the box of the cell being built,
 * which is either closed into the output or extended. Blanks are never stored as they come: they
 * only leave a mark that the next glyph of the same cell turns into a single space.
 */
#include "CellSplitter.h"

#include <algorithm>
#include <cmath>

namespace conv::doc {

namespace {

bool isBlank(char32_t c) { return c == ' ' || c == '\t' || c == 0xA0; }

// Holds pointers to the styles of the line's spans, so a cell must be closed while its line is
// still alive.
struct Builder {
    TableCell cell;
    size_t glyphs = 0, bold = 0;
    bool open = false;
    bool pendingBlank = false;
    // Glyphs by style, the styles those of the line's spans (compared by address first: a
    // span's glyphs share one).
    std::vector<std::pair<const TextStyle *, size_t>> styles;

    void add(const Glyph &g, const TextStyle &style, const Line &line)
    {
        if (!open) {
            cell = TableCell{};
            cell.bbox = {g.x0, line.bbox.y0, g.x1, line.bbox.y1};
            cell.baseline = line.baseline;
            open = true;
        }
        if (pendingBlank) {
            cell.text += ' ';
            // Must run before the box is widened below, as its right edge is still the gap's left
            // side. The offset is where the next glyph's bytes start: "ab" plus the blank gives 3.
            if (g.x0 >= cell.bbox.x1 - 0.01f) // left to right: where the cell could be cut
                cell.gaps.push_back({cell.bbox.x1, g.x0, cell.text.size()});
        }
        pendingBlank = false;
        appendUtf8(cell.text, g.c);
        cell.bbox.x0 = std::min(cell.bbox.x0, g.x0);
        cell.bbox.x1 = std::max(cell.bbox.x1, g.x1);
        ++glyphs;
        bold += style.bold ? 1 : 0;
        if (styles.empty() || (styles.back().first != &style && !(*styles.back().first == style)))
            styles.push_back({&style, 0});
        ++styles.back().second;
    }

    void close(std::vector<TableCell> &out)
    {
        if (!open)
            return;
        // A strict majority: 2 bold glyphs of 4 leave the cell plain.
        cell.bold = bold * 2 > glyphs;
        size_t best = 0;
        // The longest unbroken run of one style wins, the earlier one on a tie.
        for (const auto &[style, n] : styles)
            if (n > best) {
                best = n;
                cell.style = *style;
            }
        out.push_back(std::move(cell));
        glyphs = bold = 0;
        open = pendingBlank = false;
        styles.clear();
    }
};

} // namespace

namespace {

// The median width of the font's own blanks on the line, in ems; 0 when there are none.
float blankWidth(const Line &line)
{
    std::vector<float> widths;
    const Glyph *prev = nullptr;
    const Glyph *blank = nullptr;
    float blankSize = 0;
    for (const Span &span : line.spans)
        for (const Glyph &g : span.glyphs) {
            if (isBlank(g.c)) {
                blank = prev ? &g : nullptr;
                blankSize = span.style.size;
                continue;
            }
            if (blank && blankSize > 1) {
                // A blank that exactly fills the space between its neighbours tells the size of
                // the gap, not the font's blank, and would raise the threshold.
                const bool filler = std::fabs(blank->x0 - prev->x1) < 0.05f && std::fabs(blank->x1 - g.x0) < 0.05f;
                if (!filler)
                    widths.push_back((blank->x1 - blank->x0) / blankSize);
            }
            blank = nullptr;
            prev = &g;
        }
    return median(std::move(widths));
}

} // namespace

std::vector<TableCell> splitCells(const Line &line, const std::vector<float> &cuts)
{
    std::vector<TableCell> out;
    appendCells(line, cuts, out);
    return out;
}

void appendCells(const Line &line, const std::vector<float> &cuts, std::vector<TableCell> &out)
{
    const float measured = blankWidth(line);
    const float blank = measured > 0.05f ? std::min(measured, 0.7f) : Tables.wordSpace;
    Builder b;
    for (const Span &span : line.spans) {
        const float size = span.style.size > 1 ? span.style.size : 1.0f;
        const float gap = std::max(Tables.cellGap, Tables.cellGapPerBlank * blank) * size;
        for (const Glyph &g : span.glyphs) {
            if (isBlank(g.c)) {
                // Before a cell's first glyph there is nothing to part, so the blank is dropped.
                b.pendingBlank = b.open;
                continue;
            }
            if (b.open) {
                // Distance from the cell so far, to the right or (right-to-left text in
                // logical order) to the left.
                const Rect &box = b.cell.bbox;
                // Negative when the glyph overlaps the cell. For a cell from 10 to 50, a glyph at
                // 60 to 66 gives max(10, -56) = 10.
                const float distance = std::max(g.x0 - box.x1, box.x0 - g.x1);
                const float mid = (g.x0 + g.x1) / 2;
                // Measured to the glyph's middle, so a rule that slightly touches the glyph still
                // cuts.
                const bool ruled = std::any_of(cuts.begin(), cuts.end(), [&](float x) {
                    return (x > box.x1 - 0.5f && x < mid) || (x < box.x0 + 0.5f && x > mid);
                });
                if (ruled || distance > gap)
                    b.close(out);
                else if (distance > 0.15f * size)
                    b.pendingBlank = true; // a gap without a blank in the text still parts words
            }
            b.add(g, span.style, line);
        }
    }
    b.close(out);
}

Table tableFromPage(const Page &page)
{
    std::vector<TableCell> cells;
    for (const Block &block : page.blocks)
        if (block.kind == Block::Text)
            for (const Line &line : block.text.lines)
                for (TableCell &c : splitCells(line))
                    cells.push_back(std::move(c));
    return buildTable(std::move(cells));
}

} // namespace conv::doc
