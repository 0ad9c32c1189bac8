#pragma once
#include "MupdfHandle.h"
#include "PageModel.h"

#include <unordered_map>

extern "C" {
#include <mupdf/fitz.h>
}

// How wide a reader lays out a line in the family a document names for its font, so that
// "Exact" can narrow a line whose substituted font runs wider than the PDF's.
namespace conv::doc {

class LineFitter {
public:
    explicit LineFitter(fz_context *ctx) : m_ctx(ctx) {}
    LineFitter(const LineFitter &) = delete;
    LineFitter &operator=(const LineFitter &) = delete;

    // Sets each glyph's `fit` to its advance (points) in the document's family where the family's
    // metrics are known (Arial, Times New Roman, Courier New: those of the standard 14). Leaves
    // 0 otherwise.
    void measure(Line &line);

private:
    fz_font *font(int face, bool bold, bool italic); // nullptr when it cannot be loaded
    float advance(fz_font *f, int gid);              // per point of size
    fz_context *m_ctx;
    FontPtr m_fonts[3][2][2];
    bool m_failed[3][2][2] = {};
    // Each character's advance (per point of size) in each font, asked of FreeType once: a
    // page sets the same few letters thousands of times. Negative: the font has no glyph.
    std::unordered_map<char32_t, float> m_advances[3][2][2];
};

// The character scaling (percent, 1-100) that brings a piece of a line (glyphs with `fit`) back
// to the width it has in the PDF; 100 when it fits or its width in the document is not known.
int fitScale(const Line &piece);
// Narrower than this (percent) letters no longer read as the font's: such a line is drawn.
constexpr int MinCharScale = 50;
// Wider than this (percent) a narrower substitute is no longer widened to the PDF's width.
constexpr int MaxCharScale = 130;

} // namespace conv::doc
