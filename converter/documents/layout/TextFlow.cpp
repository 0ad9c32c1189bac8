#include "TextFlow.h"

#include "tables/GridBuilder.h"
#include "BidiLine.h"
#include "ReadingOrder.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace conv::doc {

int headingLevel(float size, float bodySize, size_t textLength)
{
    if (bodySize <= 0 || textLength == 0 || textLength > 300)
        return 0;
    float ratio = size / bodySize;
    if (ratio >= 1.6f)
        return 1;
    if (ratio >= 1.3f)
        return 2;
    if (ratio >= 1.12f)
        return 3;
    return 0;
}

namespace {

void appendSpans(Paragraph &p, const Line &line)
{
    for (const Span &span : line.spans) {
        std::string text = spanText(span);
        if (text.empty())
            continue;
        if (!p.runs.empty() && p.runs.back().style == span.style)
            p.runs.back().text += text;
        else
            p.runs.push_back({span.style, std::move(text)});
    }
}

// A line with wide gaps that is a row (a table row, tab stops) keeps them as tabs.
void appendRuns(Paragraph &p, const Line &line, bool row)
{
    std::vector<Line> pieces = row ? splitAtGaps(line) : std::vector<Line>{};
    if (pieces.size() < 2) {
        appendSpans(p, line);
        return;
    }
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0 && !p.runs.empty())
            p.runs.back().text += '\t';
        appendSpans(p, pieces[i]);
    }
}

void joinInto(Paragraph &p, const Line &line)
{
    std::string next = lineText(line);
    if (!p.runs.empty()) {
        std::string &tail = p.runs.back().text;
        Join j = joinLines(tail, next);
        tail.resize(tail.size() - j.dropTail);
        if (j.addSpace)
            tail += ' ';
    }
    appendSpans(p, line);
}

size_t textLength(const Paragraph &p)
{
    size_t n = 0;
    for (const Run &r : p.runs)
        n += r.text.size();
    return n;
}

float paragraphSize(const Paragraph &p)
{
    size_t best = 0;
    float size = 0;
    for (const Run &r : p.runs)
        if (r.text.size() > best) {
            best = r.text.size();
            size = r.style.size;
        }
    return size;
}

bool endsSentence(const std::string &s)
{
    size_t i = s.find_last_not_of(" \t");
    if (i == std::string::npos)
        return false;
    char c = s[i];
    return c == '.' || c == '!' || c == '?' || c == ':';
}

// One line of the page in reading order, with what it needs to know about its block.
struct PageLine {
    const Line *line = nullptr;
    const TextBlock *block = nullptr;
    bool blockStart = false;
    float blockPitch = 0; // the block's usual distance between baselines
    int table = -1;       // the table the line belongs to
};

// Whether b continues a's visual line to the right, and across a wide gap.
bool sameRow(const Line &a, const Line &b)
{
    float size = std::max(dominantSize(b), 1.0f);
    return std::fabs(b.baseline - a.baseline) <= 0.3f * size && b.bbox.x0 >= a.bbox.x1 - 1;
}

bool wideGap(const Line &a, const Line &b) { return b.bbox.x0 - a.bbox.x1 > 0.9f * std::max(dominantSize(b), 1.0f); }

// A gap this wide (ems) parts a line into cells on its own (tab stops, a label and its field);
// a narrower one only where the next or previous row has a gap in the same place whose cells
// start or end where this row's do, as cells line up down a table: justified prose stretches
// its blanks as wide, but its words do not line up.
constexpr float kGapAlone = 2.5f;
constexpr float kSharedGap = 0.25f; // ems two rows' gaps share at least
constexpr float kEdge = 0.1f;       // ems: how close the cells' edges beside them stand

// A line's gaps wider than a blank, as x-intervals.
void gapsOf(const Line &line, std::vector<std::pair<float, float>> &gaps)
{
    const std::vector<std::pair<float, float>> pieces = pieceExtents(line);
    for (size_t i = 1; i < pieces.size(); ++i)
        gaps.push_back({pieces[i - 1].second, pieces[i].first});
}

enum class Link { NewParagraph, Reflow, RowTab, RowSpace };

