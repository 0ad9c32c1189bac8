#pragma once
#include "ImageEncoder.h"
#include "PageModel.h"

#include <vector>

extern "C" {
#include <mupdf/fitz.h>
}

// What a page draws besides its text: the paths it paints, for telling figures from rules, and
// the page drawn without its text, for the picture behind the text frames of "Exact".
namespace conv::doc {

// A painted path, in page coordinates (the page's top left at 0,0).
struct DrawnPath {
    Rect box;                 // with the stroke's width
    bool axisAligned = true;  // straight segments along the page's axes only: rules, boxes, bars
    bool stroked = false;
    bool white = false;       // painted in white (or nearly): shows nothing on a white page
};

struct PageDrawing {
    std::vector<DrawnPath> paths;
    bool images = false;      // the page draws images or shadings
    Rect imageBox;            // where (page coordinates)
};

// The paths the display list paints; mask and pattern contents are left out. `origin` is the
// top left of the page's bounds. Throws std::runtime_error on a MuPDF error.
PageDrawing recordDrawing(fz_context *ctx, fz_display_list *list, fz_point origin, fz_cookie *cookie);

// The part `area` (MuPDF's page space) of the display list drawn on white at `dpi`, without its
// text and, unless `images`, without its images, cut down to where it is not white (`drawn`, in
// the same space): a PNG, or a JPEG when it looks photographic and the policy allows. Empty
// data when nothing but white is drawn there. Throws std::runtime_error on a MuPDF error.
Image renderWithoutText(fz_context *ctx, fz_display_list *list, fz_rect area, float dpi, bool images,
                        const ImagePolicy &policy, fz_cookie *cookie, fz_rect *drawn);

} // namespace conv::doc
