#include "WordPages.h"

#include "layout/BidiLine.h"
#include "read/FontClassifier.h"
#include "read/LineFitter.h"
#include "layout/RunningLines.h"
#include "tables/TableJoin.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace conv::doc {

namespace {

bool endsSentence(const Paragraph &p)
{
    if (p.runs.empty())
        return true;
    const std::string &t = p.runs.back().text;
    size_t i = t.find_last_not_of(' ');
    if (i == std::string::npos)
        return true;
    char c = t[i];
    return c == '.' || c == '!' || c == '?' || c == ':' || c == ';' || c == ')' || c == '"';
}

bool startsLower(const Paragraph &p)
{
    if (p.runs.empty() || p.runs.front().text.empty())
        return false;
    unsigned char c = static_cast<unsigned char>(p.runs.front().text[0]);
    return c >= 'a' && c <= 'z';
}

} // namespace

PageMargins pageMargins(const Page &page)
{
    PageMargins m;
    const Rect content = contentBox(page);
    if (!content.empty()) {
        m.left = std::clamp(content.x0, 0.0f, page.width / 3);
        m.right = std::clamp(page.width - content.x1, 0.0f, page.width / 3);
        m.top = std::clamp(content.y0, 0.0f, page.height / 3);
        m.bottom = std::clamp(page.height - content.y1, 0.0f, page.height / 3);
    }
    return m;
}

bool runsOn(const Paragraph &pending, const Paragraph &next)
{
    return !pending.headingLevel && !next.headingLevel && !endsSentence(pending) && startsLower(next)
           && std::fabs(pending.size - next.size) < 0.5f;
}

void joinParagraph(Paragraph &pending, const Paragraph &next)
{
    std::string &tail = pending.runs.back().text;
    Join j = joinLines(tail, next.runs.front().text);
    tail.resize(tail.size() - j.dropTail);
    if (j.addSpace)
        tail += ' ';
    for (const Run &r : next.runs) {
        if (pending.runs.back().style == r.style)
            pending.runs.back().text += r.text;
        else
            pending.runs.push_back(r);
    }
}

int ListNumbering::listOf(const Paragraph &p)
{
    if (p.list == ListKind::None || p.runs.empty()) {
        m_now = 0;
        m_next = -1;
        return 0;
    }
    if (p.list == ListKind::Bullet) {
        if (m_bulletList == 0) {
            m_lists.push_back({true, 1});
            m_bulletList = int(m_lists.size());
        }
        m_now = m_bulletList;
    } else if (m_next != p.number || m_now == m_bulletList || m_now == 0) {
        m_lists.push_back({false, p.number});
        m_now = int(m_lists.size());
    }
    m_next = p.list == ListKind::Number ? p.number + 1 : -1;
    return m_now;
}

void RunningEdges::set(PageEdge edge, const RunningParagraph &running)
{
    const int e = edge == PageEdge::Top ? 0 : 1;
    if (m_paragraph[e])
        return;
    m_paragraph[e] = running.paragraph;
    m_page[e] = running.pageNumber;
}

std::vector<Placement> continuousPlacement(const Page &page, const std::vector<FlowItem> &items)
{
    std::vector<Placement> out;
    const Rect content = contentBox(page);
    const float top = content.empty() ? 0 : std::clamp(content.y0, 0.0f, page.height / 3);
    const float left = content.empty() ? 0 : std::clamp(content.x0, 0.0f, page.width / 3);
    float cursor = top;
    for (const FlowItem &item : items) {
        Placement p;
        p.before = std::max(0.0f, item.bbox.y0 - cursor);
        p.indent = std::max(0.0f, item.bbox.x0 - left);
        p.indented = item.kind != FlowItem::Text
                     || (item.paragraph.align != Align::Centre && item.paragraph.align != Align::Right
                         && item.paragraph.list == ListKind::None);
        out.push_back(p);
        cursor = std::max(cursor, item.bbox.y1);
    }
    return out;
}

namespace {

// Whether the reader's width of every glyph of the piece is known (blanks aside).
bool widthsKnown(const Line &piece)
{
    for (const Span &span : piece.spans)
        for (const Glyph &g : span.glyphs)
            if (g.fit <= 0 && g.c != ' ' && g.c != 0xA0 && g.c != '\t')
                return false;
    return true;
}

} // namespace

