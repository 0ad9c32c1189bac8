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
    const FontClass cls = style.mono ? FontClass::Mono : style.serif ? FontClass::Serif : FontClass::Sans;
    const FontChoice choice = documentFont(style.family, cls);
    // A name no reader may know is laid out in a substitute: measured in the second choice.
    const std::string &family = choice.family == style.family && choice.alternative.rfind("Liberation", 0) == 0
                                    ? choice.alternative
                                    : choice.family;
    if (family == "Liberation Sans")
        return 0;
    if (family == "Liberation Serif")
        return 1;
    if (family == "Liberation Mono")
        return 2;
    return -1;
}

} // namespace

LineFitter::~LineFitter()
{
    for (auto &face : m_fonts)
        for (auto &weight : face)
            for (fz_font *f : weight)
                fz_drop_font(m_ctx, f);
}

fz_font *LineFitter::font(int face, bool bold, bool italic)
{
    fz_font *&slot = m_fonts[face][bold][italic];
    if (slot || m_failed[face][bold][italic])
        return slot;
    // MuPDF's standard 14 fonts have the metrics of the Liberation families.
    static const char *const names[3][2][2] = {
        {{"Helvetica", "Helvetica-Oblique"}, {"Helvetica-Bold", "Helvetica-BoldOblique"}},
        {{"Times-Roman", "Times-Italic"}, {"Times-Bold", "Times-BoldItalic"}},
        {{"Courier", "Courier-Oblique"}, {"Courier-Bold", "Courier-BoldOblique"}},
    };
    fz_font *loaded = nullptr;
    fz_var(loaded);
    fz_try(m_ctx)
        loaded = fz_new_base14_font(m_ctx, names[face][bold][italic]);
    fz_catch(m_ctx)
        loaded = nullptr;
    slot = loaded;
    m_failed[face][bold][italic] = !loaded;
    return slot;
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
    float pdf = 0, document = 0;
    for (const Span &span : piece.spans)
        for (const Glyph &g : span.glyphs) {
            if (g.fit <= 0)
                return 100;
            pdf += g.x1 - g.x0;
            document += g.fit;
        }
    if (document <= 0 || pdf <= 0)
        return 100;
    const float scale = pdf / document;
    if (scale >= 0.98f)
        return 100;
    return std::clamp(int(std::floor(scale * 100)), 50, 99);
}

} // namespace conv::doc
