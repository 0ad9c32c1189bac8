#pragma once
#include "LeptonicaImage.h"
#include "MupdfHandle.h"
#include "PageModel.h"
#include "ScanRecognition.h"

extern "C" {
#include <mupdf/fitz.h>
}

// A scanned page in the page model: its raster taken from MuPDF, and what the raster gave
// (words, rules, pictures, the "Exact" background) put in place of the scan's picture.
namespace conv::doc {

// The page drawn at `dpi` on white: 32-bit RGB, or 8-bit grey unless `colour`. Throws
// std::runtime_error with MuPDF's message (or the cookie's abort) when it cannot be drawn.
PixPtr renderRaster(fz_context *ctx, fz_page *page, fz_rect bounds, int dpi, bool colour, fz_cookie *cookie);

struct ScanPlacement {
    bool recognised = false;  // the words are the recognition's, not the page's own layer
    bool background = false;  // "Exact": the scan as the picture behind the text
    bool pictures = false;    // the areas of ink outside the words as pictures
};

// Puts the result in the page: recognised words as text blocks (in Tesseract's paragraphs),
// the scan's picture replaced by the pictures cut from it or by the background, and the ruled
// lines as rules. Coordinates become points; a page read turned takes the turned size.
void placeScan(Page &page, const ScanResult &result, const ScanPlacement &placement);

// The size, in points, that recognised text of a line `height` pixels tall (ascender to
// descender) is set in at `dpi`.
float recognisedSize(float height, int dpi);

} // namespace conv::doc
