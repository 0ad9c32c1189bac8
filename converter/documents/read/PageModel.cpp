/*
 * Measures, orders and converts the text and boxes of a page already read into plain structs. The
 * UTF-8 encoder replaces code points that cannot be encoded, and the decoder puts U+FFFD for
 * broken input, so bad text does not stop a conversion. Font sizes are tallied in one map of glyph
 * counts, for a line or a whole page. Nothing is kept between calls: functions return a value or
 * change the argument they are given.
 */
#include "PageModel.h"

#include <algorithm>
#include <map>

namespace conv::doc {

void Rect::unite(const Rect &r)
{
    // An empty box adds nothing, so a default Rect can start a union without pulling it towards
    // the origin. A box of no width or no height counts as empty too.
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

void appendUtf8Beyond(std::string &out, char32_t c)
{
    // Surrogate halves and values past U+10FFFF have no valid UTF-8 form.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        c = 0xFFFD;
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // U+20AC gives E2 82 AC: the top 4 bits, then 6 and 6.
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
        // A stray continuation byte, or a sequence cut off by the end of the text, costs one byte
        // only; decoding resumes at the next, so E2 41 gives U+FFFD and "A".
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
            ++i;
            continue;
        }
        out += c;
        i += len;
    }
    return out;
}

bool isAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

float median(std::vector<float> values)
{
    if (values.empty())
        return 0;
    // Reorders the values, which is why they are taken by copy.
    std::nth_element(values.begin(), values.begin() + long(values.size() / 2), values.end());
    return values[values.size() / 2];
}

std::u16string toUtf16(std::string_view text)
{
    // ASCII, most text, is its own UTF-16 unit by unit.
    if (isAscii(text))
        return std::u16string(text.begin(), text.end());
    std::u16string out;
    out.reserve(text.size());
    for (char32_t c : decodeUtf8(text)) {
        if (c >= 0x10000 && c <= 0x10FFFF) {
            // A surrogate pair: U+1F600 less 0x10000 is 0xF600, giving D83D and DE00.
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
    s.reserve(span.glyphs.size());
    for (const Glyph &g : span.glyphs)
        appendUtf8(s, g.c);
    return s;
}

// Spans are joined with nothing between them, so a gap shows only where a blank glyph stands.
std::string lineText(const Line &line)
{
    std::string s;
    for (const Span &span : line.spans)
        for (const Glyph &g : span.glyphs)
            appendUtf8(s, g.c);
    return s;
}

namespace {
bool isDigit(char32_t c) { return c >= '0' && c <= '9'; }
bool isBlankGlyph(char32_t c) { return c == ' ' || c == '\t' || c == 0xA0; }
} // namespace

void separateItems(Line &line)
{
    if (line.bidi)
        return; // glyphs in logical order: neighbours in the text need not be neighbours on the page
    // Only figures are set apart: a line without one, most lines, keeps its glyphs as they are.
    if (std::none_of(line.spans.begin(), line.spans.end(), [](const Span &span) {
            return std::any_of(span.glyphs.begin(), span.glyphs.end(),
                               [](const Glyph &g) { return isDigit(g.c); });
        }))
        return;
    // The line's letter spacing: the usual gap between two glyphs that follow each other.
    std::vector<float> gaps;
    const Glyph *prev = nullptr;
    for (const Span &span : line.spans)
        for (const Glyph &g : span.glyphs) {
            if (prev && !isBlankGlyph(g.c) && !isBlankGlyph(prev->c))
                gaps.push_back(g.x0 - prev->x1);
            prev = &g;
        }
    if (gaps.empty())
        return;
    // The median keeps a few wide column gaps from raising the spacing. Kerned or overlapping
    // glyphs can make it negative, hence the floor of 0.
    std::nth_element(gaps.begin(), gaps.begin() + long(gaps.size() / 2), gaps.end());
    const float spacing = std::max(0.0f, gaps[gaps.size() / 2]);
    prev = nullptr;
    for (Span &span : line.spans) {
        const float size = std::max(span.style.size, 1.0f);
        for (size_t i = 0; i < span.glyphs.size(); ++i) {
            const Glyph g = span.glyphs[i];
            // With a spacing of 0.2 and a size of 10, a gap must exceed 1.2 points. The size is
            // that of the right-hand glyph's span.
            if (prev && !isBlankGlyph(g.c) && !isBlankGlyph(prev->c) && (isDigit(g.c) || isDigit(prev->c))
                && g.x0 - prev->x1 > spacing + 0.1f * size) {
                // prev may point into the vector about to grow, so its edge is read first and prev
                // is set anew below.
                const float from = prev->x1;
                span.glyphs.insert(span.glyphs.begin() + long(i), Glyph{U' ', from, g.x0});
                // Steps back onto the glyph that the blank pushed along.
                ++i;
            }
            prev = &span.glyphs[i];
        }
    }
}

namespace {
void countSizes(const Line &line, std::map<int, size_t> &counts)
{
    // Keys are tenths of a point, so 11.96 and 12.04 both count as 120.
    for (const Span &span : line.spans)
        counts[int(span.style.size * 10 + 0.5f)] += span.glyphs.size();
}

float mostCommon(const std::map<int, size_t> &counts)
{
    int best = 0;
    size_t bestCount = 0;
    // The map runs from small to large and only a greater count wins: a tie goes to the smaller
    // size.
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

Rect contentBox(const Page &page)
{
    Rect box;
    for (const Block &b : page.blocks)
        box.unite(b.bbox);
    return box;
}

void insertByPosition(std::vector<Block> &blocks, Block picture)
{
    // Blocks with the same top stay before the picture; when none starts lower, it goes last.
    auto at = std::find_if(blocks.begin(), blocks.end(), [&](const Block &b) { return b.bbox.y0 > picture.bbox.y0; });
    blocks.insert(at, std::move(picture));
}

} // namespace conv::doc
