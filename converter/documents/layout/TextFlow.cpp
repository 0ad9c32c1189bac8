#include "TextFlow.h"

#include "tables/GridBuilder.h"
#include "ReadingOrder.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <locale>

namespace conv::doc {

namespace {

// The last code point of a UTF-8 text and its byte length.
std::pair<char32_t, size_t> lastChar(const std::string &s)
{
    if (s.empty())
        return {0, 0};
    size_t i = s.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80)
        --i;
    const auto *p = reinterpret_cast<const unsigned char *>(s.data()) + i;
    size_t len = s.size() - i;
    char32_t c = 0;
    if (len == 1)
        c = p[0];
    else if (len == 2)
        c = ((p[0] & 0x1F) << 6) | (p[1] & 0x3F);
    else if (len == 3)
        c = ((p[0] & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
    else
        c = ((p[0] & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F);
    return {c, len};
}

char32_t firstChar(const std::string &s)
{
    if (s.empty())
        return 0;
    const auto *p = reinterpret_cast<const unsigned char *>(s.data());
    if (p[0] < 0x80)
        return p[0];
    if ((p[0] & 0xE0) == 0xC0 && s.size() >= 2)
        return ((p[0] & 0x1F) << 6) | (p[1] & 0x3F);
    if ((p[0] & 0xF0) == 0xE0 && s.size() >= 3)
        return ((p[0] & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
    if (s.size() >= 4)
        return ((p[0] & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F);
    return 0;
}

bool isSpace(char32_t c) { return c == ' ' || c == '\t' || c == 0xA0 || c == 0x3000 || (c >= 0x2000 && c <= 0x200B); }
// Letter classes for every script, whatever the process locale is.
const std::ctype<wchar_t> &unicodeClasses()
{
    static const std::locale loc = [] {
        try {
            return std::locale("C.UTF-8");
        } catch (const std::exception &) {
            return std::locale::classic();
        }
    }();
    return std::use_facet<std::ctype<wchar_t>>(loc);
}
bool isLetter(char32_t c) { return c < 0x110000 && unicodeClasses().is(std::ctype_base::alpha, wchar_t(c)); }
bool isLower(char32_t c) { return c < 0x110000 && unicodeClasses().is(std::ctype_base::lower, wchar_t(c)); }

} // namespace

Join joinLines(const std::string &text, const std::string &next)
{
    Join j;
    auto [last, len] = lastChar(text);
    char32_t first = firstChar(next);
    if (last == 0 || first == 0)
        return j;
    if (last == 0xAD) {
        j.dropTail = len;
        return j;
    }
    if (last == '-' || last == 0x2010) {
        char32_t before = lastChar(text.substr(0, text.size() - len)).first;
        if (!isSpace(before) && before != 0) {
            // A word or a range broken at its hyphen stays one piece; the hyphen goes only
            // where it split a word ("exam-" "ple").
            if (isLetter(before) && isLower(first))
                j.dropTail = len;
            return j;
        }
    }
    j.addSpace = !isSpace(last) && !isSpace(first);
    return j;
}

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

// A line with wide gaps (a table row, tab stops) keeps them as tabs.
void appendRuns(Paragraph &p, const Line &line)
{
    std::vector<Line> pieces = splitAtGaps(line);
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

bool hasGaps(const Line &line) { return splitAtGaps(line).size() > 1; }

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
    appendRuns(p, line);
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

float median(std::vector<float> v)
{
    if (v.empty())
        return 0;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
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

enum class Link { NewParagraph, Reflow, RowTab, RowSpace };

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
    if (cur.blockStart || prevIsRow || curStartsRow)
        return Link::NewParagraph;
    float size = std::max(dominantSize(c), 1.0f);
    float prevSize = std::max(dominantSize(p), 1.0f);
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

std::vector<FlowItem> flowPage(const Page &page, float bodySize)
{
    std::vector<FlowItem> items;
    std::vector<GridTable> tables = flowTables(page);
    std::vector<bool> placed(tables.size(), false);
    // Lines in reading order; a picture breaks the sequence (nullptr line).
    std::vector<std::pair<const Block *, PageLine>> sequence;
    for (const Block *in : readingOrder(page.blocks, page.width)) {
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
            // A line reaching out of a table (text beside it on the same line) stays text, so
            // that nothing beside the table is lost.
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
        const bool hasNext = k + 1 < sequence.size() && !sequence[k + 1].first && sequence[k + 1].second.table < 0;
        const bool startsRow = hasGaps(*cur.line)
                               || (hasNext && sameRow(*cur.line, *sequence[k + 1].second.line)
                                   && wideGap(*cur.line, *sequence[k + 1].second.line));
        Link link = linkOf(prev, cur, rowParagraph, startsRow);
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
            appendRuns(items.back().paragraph, *cur.line);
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
            appendRuns(p, *cur.line);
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
