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
};

// The image as a PNG or JPEG file. Throws std::runtime_error when it cannot be decoded.
Image encodeImage(fz_context *ctx, fz_image *image, const ImagePolicy &policy);

// Baseline JPEG from 8-bit grey (components 1) or RGB (components 3) samples. Throws
// std::runtime_error when libjpeg fails.
std::string encodeJpeg(const unsigned char *samples, int width, int height, int components,
                       ptrdiff_t stride, int quality);

} // namespace conv::doc
