#pragma once
#include "PageModel.h"

extern "C" {
#include <mupdf/fitz.h>
}

// A device that passes everything on to another device (the structured-text device) and keeps
// the page's straight horizontal and vertical strokes and filled rectangles: the rules and the
// shading of tables. Coordinates are the device's, before any page offset.
namespace conv::doc {

struct RecordedPaths {
    std::vector<Shape> rules;
    std::vector<Shape> fills;
    bool overflow = false; // too many paths to be a table's: a drawing, nothing kept
};

// The device keeps a pointer to `out` and to `target`; both must outlive it. MuPDF errors
// propagate as from any device.
fz_device *newPathRecorder(fz_context *ctx, fz_device *target, RecordedPaths *out);

} // namespace conv::doc
