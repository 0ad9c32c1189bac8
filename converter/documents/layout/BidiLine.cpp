#include "BidiLine.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include <fribidi.h>
#include <uninorm.h>

namespace conv::doc {

namespace {

bool isPresentationForm(char32_t c) { return (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF); }

bool isRtlType(FriBidiCharType t) { return t == FRIBIDI_TYPE_RTL || t == FRIBIDI_TYPE_AL; }

// A glyph with the marks drawn on it, which stay behind it in any order.
struct Cluster {
    std::vector<std::pair<Glyph, int>> glyphs; // glyph, index of its style
    // Only the base glyph counts, so a mark drawn off to one side does not move the cluster when
    // sorting.
    float centre() const { return (glyphs.front().first.x0 + glyphs.front().first.x1) / 2; }
};

} // namespace

std::u32string basePresentationForm(char32_t c)
{
    if (!isPresentationForm(c))
        return std::u32string(1, c);
    const uint32_t in[1] = {uint32_t(c)};
    uint32_t buf[32];
    size_t len = sizeof buf / sizeof buf[0];
    uint32_t *out = u32_normalize(UNINORM_NFKC, in, 1, buf, &len);
    if (!out)
        return std::u32string(1, c);
    std::u32string s(out, out + len);
    // The library allocates its own result when the buffer is too small; only then is there
    // something to free.
    if (out != buf)
        std::free(out);
    // Isolated harakat decompose to a blank and the mark; the blank is not in the text.
    if (s.size() > 1 && s.front() == U' ')
        s.erase(0, 1);
    return s;
}

bool hasRightToLeft(std::string_view utf8)
{
    if (isAscii(utf8))
        return false;
    for (char32_t c : decodeUtf8(utf8))
        if (c >= 0x590 && isRtlType(fribidi_get_bidi_type(FriBidiChar(c))))
            return true;
    return false;
}

void toLogicalOrder(Line &line)
{
    // Most lines hold no right-to-left letter: they are left as they are, without building
    // their clusters.
    const auto rightToLeft = [](const Glyph &g) {
        return isRtlType(fribidi_get_bidi_type(FriBidiChar(g.c))) || isPresentationForm(g.c);
    };
    if (std::none_of(line.spans.begin(), line.spans.end(), [&](const Span &s) {
            return std::any_of(s.glyphs.begin(), s.glyphs.end(), rightToLeft);
        }))
        return;
    std::vector<TextStyle> styles;
    std::vector<Cluster> clusters;
    for (const Span &span : line.spans) {
        styles.push_back(span.style);
        const int style = int(styles.size()) - 1;
        for (const Glyph &g : span.glyphs) {
            const FriBidiCharType t = fribidi_get_bidi_type(FriBidiChar(g.c));
            if (t == FRIBIDI_TYPE_NSM && !clusters.empty())
                clusters.back().glyphs.push_back({g, style});
            else
                clusters.push_back({{{g, style}}});
        }
    }

    // Visual order, left to right; ligatures of presentation forms are spread over their box,
    // last letter first, as the visual order has them.
    std::stable_sort(clusters.begin(), clusters.end(),
                     [](const Cluster &a, const Cluster &b) { return a.centre() < b.centre(); });
    std::vector<Cluster> visual;
    for (Cluster &c : clusters) {
        const auto [g, style] = c.glyphs.front();
        std::u32string base = basePresentationForm(g.c);
        if (base.size() == 1) {
            c.glyphs.front().first.c = base[0];
            visual.push_back(std::move(c));
            continue;
        }
        const float step = (g.x1 - g.x0) / float(base.size());
        for (size_t k = 0; k < base.size(); ++k) {
            Glyph piece{base[base.size() - 1 - k], g.x0 + step * float(k), g.x0 + step * float(k + 1)};
            visual.push_back({{{piece, style}}});
        }
        for (size_t k = 1; k < c.glyphs.size(); ++k)
            visual.back().glyphs.push_back(c.glyphs[k]);
    }

    const FriBidiStrIndex n = FriBidiStrIndex(visual.size());
    std::vector<FriBidiChar> chars(visual.size());
    for (size_t i = 0; i < visual.size(); ++i)
        chars[i] = FriBidiChar(visual[i].glyphs.front().first.c);
    std::vector<FriBidiCharType> types(visual.size());
    fribidi_get_bidi_types(chars.data(), n, types.data());
    // The direction of the paragraph: the script of most of its strong characters (the first
    // strong character in visual order is the last one read in a right-to-left line).
    int rtl = 0, ltr = 0;
    for (FriBidiCharType t : types) {
        rtl += isRtlType(t);
        ltr += t == FRIBIDI_TYPE_LTR;
    }
    FriBidiParType direction = rtl >= ltr ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_LTR;
    std::vector<FriBidiLevel> levels(visual.size());
    std::vector<FriBidiStrIndex> map(visual.size());
    for (FriBidiStrIndex i = 0; i < n; ++i)
        map[size_t(i)] = i;
    // Reordering is its own inverse for what PDFs hold: the visual order, read as if it were
    // logical, gives the logical order back.
    if (fribidi_get_par_embedding_levels_ex(types.data(), nullptr, n, &direction, levels.data()) == 0
        || fribidi_reorder_line(0, types.data(), n, 0, direction, levels.data(), nullptr, map.data()) == 0)
        return;

    std::vector<Span> spans;
    for (FriBidiStrIndex i = 0; i < n; ++i) {
        const size_t from = size_t(map[size_t(i)]);
        for (auto [g, style] : visual[from].glyphs) {
            FriBidiChar mirrored;
            if ((levels[from] & 1) && fribidi_get_mirror_char(FriBidiChar(g.c), &mirrored))
                g.c = char32_t(mirrored);
            if (spans.empty() || !(spans.back().style == styles[size_t(style)]))
                spans.push_back({styles[size_t(style)], {}});
            spans.back().glyphs.push_back(g);
        }
    }
    line.spans = std::move(spans);
    line.bidi = true;
    line.rtl = direction == FRIBIDI_PAR_RTL;
}

std::vector<Line> splitBidiAtGaps(const Line &line)
{
    // The glyphs' boxes on the page, left to right, and where the wide gaps fall.
    struct Box {
        float x0, x1, size;
    };
    std::vector<Box> boxes;
    // Blanks are left out, so a gap filled with spaces is still measured as a gap.
    for (const Span &span : line.spans)
        for (const Glyph &g : span.glyphs)
            if (g.c != ' ' && g.c != '\t' && g.c != 0xA0)
                boxes.push_back({g.x0, g.x1, std::max(span.style.size, 1.0f)});
    std::sort(boxes.begin(), boxes.end(), [](const Box &a, const Box &b) { return a.x0 < b.x0; });
    std::vector<float> cuts; // x positions between pieces
    float right = 0;
    for (size_t i = 0; i < boxes.size(); ++i) {
        // Measured from the furthest right edge so far, so overlapping glyphs open no false gap.
        // At size 10, a glyph at 112 after an edge at 100 leaves 12, more than 9, and the cut
        // falls at 106.
        if (i > 0 && boxes[i].x0 - right > 0.9f * boxes[i].size)
            cuts.push_back((right + boxes[i].x0) / 2);
        right = i == 0 ? boxes[i].x1 : std::max(right, boxes[i].x1);
    }
    std::vector<Line> pieces(cuts.size() + 1);
    for (const Span &span : line.spans)
        for (const Glyph &g : span.glyphs) {
            const float centre = (g.x0 + g.x1) / 2;
            // The number of cuts at or left of the centre is the piece's index: with cuts at 106
            // and 200, a centre of 150 goes to piece 1.
            Line &piece = pieces[size_t(std::upper_bound(cuts.begin(), cuts.end(), centre) - cuts.begin())];
            if (piece.spans.empty() || !(piece.spans.back().style == span.style))
                piece.spans.push_back({span.style, {}});
            piece.spans.back().glyphs.push_back(g);
        }
    std::vector<Line> result;
    for (Line &piece : pieces) {
        // Blanks at the ends of a piece belong to the gap.
        auto blank = [](const Glyph &g) { return g.c == ' ' || g.c == '\t' || g.c == 0xA0; };
        while (!piece.spans.empty() && (piece.spans.front().glyphs.empty() || blank(piece.spans.front().glyphs.front()))) {
            auto &gs = piece.spans.front().glyphs;
            if (!gs.empty())
                gs.erase(gs.begin());
            if (gs.empty())
                piece.spans.erase(piece.spans.begin());
        }
        while (!piece.spans.empty() && (piece.spans.back().glyphs.empty() || blank(piece.spans.back().glyphs.back()))) {
            auto &gs = piece.spans.back().glyphs;
            if (!gs.empty())
                gs.pop_back();
            if (gs.empty())
                piece.spans.pop_back();
        }
        // A piece of blanks alone is empty by now, and the code below reads its first glyph.
        if (piece.spans.empty())
            continue;
        // The height stays that of the whole line. The sides need a minimum and maximum over the
        // glyphs, as the first one in logical order may be the rightmost.
        piece.bbox = {piece.spans.front().glyphs.front().x0, line.bbox.y0, piece.spans.front().glyphs.front().x1, line.bbox.y1};
        for (const Span &s : piece.spans)
            for (const Glyph &g : s.glyphs) {
                piece.bbox.x0 = std::min(piece.bbox.x0, g.x0);
                piece.bbox.x1 = std::max(piece.bbox.x1, g.x1);
            }
        piece.baseline = line.baseline;
        piece.bidi = true;
        piece.rtl = line.rtl;
        result.push_back(std::move(piece));
    }
    // A right-to-left row is read from its right-hand cell on.
    if (line.rtl)
        std::reverse(result.begin(), result.end());
    return result;
}

namespace {

bool isBlankGlyph(const Glyph &g) { return g.c == ' ' || g.c == '\t' || g.c == 0xA0; }

// A blank is a quarter to a third of an em; columns stand further apart.
bool columnGap(const Glyph &g, float lastRight, float size) { return g.x0 - lastRight > 0.9f * size; }

} // namespace

std::vector<std::pair<float, float>> pieceExtents(const Line &line)
{
    std::vector<std::pair<float, float>> out;
    if (line.bidi) {
        for (const Line &piece : splitBidiAtGaps(line))
            out.push_back({piece.bbox.x0, piece.bbox.x1});
        return out;
    }
    bool open = false;
    float lastRight = 0;
    for (const Span &span : line.spans) {
        const float size = span.style.size > 1 ? span.style.size : 1.0f;
        for (const Glyph &g : span.glyphs) {
            if (isBlankGlyph(g))
                continue;
            if (open && columnGap(g, lastRight, size))
                open = false;
            if (!open) {
                out.push_back({g.x0, g.x1});
                open = true;
            }
            out.back().first = std::min(out.back().first, g.x0);
            out.back().second = std::max(out.back().second, g.x1);
            lastRight = g.x1;
        }
    }
    return out;
}

std::vector<Line> splitAtGaps(const Line &line)
{
    if (line.bidi)
        return splitBidiAtGaps(line);
    std::vector<Line> pieces;
    Line cur;
    float lastRight = 0;
    bool pendingBlank = false;
    Glyph blank{};
    const TextStyle *blankStyle = nullptr;
    // The line's span style the piece's last span was copied from: a span's glyphs share it,
    // and are not compared again.
    const TextStyle *lastStyle = nullptr;
    auto close = [&] {
        if (!cur.spans.empty())
            pieces.push_back(std::move(cur));
        cur = Line{};
        lastStyle = nullptr;
    };
    auto add = [&](const Glyph &g, const TextStyle &style, size_t room) {
        if (cur.spans.empty() || (lastStyle != &style && !(cur.spans.back().style == style))) {
            cur.spans.push_back({style, {}});
            cur.spans.back().glyphs.reserve(room);
        }
        lastStyle = &style;
        cur.spans.back().glyphs.push_back(g);
    };
    for (const Span &span : line.spans) {
        const float size = span.style.size > 1 ? span.style.size : 1.0f;
        for (const Glyph &g : span.glyphs) {
            if (isBlankGlyph(g)) {
                if (!cur.spans.empty() && !pendingBlank) {
                    pendingBlank = true;
                    blank = g;
                    blank.c = U' ';
                    blankStyle = &span.style;
                }
                continue;
            }
            if (!cur.spans.empty() && columnGap(g, lastRight, size)) {
                close();
                pendingBlank = false;
            }
            if (pendingBlank) {
                add(blank, *blankStyle, 1);
                pendingBlank = false;
            }
            if (cur.spans.empty()) {
                cur.bbox = {g.x0, line.bbox.y0, g.x1, line.bbox.y1};
                cur.baseline = line.baseline;
            }
            add(g, span.style, span.glyphs.size());
            cur.bbox.x0 = std::min(cur.bbox.x0, g.x0);
            cur.bbox.x1 = std::max(cur.bbox.x1, g.x1);
            lastRight = g.x1;
        }
    }
    close();
    return pieces;
}

} // namespace conv::doc