// A paragraph that a column break (or a block boundary of MuPDF's inside a column) interrupts
// goes on: the line before filled its block's measure and ended no sentence, and this one, in
// the same size, starts at its block's left edge, up at a new column's top or one line pitch on.
bool continuesAcrossBlocks(const PageLine &prev, const PageLine &cur, float size, float prevSize)
{
    const Line &p = *prev.line;
    const Line &c = *cur.line;
    const Rect &before = prev.block->bbox;
    if (prev.block == cur.block || prev.block->lines.size() < 2 || std::fabs(size - prevSize) > 0.12f * size)
        return false;
    const std::string text = lineText(p);
    const bool hyphen = !text.empty() && text.back() == '-';
    if (p.bbox.x1 < before.x1 - std::max(2.0f, 0.03f * before.width()) || (endsSentence(text) && !hyphen))
        return false;
    if (c.bbox.x0 > cur.block->bbox.x0 + 1)
        return false;
    const float pitch = c.baseline - p.baseline;
    const float usual = prev.blockPitch > 0 ? prev.blockPitch : 1.2f * size;
    return pitch < 0 || pitch <= 1.2f * usual;
}

// How a line continues from the one before it: pieces of one visual line are joined (across
// a wide gap with a tab, as in a table row); otherwise a new paragraph starts at a block start,
// a table row, a clearly larger gap than the block's usual line pitch, a change of font size,
// or after a short line ending a sentence.
Link linkOf(const PageLine *prev, const PageLine &cur, bool prevIsRow, bool curStartsRow)
{
    if (!prev)
        return Link::NewParagraph;
    const Line &p = *prev->line;
    const Line &c = *cur.line;
    if (sameRow(p, c))
        return wideGap(p, c) ? Link::RowTab : Link::RowSpace;
    if (prevIsRow || curStartsRow)
        return Link::NewParagraph;
    float size = std::max(dominantSize(c), 1.0f);
    float prevSize = std::max(dominantSize(p), 1.0f);
    if (cur.blockStart)
        return continuesAcrossBlocks(*prev, cur, size, prevSize) ? Link::Reflow : Link::NewParagraph;
    float pitch = c.baseline - p.baseline;
    if (std::fabs(size - prevSize) > 0.12f * std::max(size, prevSize))
        return Link::NewParagraph;
    if (pitch < 0 || pitch > 2.0f * size || (cur.blockPitch > 0 && pitch > 1.45f * cur.blockPitch))
        return Link::NewParagraph;
    const Rect &box = cur.block->bbox;
    if (box.width() > 0 && p.bbox.x1 < box.x1 - 0.2f * box.width() && endsSentence(lineText(p)))
        return Link::NewParagraph;
    return Link::Reflow;
}

} // namespace

namespace {

bool isRowParagraph(const Paragraph &p)
{
    return std::any_of(p.runs.begin(), p.runs.end(), [](const Run &r) { return r.text.find('\t') != std::string::npos; });
}

// The length of a list marker and the blanks after it at the start of `text`, 0 when none;
// `number` gets the number of a numbered item.
size_t listMarker(const std::string &text, ListKind &kind, int &number)
{
    static const char *const bullets[] = {"\u2022", "\u25E6", "\u25AA", "\u25CF", "\u2023", "\u2219", "\u00B7",
                                          "\u2013", "\u2014", "-", "*", "\u25A0", "\u2043"};
    size_t len = 0;
    for (const char *b : bullets) {
        const size_t n = std::char_traits<char>::length(b);
        if (text.compare(0, n, b) == 0) {
            len = n;
            kind = ListKind::Bullet;
            break;
        }
    }
    if (!len) {
        size_t digits = 0;
        while (digits < text.size() && digits < 3 && std::isdigit(static_cast<unsigned char>(text[digits])))
            ++digits;
        if (digits == 0 || digits >= text.size() || (text[digits] != '.' && text[digits] != ')'))
            return 0;
        number = std::stoi(text.substr(0, digits));
        kind = ListKind::Number;
        len = digits + 1;
    }
    size_t end = len;
    while (end < text.size() && (text[end] == ' ' || text[end] == '\t'))
        ++end;
    // A marker stands apart from the text, which goes on after it.
    if (end == len || end >= text.size())
        return 0;
    return end;
}

// A list marker and nothing else ("•", "3.").
bool markerOnly(std::string text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.pop_back();
    ListKind kind = ListKind::None;
    int number = 0;
    return !text.empty() && listMarker(text + " x", kind, number) == text.size() + 1;
}

bool startsListItem(const Line &line)
{
    ListKind kind = ListKind::None;
    int number = 0;
    return listMarker(lineText(line), kind, number) > 0;
}

} // namespace

