/*
 * Turns check boxes drawn as paths into characters of the text lines they label. Each path is
 * tested for being a small square outline free of text; the nearest line on its row then receives
 * a span with the box character, and the paths used up are flagged for the caller. The page is
 * changed in place: spans are added and the boxes of lines and blocks grow to match.
 */
#include "CheckBoxes.h"

#include <algorithm>
#include <cmath>

namespace conv::doc {

namespace {

constexpr float kSmallest = 5, kLargest = 16; // points on a side
constexpr char32_t kBox = 0x2610, kTicked = 0x2612;

bool square(const Rect &r)
{
    const float w = r.width(), h = r.height();
    // The sides may differ by a fifth of the longer one: 10 by 12 passes (2 against 2.4), 10 by 13
    // does not (3 against 2.6).
    return w >= kSmallest && w <= kLargest && h >= kSmallest && h <= kLargest && std::fabs(w - h) <= 0.2f * std::max(w, h);
}

bool within(const Rect &inner, const Rect &outer)
{
    return inner.x0 >= outer.x0 - 0.5f && inner.x1 <= outer.x1 + 0.5f && inner.y0 >= outer.y0 - 0.5f && inner.y1 <= outer.y1 + 0.5f;
}

// The box character with a blank between it and the label, as one span in the label's style.
Span boxSpan(const Line &label, const Rect &box, bool ticked, float blankFrom, float blankTo, bool before)
{
    Span span;
    span.style = before ? label.spans.front().style : label.spans.back().style;
    // Keeps the box from becoming part of the label's link or carrying its underline.
    span.style.link.clear();
    span.style.underline = span.style.strike = false;
    const Glyph mark{ticked ? kTicked : kBox, box.x0, box.x1, 0};
    const Glyph blank{U' ', blankFrom, blankTo, 0};
    span.glyphs = before ? std::vector<Glyph>{mark, blank} : std::vector<Glyph>{blank, mark};
    return span;
}

} // namespace

std::vector<bool> placeCheckBoxes(Page &page, const std::vector<DrawnPath> &paths)
{
    std::vector<bool> taken(paths.size(), false);
    // These pointers hold because lines only gain spans below; no line is added or removed. Lines
    // in logical order are passed over, as their first span need not be the leftmost.
    std::vector<Line *> lines;
    for (Block &b : page.blocks)
        if (b.kind == Block::Text)
            for (Line &l : b.text.lines)
                if (!l.spans.empty() && !l.bidi)
                    lines.push_back(&l);
    for (size_t i = 0; i < paths.size(); ++i) {
        const DrawnPath &p = paths[i];
        // A path already taken as the mark inside an earlier box must not become a box itself.
        if (taken[i] || p.white || !p.axisAligned || !square(p.box))
            continue;
        const Rect &box = p.box;
        const float cy = (box.y0 + box.y1) / 2, side = box.width();
        // An outline: stroked, or filled around a white inside. A filled square is a legend's
        // swatch or a bullet.
        const bool outline = p.stroked || std::any_of(paths.begin(), paths.end(), [&](const DrawnPath &q) {
            return q.white && within(q.box, box) && q.box.width() >= 0.5f * side;
        });
        if (!outline)
            continue;
        bool hasText = false;
        Line *right = nullptr, *left = nullptr;
        for (Line *l : lines) {
            const Rect &lb = l->bbox;
            if (lb.x0 < box.x1 && lb.x1 > box.x0 && lb.y0 < box.y1 && lb.y1 > box.y0)
                hasText = true;
            if (cy < lb.y0 || cy > lb.y1)
                continue;
            // For a box 10 wide ending at x = 60, a label may start anywhere from 59.5 to 80; the
            // closest one wins.
            if (lb.x0 >= box.x1 - 0.5f && lb.x0 - box.x1 <= 2 * side && (!right || lb.x0 < right->bbox.x0))
                right = l;
            if (lb.x1 <= box.x0 + 0.5f && box.x0 - lb.x1 <= 2 * side && (!left || lb.x1 > left->bbox.x1))
                left = l;
        }
        if (hasText || (!right && !left))
            continue;
        // What is drawn inside the box: a tick or a cross.
        bool ticked = false;
        // The width limit leaves out a second path tracing the box itself, and white paths are its
        // blank inside, so neither ticks it.
        for (size_t j = 0; j < paths.size(); ++j)
            if (j != i && !paths[j].white && within(paths[j].box, box) && paths[j].box.width() < 0.9f * side) {
                ticked = true;
                taken[j] = true;
            }
        taken[i] = true;
        // With labels on both sides, the one on the right gets the box.
        if (right) {
            // The span must be built before the line's box grows: the blank ends at the label's
            // old left edge, which the next statement moves to the check box.
            right->spans.insert(right->spans.begin(), boxSpan(*right, box, ticked, box.x1, right->bbox.x0, true));
            right->bbox.unite(box);
        } else {
            left->spans.push_back(boxSpan(*left, box, ticked, left->bbox.x1, box.x0, false));
            left->bbox.unite(box);
        }
    }
    // Blocks grow with their lines.
    for (Block &b : page.blocks)
        if (b.kind == Block::Text)
            for (const Line &l : b.text.lines) {
                b.text.bbox.unite(l.bbox);
                b.bbox.unite(l.bbox);
            }
    return taken;
}

} // namespace conv::doc
