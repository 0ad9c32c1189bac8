/*
 * Turns thin drawn rules into underline and strike flags on the text they touch. Candidate rules
 * are gathered once per page, then each text line collects marks from the rules near its box, one
 * entry per glyph in span order. A line with any mark has its spans rebuilt, so glyph order and
 * count must stay the same between marking and rebuilding.
 */
#include "TextRules.h"

#include <algorithm>

namespace conv::doc {

namespace {

// Separate bits, so two rules can leave one glyph both underlined and struck through.
enum Mark { None = 0, Under = 1, Through = 2 };

// Which glyphs of the line the rule marks, and how; empty when it is not the line's.
void markLine(const Line &line, const Rect &rule, std::vector<int> &marks)
{
    const float y = (rule.y0 + rule.y1) / 2;
    float x0 = 1e9f, x1 = -1e9f, size = 0;
    bool hit = false;
    size_t first = 0, last = 0; // the glyphs under the rule
    size_t index = 0;
    for (const Span &span : line.spans)
        for (const Glyph &g : span.glyphs) {
            const float cx = (g.x0 + g.x1) / 2;
            // A glyph counts by its centre, and blanks neither start nor end the marked range.
            if (cx >= rule.x0 && cx <= rule.x1 && g.c != ' ') {
                if (!hit)
                    first = index;
                hit = true;
                last = index;
                x0 = std::min(x0, g.x0);
                x1 = std::max(x1, g.x1);
                size = std::max(size, span.style.size);
            }
            ++index;
        }
    if (!hit || size <= 0)
        return;
    // Not much longer than the text it marks.
    if (rule.x0 < x0 - 0.6f * size || rule.x1 > x1 + 0.6f * size)
        return;
    // With size 10 and baseline 100, a rule centred from 99.5 to 103 underlines, one from 95.5 to
    // 98.5 strikes through, and one at 99 marks nothing.
    const float d = y - line.baseline; // below the baseline when positive
    Mark mark = None;
    if (d >= -0.05f * size && d <= 0.3f * size)
        mark = Under;
    else if (d >= -0.45f * size && d <= -0.15f * size)
        mark = Through;
    if (mark == None)
        return;
    // Blanks between marked letters are marked too.
    for (size_t i = first; i <= last; ++i)
        marks[i] |= mark;
}

} // namespace

void markTextRules(Page &page, const std::vector<DrawnPath> &paths)
{
    std::vector<Rect> rules;
    for (const DrawnPath &p : paths)
        if (p.axisAligned && !p.white && p.box.height() < RuleThickness && p.box.width() >= 2)
            rules.push_back(p.box);
    if (rules.empty())
        return;
    for (Block &block : page.blocks) {
        if (block.kind != Block::Text)
            continue;
        for (Line &line : block.text.lines) {
            std::vector<int> marks;
            for (const Rect &rule : rules)
                if (rule.y0 < line.bbox.y1 + 3 && rule.y1 > line.bbox.y0 && rule.x1 > line.bbox.x0
                    && rule.x0 < line.bbox.x1) {
                    if (marks.empty()) {
                        size_t count = 0;
                        for (const Span &s : line.spans)
                            count += s.glyphs.size();
                        // Blanks need entries too, since markLine indexes by position among all
                        // glyphs of the line.
                        marks.assign(count, None);
                    }
                    markLine(line, rule, marks);
                }
            // Also true for an empty vector, so lines no rule came near keep their spans
            // untouched.
            if (std::none_of(marks.begin(), marks.end(), [](int m) { return m != None; }))
                continue;
            std::vector<Span> spans;
            size_t index = 0;
            for (const Span &span : line.spans)
                for (const Glyph &g : span.glyphs) {
                    TextStyle style = span.style;
                    // Both flags are overwritten, not added to, for every glyph of a rebuilt line.
                    style.underline = marks[index] & Under;
                    style.strike = marks[index] & Through;
                    ++index;
                    // Comparing with the last span written also merges neighbouring spans whose
                    // styles are now equal.
                    if (spans.empty() || !(spans.back().style == style))
                        spans.push_back({style, {}});
                    spans.back().glyphs.push_back(g);
                }
            line.spans = std::move(spans);
        }
    }
}

} // namespace conv::doc