void detectListItem(Paragraph &p)
{
    if (p.runs.empty())
        return;
    ListKind kind = ListKind::None;
    int number = 0;
    std::string &first = p.runs.front().text;
    const size_t len = listMarker(first, kind, number);
    if (!len)
        return;
    // Other tabs make it a row of cells, not an item.
    std::string rest = first.substr(len);
    for (size_t i = 1; i < p.runs.size(); ++i)
        rest += p.runs[i].text;
    if (rest.find('\t') != std::string::npos)
        return;
    p.marker = first.substr(0, len);
    while (!p.marker.empty() && (p.marker.back() == ' ' || p.marker.back() == '\t'))
        p.marker.pop_back();
    first.erase(0, len);
    if (first.empty())
        p.runs.erase(p.runs.begin());
    p.list = kind;
    p.number = number;
}

Align alignmentOf(const std::vector<Rect> &lines, const Rect &column, float size)
{
    if (lines.empty() || column.empty())
        return Align::Left;
    const float tol = std::max(2.0f, 0.2f * size);
    auto spread = [](auto first, auto last, auto value) {
        float lo = 1e9f, hi = -1e9f;
        for (auto it = first; it != last; ++it) {
            lo = std::min(lo, value(*it));
            hi = std::max(hi, value(*it));
        }
        return hi - lo;
    };
    auto left = [](const Rect &r) { return r.x0; };
    auto right = [](const Rect &r) { return r.x1; };
    auto centre = [](const Rect &r) { return (r.x0 + r.x1) / 2; };
    const size_t n = lines.size();
    if (n == 1) {
        const float l = lines[0].x0 - column.x0, r = column.x1 - lines[0].x1;
        if (l > 0.1f * column.width() && std::fabs(l - r) <= std::max(2 * tol, 0.02f * column.width()))
            return Align::Centre;
        if (r <= tol && l > 0.25f * column.width())
            return Align::Right;
        return Align::Left;
    }
    // The first line may be indented.
    const bool lefts = spread(lines.begin() + (n > 2 ? 1 : 0), lines.end(), left) <= tol;
    const bool allLefts = spread(lines.begin(), lines.end(), left) <= tol;
    const bool rightsButLast = spread(lines.begin(), lines.end() - 1, right) <= tol;
    const bool rights = spread(lines.begin(), lines.end(), right) <= tol;
    const bool centres = spread(lines.begin(), lines.end(), centre) <= tol;
    const bool lastShort = lines.back().x1 <= lines.front().x1 + tol;
    if (n >= 3 && lefts && rightsButLast && lastShort && !rights)
        return Align::Justify;
    if (n >= 3 && lefts && rights)
        return Align::Justify; // every line full, the last one too
    if (centres && !allLefts)
        return Align::Centre;
    if (rights && !allLefts)
        return Align::Right;
    return Align::Left;
}