std::vector<ExactLine> exactLines(const TextBlock &block, float pageWidth)
{
    std::vector<ExactLine> out;
    for (const Line &line : block.lines)
        for (const Line &piece : splitAtGaps(line)) {
            ExactLine e;
            Paragraph &p = e.paragraph;
            for (const Span &span : piece.spans) {
                std::string text = spanText(span);
                if (!p.runs.empty() && p.runs.back().style == span.style)
                    p.runs.back().text += text;
                else
                    p.runs.push_back({span.style, std::move(text)});
            }
            p.rtl = piece.rtl;
            // The line box is the font's; its glyphs may start a little below its top.
            // Substituted fonts run wider, hence the slack on the width, which a right-to-left
            // line, aligned on its right, has on its left. The frame's top is where the reader's
            // font puts the baseline on the PDF's.
            Rect box = piece.bbox;
            // Word gives a line the ascent of its tallest run, raised ones with their rise.
            float ascent = 0;
            for (const Span &span : piece.spans) {
                const TextStyle &st = span.style;
                ascent = std::max(ascent, documentAscent(documentFont(st.family, fontClass(st)).family) * st.size
                                              + std::max(0.0f, st.rise));
            }
            box.y0 = piece.baseline - ascent;
            if (piece.rtl) {
                box.x0 -= box.width() * 0.15f;
                box.x1 -= 4; // the frame adds 4 points to the width
            }
            e.frame = box;
            e.width = box.width() * (piece.rtl ? 1.0f : 1.15f) + 4;
            // Letters whose width the reader's font may not keep get room to the page's edge:
            // a line that wraps runs over the lines below it.
            if (!piece.rtl && !widthsKnown(piece))
                e.width = std::max(e.width, pageWidth - box.x0);
            // Readers move a frame that would cross the page's edge back onto the page, line
            // and all: the slack ends at the edge.
            const float slack = e.width - (piece.bbox.width() + 4);
            if (piece.rtl && e.frame.x0 < 0) {
                const float cut = std::min(-e.frame.x0, std::max(0.0f, slack));
                e.frame.x0 += cut;
                e.width -= cut;
            } else if (!piece.rtl) {
                e.width = std::min(e.width, std::max(pageWidth - box.x0, piece.bbox.width() + 4));
            }
            // A substituted font that runs wider than the PDF's is narrowed to its width.
            e.charScale = std::max(MinCharScale, fitScale(piece));
            out.push_back(std::move(e));
        }
    return out;
}

StrokeLine strokeLine(const Shape &stroke)
{
    const Rect &b = stroke.box;
    if (stroke.horizontal()) {
        const float y = (b.y0 + b.y1) / 2;
        return {{b.x0, y, b.x1, y}, b.height()};
    }
    const float x = (b.x0 + b.x1) / 2;
    return {{x, b.y0, x, b.y1}, b.width()};
}

void WordDocumentWriter::addPage(const LaidOutPage &page)
{
    switch (m_layout) {
    case WordLayout::Flowing:
        flowingPage(page.flow);
        break;
    case WordLayout::Continuous:
        continuousPage(page.page, page.flow);
        break;
    case WordLayout::Exact:
        exactPage(page.page);
        break;
    }
}

void WordDocumentWriter::continuousPage(const Page &page, const std::vector<FlowItem> &items)
{
    sectionStart(page);
    const std::vector<Placement> places = continuousPlacement(page, items);
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].kind == FlowItem::Table)
            continuousTable(items[i].table, places[i]);
        else if (items[i].kind == FlowItem::Picture)
            continuousPicture(*items[i].picture, places[i]);
        else
            continuousParagraph(items[i].paragraph, places[i]);
    }
    continuousPageEnd();
}

void WordDocumentWriter::finishFlowing()
{
    if (m_layout == WordLayout::Flowing)
        writePending();
}

void WordDocumentWriter::writePending()
{
    if (m_pending)
        flowingParagraph(*m_pending);
    m_pending.reset();
    if (m_pendingTable)
        flowingTable(*m_pendingTable);
    m_pendingTable.reset();
}

void WordDocumentWriter::flowingPage(const std::vector<FlowItem> &flow)
{
    bool firstOnPage = true;
    for (const FlowItem &item : flow) {
        const bool first = std::exchange(firstOnPage, false);
        if (item.kind == FlowItem::Table) {
            // A table cut by the end of a page, its header repeated overleaf, is one table.
            if (m_pendingTable && first) {
                if (const int header = repeatedHeaderRows(*m_pendingTable, item.table); header > 0) {
                    appendContinuation(*m_pendingTable, item.table, header);
                    continue;
                }
            }
            writePending();
            m_pendingTable = item.table;
            continue;
        }
        if (item.kind == FlowItem::Picture) {
            writePending();
            flowingPicture(*item.picture);
            continue;
        }
        const Paragraph &p = item.paragraph;
        // A paragraph broken by the end of a page goes on where the next page begins.
        if (m_pending && first && runsOn(*m_pending, p)) {
            joinParagraph(*m_pending, p);
            continue;
        }
        writePending();
        m_pending = p;
    }
}

} // namespace conv::doc
