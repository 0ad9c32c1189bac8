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
    bool incomplete = false;  // memory ran out while noting them
    bool images = false;      // the page draws images or shadings
    Rect imageBox;            // where (page coordinates)
};

// A device that passes everything on to `target` and notes in `record` the paths painted (not
// those of masks and pattern cells) and where images go. `origin` is the top left of the
// page's bounds. Throws (MuPDF error).
fz_device *newDrawingRecorder(fz_context *ctx, fz_device *target, PageDrawing *record, fz_point origin);

// The part `area` (MuPDF's page space) of the page drawn on white at `dpi`, without its
// text and, unless `images`, without its images, cut down to where it is not white (`drawn`, in
// the same space): a PNG, or a JPEG when it looks photographic and the policy allows. Empty
// data when nothing but white is drawn there. Throws std::runtime_error on a MuPDF error.
Image renderWithoutText(fz_context *ctx, fz_page *page, fz_rect area, float dpi, bool images,
                        const ImagePolicy &policy, fz_cookie *cookie, fz_rect *drawn);

} // namespace conv::doc
