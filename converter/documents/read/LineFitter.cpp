#include "LineFitter.h"

#include "FontClassifier.h"

#include <algorithm>
#include <cmath>

namespace conv::doc {

namespace {

// 0 sans, 1 serif, 2 mono, -1 when the family's metrics are not known here.
int metricFace(const TextStyle &style)
{
    if (style.symbol)
        return -1;
    const std::string family = documentFont(style.family, fontClass(style)).family;
    if (family == "Arial")
        return 0;
    if (family == "Times New Roman")
        return 1;
    if (family == "Courier New")
        return 2;
    return -1;
}

} // namespace

fz_font *LineFitter::font(int face, bool bold, bool italic)
{
    FontPtr &slot = m_fonts[face][bold][italic];
    if (slot || m_failed[face][bold][italic])
        return slot.get();
    // MuPDF's standard 14 fonts have the metrics of Arial, Times New Roman and Courier New.
    static const char *const names[3][2][2] = {
        {{"Helvetica", "Helvetica-Oblique"}, {"Helvetica-Bold", "Helvetica-BoldOblique"}},
        {{"Times-Roman", "Times-Italic"}, {"Times-Bold", "Times-BoldItalic"}},
        {{"Courier", "Courier-Oblique"}, {"Courier-Bold", "Courier-BoldOblique"}},
    };
    try {
        slot = fzMake<FontPtr>(m_ctx, [&] { return fz_new_base14_font(m_ctx, names[face][bold][italic]); });
    } catch (const MupdfError &) {
        m_failed[face][bold][italic] = true;
    }
    return slot.get();
}

void LineFitter::measure(Line &line)
{
    for (Span &span : line.spans) {
        const int face = metricFace(span.style);
        fz_font *f = face < 0 ? nullptr : font(face, span.style.bold, span.style.italic);
        if (!f)
            continue;
        Glyph *glyphs = span.glyphs.data();
        const size_t count = span.glyphs.size();
        const float size = span.style.size;
        fz_try(m_ctx)
        {
            for (size_t i = 0; i < count; ++i) {
                const int gid = glyphs[i].c == ' ' || glyphs[i].c == 0xA0 ? fz_encode_character(m_ctx, f, ' ')
                                                                         : fz_encode_character(m_ctx, f, int(glyphs[i].c));
                glyphs[i].fit = gid > 0 ? fz_advance_glyph(m_ctx, f, gid, 0) * size : 0;
            }
        }
        fz_catch(m_ctx)
        {
            for (size_t i = 0; i < count; ++i)
                glyphs[i].fit = 0;
        }
    }
}

int fitScale(const Line &piece)
{
    // A glyph the family's metrics do not know is taken to keep its width in the reader's font.
    float pdf = 0, document = 0;
    bool known = false;
    for (const Span &span : piece.spans)
        for (const Glyph &g : span.glyphs) {
            pdf += g.x1 - g.x0;
            document += g.fit > 0 ? g.fit : g.x1 - g.x0;
            known = known || g.fit > 0;
        }
    if (!known || document <= 0 || pdf <= 0)
        return 100;
    const float scale = pdf / document;
    if (scale >= 0.98f && scale <= 1.02f)
        return 100;
    return std::clamp(int(std::floor(scale * 100)), 1, MaxCharScale);
}

} // namespace conv::doc
