/*
 * Turns a page as read into one ready for a writer. layOut always puts text lines into logical
 * order; its other steps need the drawn paths and build on each other, since check boxes take
 * their paths out before figures are sought among the rest. BodySize keeps a running count of
 * characters per font size, and laidOut joins page, body size and, when asked, flow.
 */
#include "PageLayout.h"

#include "BidiLine.h"
#include "CheckBoxes.h"
#include "FigureFinder.h"
#include "TextRules.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace conv::doc {

void layOut(Session &session, PageRead &read, const LayoutOptions &options, PageBudget::Guard &guard)
{
    Page &page = read.page;
    for (Block &block : page.blocks)
        if (block.kind == Block::Text)
            for (Line &line : block.text.lines)
                toLogicalOrder(line);
    if (!read.drawable || (!options.textRules && !options.figures && !options.checkBoxes))
        return;
    try {
        // Thrown only to reach the catch below: the page keeps its text and the user gets a
        // warning.
        if (read.drawing.incomplete)
            throw std::runtime_error("out of memory");
        if (options.textRules)
            markTextRules(page, read.drawing.paths);
        std::vector<DrawnPath> &paths = read.drawing.paths;
        if (options.checkBoxes) {
            const std::vector<bool> taken = placeCheckBoxes(page, paths);
            size_t i = 0;
            // The flags run parallel to the paths, so the counter pairs each path with its own; a
            // path used here cannot turn up again in a figure.
            std::erase_if(paths, [&](const DrawnPath &) { return taken[i++]; });
        }
        if (!options.figures)
            return;
        std::vector<Rect> lines;
        for (const Block &b : page.blocks)
            if (b.kind == Block::Text)
                for (const Line &l : b.text.lines)
                    lines.push_back(l.bbox);
        for (const Rect &area : findFigures(paths, lines, page.width, page.height)) {
            Block figure = drawnFigure(session, read, area, options.imagePolicy, guard);
            if (!figure.image.data.empty())
                insertByPosition(page.blocks, std::move(figure));
        }
    } catch (const std::exception &e) {
        session.warn(page.number, std::string("drawings left out: ") + e.what());
    }
}

namespace {

// A font size in tenths of a point. A hostile file's size may be anything a float holds, which
// an int does not.
int tenthsOfPoint(float size)
{
    return int(std::lround(std::clamp(size, 0.0f, 100000.0f) * 10));
}

} // namespace

// Sizes are counted in tenths, so 11.96 and 12.04 both count as 12.0. On a tie the smaller size
// wins, as the map runs upward and only a higher count replaces the best; with no glyphs so far
// the result is 0.
float BodySize::update(const Page &page)
{
    for (const Block &b : page.blocks)
        if (b.kind == Block::Text)
            for (const Line &line : b.text.lines)
                for (const Span &span : line.spans)
                    m_counts[tenthsOfPoint(span.style.size)] += span.glyphs.size();
    size_t best = 0;
    float size = 0;
    for (auto [s, n] : m_counts)
        if (n > best) {
            best = n;
            size = s / 10.0f;
        }
    return size;
}

LaidOutPage laidOut(Page page, float bodySize, bool withFlow)
{
    LaidOutPage out;
    out.page = std::move(page);
    out.bodySize = bodySize;
    // Built from out.page after the move, because the flow's pictures point into that page's
    // blocks.
    if (withFlow)
        out.flow = flowPage(out.page, bodySize);
    return out;
}

} // namespace conv::doc
