#pragma once
#include "GlyphPlaces.h"
#include "ImageEncoder.h"
#include "PageModel.h"
#include "PageRecorder.h"

#include <vector>

extern "C" {
#include <mupdf/fitz.h>
}

// What a page draws besides its text, in the page as read: the paths it paints, for telling
// figures from rules, and the page drawn without its text, for figures and for the picture
// behind the text frames of "Exact".
namespace conv::doc {

struct PageDrawing {
    std::vector<DrawnPath> paths;
    bool incomplete = false;  // memory ran out while noting them
    Rect imageBox;            // where the page draws images or shadings
};

// What is drawn: the page itself, or the page recorded once in a display list, which draws a
// part of it without interpreting the whole page again (one page, many figures).
struct DrawingSource {
    fz_page *page = nullptr;
    fz_display_list *list = nullptr; // used when set
};

// The part `area` (the page as read, `toPage` from MuPDF's page space) of the page drawn on
// white at `dpi`, without its text and, unless `images`, without its images, cut down to where
// it is not white (`drawn`, in the page as read): a PNG, or a JPEG when it looks photographic
// and the policy allows. Empty data when nothing but white is drawn there. The glyphs standing
// where `glyphs` has one are drawn too; the paths `leftOut` holds are not (the reader draws
// them). Throws std::runtime_error (MupdfError) on a MuPDF error.
Image renderWithoutText(fz_context *ctx, DrawingSource source, fz_matrix toPage, const Rect &area, float dpi,
                        bool images, const ImagePolicy &policy, fz_cookie *cookie, Rect *drawn,
                        const GlyphPlaces *glyphs = nullptr, PathsLeftOut *leftOut = nullptr);

} // namespace conv::doc