namespace {

// The page's lines in reading order, each table standing at its first line; a picture breaks
// the sequence (an entry without a line). A line reaching out of a table (text beside it on the
// same line) stays text, so that nothing beside the table is lost.
using LineSequence = std::vector<std::pair<const Block *, PageLine>>;
LineSequence lineSequence(const std::vector<const Block *> &order, const std::vector<GridTable> &tables)
{
    std::vector<bool> placed(tables.size(), false);
    LineSequence sequence;
    for (const Block *in : order) {
        const Block &block = *in;
        if (block.kind == Block::Picture) {
            sequence.push_back({&block, {}});
            continue;
        }
        std::vector<float> pitches;
        const auto &lines = block.text.lines;
        for (size_t i = 1; i < lines.size(); ++i) {
            float pitch = lines[i].baseline - lines[i - 1].baseline;
            if (pitch > 0.3f * dominantSize(lines[i]))
                pitches.push_back(pitch);
        }
        const float pitch = median(std::move(pitches));
        for (size_t i = 0; i < lines.size(); ++i) {
            PageLine pl{&lines[i], &block.text, i == 0, pitch, -1};
            for (size_t t = 0; t < tables.size(); ++t) {
                const Rect &tb = tables[t].bbox, &lb = lines[i].bbox;
                if (inside(tb, lb) && lb.x0 >= tb.x0 - 2 && lb.x1 <= tb.x1 + 2)
                    pl.table = int(t);
            }
            if (pl.table >= 0) {
                if (placed[size_t(pl.table)])
                    continue; // the table stands at its first line
                placed[size_t(pl.table)] = true;
            }
            sequence.push_back({nullptr, pl});
        }
    }
    return sequence;
}

// Visual rows: lines of the sequence that go on one another on the same row, with their gaps;
// a visual row is a row of cells where a gap stands alone or lines up with a neighbouring row's.
struct VisualRows {
    std::vector<size_t> rowOf; // per entry of the sequence
    std::vector<bool> isRow;   // per visual row: a row of cells
};
VisualRows visualRows(const LineSequence &sequence)
{
    VisualRows rows;
    std::vector<size_t> &rowOf = rows.rowOf;
    rowOf.assign(sequence.size(), 0);
    std::vector<std::vector<std::pair<float, float>>> rowGaps;
    std::vector<const Line *> rowLine; // the first line of each visual row
    for (size_t k = 0; k < sequence.size(); ++k) {
        const auto &[picture, cur] = sequence[k];
        const bool text = !picture && cur.table < 0;
        const bool goesOn = text && k > 0 && !sequence[k - 1].first && sequence[k - 1].second.table < 0
                            && sameRow(*sequence[k - 1].second.line, *cur.line);
        if (!goesOn) {
            rowGaps.emplace_back();
            rowLine.push_back(text ? cur.line : nullptr);
        } else if (wideGap(*sequence[k - 1].second.line, *cur.line)) {
            rowGaps.back().push_back({sequence[k - 1].second.line->bbox.x1, cur.line->bbox.x0});
        }
        rowOf[k] = rowGaps.size() - 1;
        if (text)
            gapsOf(*cur.line, rowGaps.back());
    }
    std::vector<bool> &isRow = rows.isRow;
    isRow.assign(rowGaps.size(), false);
    for (size_t r = 0; r < rowGaps.size(); ++r) {
        if (!rowLine[r])
            continue;
        const float size = std::max(dominantSize(*rowLine[r]), 1.0f);
        // Half of this row's gaps at least line up with the other row's.
        auto sharesGap = [&](size_t other) {
            if (!rowLine[other] || std::fabs(rowLine[other]->baseline - rowLine[r]->baseline) > 4 * size)
                return false;
            size_t lined = 0;
            for (const std::pair<float, float> &a : rowGaps[r])
                lined += std::any_of(rowGaps[other].begin(), rowGaps[other].end(), [&](const std::pair<float, float> &b) {
                    return std::min(a.second, b.second) - std::max(a.first, b.first) >= kSharedGap * size
                           && (std::fabs(a.second - b.second) <= kEdge * size || std::fabs(a.first - b.first) <= kEdge * size);
                }) ? 1 : 0;
            return lined > 0 && 2 * lined >= rowGaps[r].size();
        };
        // A list marker before the first gap stands at a tab stop.
        auto markerFirst = [&] {
            const std::vector<Line> pieces = splitAtGaps(*rowLine[r]);
            return !pieces.empty() && markerOnly(lineText(pieces.front()));
        };
        isRow[r] = std::any_of(rowGaps[r].begin(), rowGaps[r].end(),
                               [&](const std::pair<float, float> &g) { return g.second - g.first >= kGapAlone * size; })
                   || (!rowGaps[r].empty() && markerFirst())
                   || (r > 0 && sharesGap(r - 1)) || (r + 1 < rowGaps.size() && sharesGap(r + 1));
    }
    return rows;
}

// Tables do not run across the gutter between two columns: one that does is the columns' own
// tables side by side (two statements, each with its rows).
std::vector<GridTable> tablesBetween(std::vector<GridTable> tables, const std::vector<Rect> &gutters)
{
    for (const Rect &g : gutters) {
        std::vector<GridTable> split;
        for (GridTable &t : tables) {
            const bool through = g.x0 > t.bbox.x0 && g.x1 < t.bbox.x1 && g.y0 <= t.bbox.y0 + 1 && g.y1 >= t.bbox.y1 - 1;
            for (GridTable &part : through ? splitAtGutter(std::move(t), g.x0, g.x1) : std::vector<GridTable>{std::move(t)})
                split.push_back(std::move(part));
        }
        tables = std::move(split);
    }
    return tables;
}

} // namespace

