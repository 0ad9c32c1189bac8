#pragma once
#include "PageModel.h"

extern "C" {
#include <mupdf/fitz.h>
}

// How wide a reader lays out a line in the family a document names for its font, so that
// "Exact" can narrow a line whose substituted font runs wider than the PDF's.
namespace conv::doc {

class LineFitter {
public:
    explicit LineFitter(fz_context *ctx) : m_ctx(ctx) {}
    ~LineFitter();
    LineFitter(const LineFitter &) = delete;
    LineFitter &operator=(const LineFitter &) = delete;

    // Sets each glyph's `fit` to its advance (points) in the document's family where the family's
    // metrics are known: the Liberation families (metric-compatible with the standard 14) and
    // names readers substitute, which are measured in their second choice. Leaves 0 otherwise.
    void measure(Line &line);

private:
    fz_font *font(int face, bool bold, bool italic); // nullptr when it cannot be loaded
    fz_context *m_ctx;
    fz_font *m_fonts[3][2][2] = {};
    bool m_failed[3][2][2] = {};
};

// The character scaling (percent, 50-100) that brings a piece of a line (glyphs with `fit`) back
// to the width it has in the PDF; 100 when it fits or its width in the document is not known.
int fitScale(const Line &piece);

} // namespace conv::doc
