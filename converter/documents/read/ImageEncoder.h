#pragma once
#include "PageModel.h"

#include <string>

extern "C" {
#include <mupdf/fitz.h>
}

namespace conv::doc {

struct ImagePolicy {
    // JPEG quality (1-100) for photographic images; others are written as PNG.
    int jpegQuality = 90;
    // Keep a JPEG from the PDF as it is when its quality is not to be lowered.
    bool keepJpeg = true;
    // Decoded images with many colours as JPEG; else every decoded image as PNG (lossless).
    bool photosAsJpeg = true;
    // Keep transparent pixels (PNG with alpha); else every image is composited on white.
    bool keepAlpha = false;
};

// The image as a PNG or JPEG file, turned and mirrored the way `placement` (its matrix on the
// page, y down) shows it, with its masks applied. Throws std::runtime_error when it cannot be
// decoded.
Image encodeImage(fz_context *ctx, fz_image *image, const ImagePolicy &policy, fz_matrix placement);

// How the image's axes lie on the page: whether its x axis runs along the page's y axis
// (a quarter turn), and whether each of its axes runs backwards.
struct Orientation {
    bool swapAxes = false;
    bool flipX = false; // the image's x axis runs right-to-left (or bottom-to-top when swapped)
    bool flipY = false;
    bool upright() const { return !swapAxes && !flipX && !flipY; }
};
Orientation orientationOf(fz_matrix placement);

// Many distinct colours: a photograph or a gradient, which JPEG keeps well and PNG does not.
bool looksPhotographic(fz_context *ctx, fz_pixmap *pix);

// Baseline JPEG from 8-bit grey (components 1) or RGB (components 3) samples. Throws
// std::runtime_error when libjpeg fails.
std::string encodeJpeg(const unsigned char *samples, int width, int height, int components,
                       ptrdiff_t stride, int quality);

// PNG from 8-bit samples: grey (components 1), grey and alpha (2), RGB (3) or RGBA (4), fast
// rather than smallest. Throws std::runtime_error when libpng fails.
std::string encodePng(const unsigned char *samples, int width, int height, int components, ptrdiff_t stride);

} // namespace conv::doc
