/*
 * Finds headers and footers by comparing each page with the one after it. RunningPages holds one
 * page back: next() compares the outermost blocks of the held and the new page by their keys,
 * flags both pages on a match, and returns the held one laid out without its running blocks.
 * Results therefore lag by one page: the first call returns nothing, and last() has to follow the
 * final page to release it. The first paragraph matched at each edge is kept, with its page number
 * replaced by a mark.
 */
#include "RunningLines.h"

#include <algorithm>
#include <cctype>

namespace conv::doc {

namespace {

// Inside a ruled table: a rule along most of its width close above, and close below it or on
// both sides of it rules down past it (a cell's borders may be drawn cell by cell, and cells are
// padded). A table's header row repeated on every page belongs to its table.
bool ruledRow(const Page &page, const Rect &box)
{
    const float reach = std::max(box.height(), 6.0f);
    float above = 0, below = 0; // widths covered
    bool left = false, right = false;
    for (const Shape &r : page.rules) {
        const float x = (r.box.x0 + r.box.x1) / 2, y = (r.box.y0 + r.box.y1) / 2;
        if (!r.horizontal()) {
            if (r.box.y0 <= box.y0 && r.box.y1 >= box.y1) {
                left = left || (x <= box.x0 + 1 && x >= box.x0 - reach);
                right = right || (x >= box.x1 - 1 && x <= box.x1 + reach);
            }
            continue;
        }
        // Pieces add up, so borders drawn cell by cell still count: over a box 100 wide, two rules
        // covering 30 each make 60, past the half needed.
        const float along = std::min(r.box.x1, box.x1) - std::max(r.box.x0, box.x0);
        if (along <= 0)
            continue;
        if (y <= box.y0 + 1 && y >= box.y0 - reach)
            above += along;
        if (y >= box.y1 - 1 && y <= box.y1 + reach)
            below += along;
    }
    return above >= 0.5f * box.width() && (below >= 0.5f * box.width() || (left && right));
}

} // namespace

// Only the outermost block that isn't empty is tried: if it is a picture, too long or inside a
// table, the result is -1, not the next block inward. Of blocks equally far out, the first wins.
int edgeBlock(const Page &page, PageEdge edge)
{
    int best = -1;
    for (size_t i = 0; i < page.blocks.size(); ++i) {
        const Block &b = page.blocks[i];
        if (b.bbox.empty())
            continue;
        if (best >= 0) {
            const Rect &o = page.blocks[size_t(best)].bbox;
            if (edge == PageEdge::Top ? b.bbox.y0 >= o.y0 : b.bbox.y1 <= o.y1)
                continue;
        }
        best = int(i);
    }
    if (best < 0)
        return -1;
    const Block &b = page.blocks[size_t(best)];
    // The whole block must lie in the outer 12% of the page: on one 800 high, a header ends above
    // 96 and a footer starts below 704.
    const bool outer = edge == PageEdge::Top ? b.bbox.y1 < 0.12f * page.height : b.bbox.y0 > 0.88f * page.height;
    if (b.kind != Block::Text || !outer || b.text.lines.size() > 2 || ruledRow(page, b.bbox))
        return -1;
    return best;
}

// Digits become '#' one for one, so "Page 8" and "Page 9" share the key "Page #", while "Page 10"
// gives "Page ##". A block of blanks alone gives an empty key, which next() never matches.
std::string runningKey(const Block &block)
{
    std::string key;
    for (const Line &line : block.text.lines) {
        if (!key.empty())
            key += '\n';
        for (char c : lineText(line))
            key += c >= '0' && c <= '9' ? '#' : c;
    }
    const size_t first = key.find_first_not_of(" \t\n"), last = key.find_last_not_of(" \t\n");
    return first == std::string::npos ? std::string() : key.substr(first, last - first + 1);
}

const std::string PageNumberMark = "\xEE\x80\x80"; // U+E000, a private-use letter

// Runs the block through flowPage on a page of its own, so that it becomes a paragraph without its
// neighbours. `block` must be a valid index, as edgeBlock returns when it finds one.
std::optional<RunningParagraph> runningParagraph(const Page &page, int block)
{
    Page alone;
    alone.number = page.number;
    alone.width = page.width;
    alone.height = page.height;
    alone.blocks.push_back(page.blocks[size_t(block)]);
    std::vector<FlowItem> items = flowPage(alone, 0);
    if (items.empty() || items.front().kind != FlowItem::Text)
        return std::nullopt;
    RunningParagraph running;
    running.pageNumber = page.number;
    Paragraph &p = running.paragraph;
    p = items.front().paragraph;
    p.headingLevel = 0;
    p.list = ListKind::None;
    // Against margins as wide on the right as on the left: a page of short lines tells little.
    Rect column = contentBox(page);
    // With a page 600 wide and content starting at 50, the column reaches at least to 550.
    column.x1 = std::max(column.x1, page.width - column.x0);
    p.align = alignmentOf(p.lines, column, p.size);
    const std::string number = std::to_string(page.number);
    for (Run &r : p.runs) {
        size_t at = 0;
        while ((at = r.text.find(number, at)) != std::string::npos) {
            // The number must not be part of a longer one: on page 1, "1 of 10" has its first 1
            // replaced and the 10 left alone.
            const bool alone = (at == 0 || !std::isdigit(static_cast<unsigned char>(r.text[at - 1])))
                               && (at + number.size() == r.text.size()
                                   || !std::isdigit(static_cast<unsigned char>(r.text[at + number.size()])));
            if (alone) {
                r.text.replace(at, number.size(), PageNumberMark);
                at += PageNumberMark.size();
            } else {
                at += number.size();
            }
        }
    }
    return running;
}

std::optional<LaidOutPage> RunningPages::next(Page page, float bodySize)
{
    bool runs[2] = {false, false};
    std::optional<LaidOutPage> ready;
    if (m_held) {
        for (int e = 0; e < 2; ++e) {
            const PageEdge edge = e == 0 ? PageEdge::Top : PageEdge::Bottom;
            const int held = edgeBlock(*m_held, edge), next = edgeBlock(page, edge);
            if (held < 0 || next < 0)
                continue;
            const std::string key = runningKey(m_held->blocks[size_t(held)]);
            if (key.empty() || key != runningKey(page.blocks[size_t(next)]))
                continue;
            // Kept from the first match on; later pages only get their flags set.
            if (!m_running[e])
                m_running[e] = runningParagraph(*m_held, held);
            // The new page is flagged too, so the last page of a series loses its running line
            // even when the page after it has none.
            m_heldRuns[e] = runs[e] = true;
        }
        // Has to come before the held page and its flags are overwritten below, since last() reads
        // both.
        ready = last();
    }
    m_held = std::move(page);
    m_heldBodySize = bodySize;
    m_heldRuns[0] = runs[0];
    m_heldRuns[1] = runs[1];
    return ready;
}

std::optional<LaidOutPage> RunningPages::last()
{
    if (!m_held)
        return std::nullopt;
    Page page = std::move(*m_held);
    m_held.reset();
    // Running lines go into the header and footer, not the body.
    const int top = m_heldRuns[0] ? edgeBlock(page, PageEdge::Top) : -1;
    const int bottom = m_heldRuns[1] ? edgeBlock(page, PageEdge::Bottom) : -1;
    // The higher index goes first, so that erasing it leaves the lower one pointing at its block.
    for (int i : {std::max(top, bottom), std::min(top, bottom)})
        if (i >= 0)
            page.blocks.erase(page.blocks.begin() + i);
    return laidOut(std::move(page), m_heldBodySize, true);
}

} // namespace conv::doc