std::vector<FlowItem> flowPage(const Page &page, float bodySize)
{
    std::vector<FlowItem> items;
    std::vector<Rect> gutters;
    const std::vector<const Block *> order = readingOrder(page.blocks, page.width, &gutters);
    std::vector<GridTable> tables = tablesBetween(flowTables(page), gutters);
    const LineSequence sequence = lineSequence(order, tables);
    const VisualRows rows = visualRows(sequence);
    const std::vector<size_t> &rowOf = rows.rowOf;
    const std::vector<bool> &isRow = rows.isRow;

    const PageLine *prev = nullptr;
    bool rowParagraph = false;
    std::vector<Rect> columns; // per item: the block of its first line
    float itemTextX = -1;      // where the text of a list item with its marker at a tab stop starts
    for (size_t k = 0; k < sequence.size(); ++k) {
        const auto &[picture, cur] = sequence[k];
        if (!picture && cur.table >= 0) {
            FlowItem item;
            item.kind = FlowItem::Table;
            item.table = std::move(tables[size_t(cur.table)]);
            item.bbox = item.table.bbox;
            columns.push_back(item.bbox);
            items.push_back(std::move(item));
            prev = nullptr;
            continue;
        }
        if (picture) {
            FlowItem item;
            item.kind = FlowItem::Picture;
            item.picture = picture;
            item.bbox = picture->bbox;
            items.push_back(std::move(item));
            columns.push_back(picture->bbox);
            prev = nullptr;
            continue;
        }
        const bool row = isRow[rowOf[k]];
        const bool startsRow = row && (k == 0 || rowOf[k - 1] != rowOf[k]);
        Link link = linkOf(prev, cur, rowParagraph, startsRow);
        if (link == Link::RowTab && !row)
            link = Link::RowSpace;
        if (link == Link::Reflow && startsListItem(*cur.line))
            link = Link::NewParagraph;
        // A list item whose marker stands at a tab stop goes on in the lines under its text.
        if (link == Link::NewParagraph && prev && rowParagraph && itemTextX >= 0 && !startsRow
            && !cur.blockStart && !startsListItem(*cur.line) && std::fabs(cur.line->bbox.x0 - itemTextX) <= 2) {
            const float size = std::max(dominantSize(*cur.line), 1.0f);
            const float pitch = cur.line->baseline - prev->line->baseline;
            if (pitch > 0 && pitch <= 1.6f * size && std::fabs(dominantSize(*prev->line) - size) < 0.5f)
                link = Link::Reflow;
        }
        if (link == Link::NewParagraph || items.empty() || items.back().kind != FlowItem::Text) {
            FlowItem item;
            item.kind = FlowItem::Text;
            items.push_back(std::move(item));
            columns.push_back(cur.block->bbox);
            appendRuns(items.back().paragraph, *cur.line, row);
            items.back().paragraph.rtl = cur.line->rtl;
            items.back().paragraph.lines.push_back(cur.line->bbox);
            rowParagraph = startsRow;
            itemTextX = -1;
            if (startsRow) {
                const std::vector<Line> pieces = splitAtGaps(*cur.line);
                if (pieces.size() == 2 && markerOnly(lineText(pieces[0])))
                    itemTextX = pieces[1].bbox.x0;
            }
        } else if (link == Link::Reflow) {
            joinInto(items.back().paragraph, *cur.line);
            items.back().paragraph.lines.push_back(cur.line->bbox);
        } else {
            items.back().paragraph.lines.back().unite(cur.line->bbox);
            Paragraph &p = items.back().paragraph;
            if (link == Link::RowTab && itemTextX < 0 && p.runs.size() == 1 && markerOnly(p.runs.front().text))
                itemTextX = cur.line->bbox.x0;
            if (!p.runs.empty()) {
                std::string &tail = p.runs.back().text;
                if (link == Link::RowTab) {
                    while (!tail.empty() && tail.back() == ' ')
                        tail.pop_back();
                    tail += '\t';
                    rowParagraph = true;
                } else if (!tail.empty() && tail.back() != ' ') {
                    tail += ' ';
                }
            }
            appendRuns(p, *cur.line, row);
        }
        items.back().paragraph.bbox.unite(cur.line->bbox);
        items.back().bbox = items.back().paragraph.bbox;
        prev = &cur;
    }
    const Rect content = contentBox(page);
    for (size_t i = 0; i < items.size(); ++i) {
        Paragraph &p = items[i].paragraph;
        if (items[i].kind != FlowItem::Text || isRowParagraph(p))
            continue;
        p.align = alignmentOf(p.lines, p.lines.size() > 1 ? columns[i] : content, paragraphSize(p));
    }
    // Drop paragraphs with nothing visible; settle sizes and headings.
    std::erase_if(items, [](const FlowItem &item) {
        if (item.kind != FlowItem::Text)
            return false;
        for (const Run &r : item.paragraph.runs)
            if (r.text.find_first_not_of(" \t") != std::string::npos)
                return false;
        return true;
    });
    for (FlowItem &item : items) {
        if (item.kind != FlowItem::Text)
            continue;
        Paragraph &p = item.paragraph;
        while (!p.runs.empty()) {
            std::string &t = p.runs.back().text;
            size_t end = t.find_last_not_of(' ');
            if (end == std::string::npos) {
                p.runs.pop_back();
                continue;
            }
            t.resize(end + 1);
            break;
        }
        p.size = paragraphSize(p);
        p.headingLevel = headingLevel(p.size, bodySize, textLength(p));
        if (!p.headingLevel)
            detectListItem(p);
    }
    return items;
}

} // namespace conv::doc
