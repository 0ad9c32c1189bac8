#include "WordPages.h"

#include "read/FontClassifier.h"
#include "read/LineFitter.h"
#include "layout/RunningLines.h"

#include <algorithm>
#include <cctype>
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

// A header or footer paragraph: the block's lines, aligned as on the page, with the page's
// number marked.
std::optional<Paragraph> runningParagraph(const Page &page, int block)
{
    Page alone;
    alone.number = page.number;
    alone.width = page.width;
    alone.height = page.height;
    alone.blocks.push_back(page.blocks[size_t(block)]);
    std::vector<FlowItem> items = flowPage(alone, 0);
    if (items.empty() || items.front().kind != FlowItem::Text)
        return std::nullopt;
    Paragraph p = items.front().paragraph;
    p.headingLevel = 0;
    p.list = ListKind::None;
    // Against margins as wide on the right as on the left: a page of short lines tells little.
    Rect column = contentBox(page);
    column.x1 = std::max(column.x1, page.width - column.x0);
    p.align = alignmentOf(p.lines, column, p.size);
    const std::string number = std::to_string(page.number);
    for (Run &r : p.runs) {
        size_t at = 0;
        while ((at = r.text.find(number, at)) != std::string::npos) {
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
    return p;
}

} // namespace

const std::string PageNumberMark = "\xEE\x80\x80"; // U+E000, a private-use letter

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

std::optional<Page> RunningPages::push(const Page &page, float bodySize, float &heldBodySize)
{
    bool runs[2] = {false, false};
    std::optional<Page> released;
    if (m_held) {
        for (int e = 0; e < 2; ++e) {
            const PageEdge edge = e == 0 ? PageEdge::Top : PageEdge::Bottom;
            const int held = edgeBlock(*m_held, edge), next = edgeBlock(page, edge);
            if (held < 0 || next < 0)
                continue;
            const std::string key = runningKey(m_held->blocks[size_t(held)]);
            if (key.empty() || key != runningKey(page.blocks[size_t(next)]))
                continue;
            if (!m_running[e]) {
                m_running[e] = runningParagraph(*m_held, held);
                m_runningPage[e] = m_held->number;
            }
            m_heldRuns[e] = runs[e] = true;
        }
        heldBodySize = m_heldBodySize;
        released = release();
    }
    m_held = page;
    m_heldBodySize = bodySize;
    m_heldRuns[0] = runs[0];
    m_heldRuns[1] = runs[1];
    return released;
}

std::optional<Page> RunningPages::finish(float &heldBodySize)
{
    heldBodySize = m_heldBodySize;
    return release();
}

std::optional<Page> RunningPages::release()
{
    if (!m_held)
        return std::nullopt;
    Page page = std::move(*m_held);
    m_held.reset();
    // Running lines go into the header and footer, not the body.
    const int top = m_heldRuns[0] ? edgeBlock(page, PageEdge::Top) : -1;
    const int bottom = m_heldRuns[1] ? edgeBlock(page, PageEdge::Bottom) : -1;
    for (int i : {std::max(top, bottom), std::min(top, bottom)})
        if (i >= 0)
            page.blocks.erase(page.blocks.begin() + i);
    return page;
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

std::vector<ExactLine> exactLines(const TextBlock &block)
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
            const TextStyle &first = piece.spans.front().style;
            const FontClass cls = first.symbol ? FontClass::Symbol
                                  : first.mono ? FontClass::Mono
                                  : first.serif ? FontClass::Serif
                                                : FontClass::Sans;
            box.y0 = piece.baseline - documentAscent(documentFont(first.family, cls).family) * dominantSize(piece);
            if (piece.rtl) {
                box.x0 -= box.width() * 0.15f;
                box.x1 -= 4; // the frame adds 4 points to the width
            }
            e.frame = box;
            e.width = box.width() * (piece.rtl ? 1.0f : 1.15f) + 4;
            // A substituted font that runs wider than the PDF's is narrowed to its width.
            e.charScale = fitScale(piece);
            out.push_back(std::move(e));
        }
    return out;
}

void WordDocumentWriter::addPage(const Page &page, float bodySize)
{
    switch (m_layout) {
    case WordLayout::Flowing: {
        float heldBodySize = 0;
        if (std::optional<Page> released = m_running.push(page, bodySize, heldBodySize))
            flowingPage(*released, heldBodySize);
        break;
    }
    case WordLayout::Continuous:
        continuousPage(page, bodySize);
        break;
    case WordLayout::Exact:
        exactPage(page);
        break;
    }
}

void WordDocumentWriter::continuousPage(const Page &page, float bodySize)
{
    sectionStart(page);
    const std::vector<FlowItem> items = flowPage(page, bodySize);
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
    if (m_layout != WordLayout::Flowing)
        return;
    float heldBodySize = 0;
    if (std::optional<Page> released = m_running.finish(heldBodySize))
        flowingPage(*released, heldBodySize);
    writePending();
}

void WordDocumentWriter::writePending()
{
    if (m_pending)
        flowingParagraph(*m_pending);
    m_pending.reset();
}

void WordDocumentWriter::flowingPage(const Page &page, float bodySize)
{
    bool firstOnPage = true;
    for (const FlowItem &item : flowPage(page, bodySize)) {
        const bool first = std::exchange(firstOnPage, false);
        if (item.kind == FlowItem::Table) {
            writePending();
            flowingTable(item.table);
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
