/*
 * Holds the helpers that work on the plain page model: joining boxes, converting text between
 * UTF-8, code points and UTF-16, finding the prevailing font size and cutting a line into pieces
 * at wide gaps. They keep no state between calls and depend on their arguments alone. Text is
 * stored as code points in glyphs, so spanText and lineText encode it through appendUtf8, while
 * toUtf16 goes by way of decodeUtf8.
 */
#include "PageModel.h"

#include "layout/BidiLine.h"

#include <algorithm>
#include <map>

namespace conv::doc {

void Rect::unite(const Rect &r)
{
    // An empty box adds nothing. Otherwise a default one at 0,0 would stretch the result to the
    // page's corner.
    if (r.empty())
        return;
    if (empty()) {
        *this = r;
        return;
    }
    x0 = std::min(x0, r.x0);
    y0 = std::min(y0, r.y0);
    x1 = std::max(x1, r.x1);
    y1 = std::max(y1, r.y1);
}

void appendUtf8(std::string &out, char32_t c)
{
    // Surrogates and values past the end of Unicode have no valid UTF-8 form and become the
    // replacement character.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        c = 0xFFFD;
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        // U+00E9 gives C3 from its upper bits and A9 from its lower six.
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

std::u32string decodeUtf8(std::string_view s)
{
    std::u32string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        auto b = static_cast<unsigned char>(s[i]);
        int len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
        // Length 0 means a byte that cannot start a sequence. The second test catches a sequence
        // cut off by the end of the text before its bytes are read.
        if (len == 0 || i + len > s.size()) {
            out += 0xFFFD;
            ++i;
            continue;
        }
        char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            auto cb = static_cast<unsigned char>(s[i + k]);
            if ((cb & 0xC0) != 0x80)
                ok = false;
            c = (c << 6) | (cb & 0x3F);
        }
        if (!ok) {
            out += 0xFFFD;
            // Moves on by one byte, not by `len`, so a good character after a broken start
            // survives: C3 41 gives U+FFFD and then "A".
            ++i;
            continue;
        }
        out += c;
        i += len;
    }
    return out;
}

std::u16string toUtf16(std::string_view text)
{
    std::u16string out;
    for (char32_t c : decodeUtf8(text)) {
        if (c >= 0x10000 && c <= 0x10FFFF) {
            // U+1F600 leaves 0xF600, which splits into D83D and DE00.
            c -= 0x10000;
            out += char16_t(0xD800 + (c >> 10));
            out += char16_t(0xDC00 + (c & 0x3FF));
        } else {
            out += char16_t(c);
        }
    }
    return out;
}

std::string spanText(const Span &span)
{
    std::string s;
    for (const Glyph &g : span.glyphs)
        appendUtf8(s, g.c);
    return s;
}

std::string lineText(const Line &line)
{
    std::string s;
    for (const Span &span : line.spans)
        s += spanText(span);
    return s;
}

namespace {
void countSizes(const Line &line, std::map<int, size_t> &counts)
{
    // Sizes are counted in tenths of a point, so that tiny differences fall together: 11.96 and 12
    // both count as 120.
    for (const Span &span : line.spans)
        counts[int(span.style.size * 10 + 0.5f)] += span.glyphs.size();
}

float mostCommon(const std::map<int, size_t> &counts)
{
    int best = 0;
    size_t bestCount = 0;
    for (auto [size, count] : counts)
        if (count > bestCount) {
            best = size;
            bestCount = count;
        }
    return best / 10.0f;
}
} // namespace

float dominantSize(const Line &line)
{
    std::map<int, size_t> counts;
    countSizes(line, counts);
    return mostCommon(counts);
}

float dominantSize(const Page &page)
{
    std::map<int, size_t> counts;
    for (const Block &b : page.blocks)
        if (b.kind == Block::Text)
            for (const Line &line : b.text.lines)
                countSizes(line, counts);
    return mostCommon(counts);
}

std::vector<Line> splitAtGaps(const Line &line)
{
    // Glyphs of such a line are in logical order, so the distance to the previous glyph says
    // nothing about a gap on the page.
    if (line.bidi)
        return splitBidiAtGaps(line);
    std::vector<Line> pieces;
    Line cur;
    float lastRight = 0;
    bool pendingBlank = false;
    Glyph blank{};
    TextStyle blankStyle;
    auto close = [&] {
        if (!cur.spans.empty())
            pieces.push_back(std::move(cur));
        cur = Line{};
    };
    for (const Span &span : line.spans) {
        // The floor of one point keeps a missing or tiny size from turning every small gap into a
        // split.
        const float size = span.style.size > 1 ? span.style.size : 1.0f;
        for (const Glyph &g : span.glyphs) {
            if (g.c == ' ' || g.c == '\t' || g.c == 0xA0) {
                // Blanks are held back until a letter follows. Those at the start or end of a
                // piece vanish, and a run of them shrinks to its first, written as a plain space.
                if (!cur.spans.empty() && !pendingBlank) {
                    pendingBlank = true;
                    blank = {U' ', g.x0, g.x1};
                    blankStyle = span.style;
                }
                continue;
            }
            // A blank is a quarter to a third of an em; columns stand further apart.
            if (!cur.spans.empty() && g.x0 - lastRight > 0.9f * size) {
                close();
                pendingBlank = false;
            }
            if (pendingBlank) {
                // The blank keeps the style it was drawn in, which may need a span of its own.
                if (!(cur.spans.back().style == blankStyle))
                    cur.spans.push_back({blankStyle, {}});
                cur.spans.back().glyphs.push_back(blank);
                pendingBlank = false;
            }
            if (cur.spans.empty()) {
                // A piece has its own width but takes its height and baseline from the whole line,
                // so pieces of one row still line up.
                cur.bbox = {g.x0, line.bbox.y0, g.x1, line.bbox.y1};
                cur.baseline = line.baseline;
            }
            if (cur.spans.empty() || !(cur.spans.back().style == span.style))
                cur.spans.push_back({span.style, {}});
            cur.spans.back().glyphs.push_back(g);
            // Glyphs may overlap or step back, so both sides are compared.
            cur.bbox.x0 = std::min(cur.bbox.x0, g.x0);
            cur.bbox.x1 = std::max(cur.bbox.x1, g.x1);
            lastRight = g.x1;
        }
    }
    close();
    return pieces;
}

Rect contentBox(const Page &page)
{
    Rect box;
    // Blocks with an empty box are passed over by unite.
    for (const Block &b : page.blocks)
        box.unite(b.bbox);
    return box;
}

} // namespace conv::doc
