#include "LineFitter.h"

#include "FontClassifier.h"

#include <algorithm>
#include <cmath>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

namespace conv::doc {

namespace {

// 0 sans, 1 serif, 2 mono, -1 when the family's metrics are not known here.
int metricFace(const TextStyle &style)
{
    // The result indexes `names` and `m_fonts`, so their order must agree. Calibri, Cambria and
    // Arial Narrow give -1.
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
    // A failed load is remembered too, so it is not tried again for every span.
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

float LineFitter::advance(fz_font *f, int gid)
{
    // As MuPDF measures it (unscaled, unhinted, per unit of size), for this glyph alone:
    // fz_advance_glyph() measures the 256 glyphs around it at once, thousands of FreeType calls
    // for the few letters a document sets.
    auto *face = static_cast<FT_Face>(fz_font_ft_face(m_ctx, f));
    if (!face || face->units_per_EM == 0)
        return fz_advance_glyph(m_ctx, f, gid, 0);
    FT_Fixed advance = 0;
    fz_lock(m_ctx, FZ_LOCK_FREETYPE);
    FT_Get_Advance(face, FT_UInt(gid),
                   FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_IGNORE_TRANSFORM, &advance);
    fz_unlock(m_ctx, FZ_LOCK_FREETYPE);
    return float(advance) / face->units_per_EM;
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
        auto &advances = m_advances[face][span.style.bold][span.style.italic];
        fz_try(m_ctx)
        {
            for (size_t i = 0; i < count; ++i) {
                const char32_t c = glyphs[i].c == 0xA0 ? U' ' : glyphs[i].c;
                auto known = advances.find(c);
                if (known == advances.end()) {
                    const int gid = fz_encode_character(m_ctx, f, int(c));
                    known = advances.emplace(c, gid > 0 ? advance(f, gid) : -1.0f).first;
                }
                glyphs[i].fit = known->second < 0 ? 0 : known->second * size;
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
