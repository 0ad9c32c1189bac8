#pragma once
#include "GlyphPlaces.h"
#include "PageModel.h"

#include <vector>

extern "C" {
#include <mupdf/fitz.h>
}

// What a page paints besides its text, noted once on its way to the structured-text device:
// every painted path and where images and shadings go. Table rules and fills, vector figures and
// the "Exact" background are views of that one record, turned with the text's matrix into the
// page as read.
namespace conv::doc {

// Thinner than this along one axis (points): a rule, not an area.
constexpr float RuleThickness = 2.5f;

// A painted path, in device space.
struct PaintedPath {
    Rect box;                  // of the whole path, with half the stroke's width
    std::vector<Rect> pieces;  // straight parts along the axes: a fill's boxes, a stroke's segments
    bool axisAligned = true;   // straight segments along the axes only: rules, boxes, bars
    bool stroked = false;
    float strokeWidth = 0;     // device space
    uint32_t color = 0;        // 0xRRGGBB
    float alpha = 1;
    bool hidden = false;       // inside a mask definition or a pattern cell: not shown as drawn
};

struct PageRecord {
    std::vector<PaintedPath> paths;
    Rect imageBox;             // where images and shadings go (device space)
    bool incomplete = false;   // memory ran out while noting them
    GlyphPlaces invisibleGlyphs; // text drawn in render mode 3: a scan's hidden text layer
    GlyphPlaces strokedGlyphs;   // text outlined: with a fill, letters made bold by a stroke
};

// A device that passes everything on to `target` and notes in `record` what the page paints.
// Images drawn inside a mask definition only shape the mask: they are not passed on, so they
// never become images of the document. Both must outlive the device. Throws (MuPDF error).
fz_device *newPageRecorder(fz_context *ctx, fz_device *target, PageRecord *record);

// Painted in white (or nearly): shows nothing on a white page.
bool isWhite(uint32_t color);

// Table rules (lines and thin bars) and fills (larger filled rectangles that are not white) in
// the page as read; none when the page paints more shapes than a table has (a drawing).
struct RulesAndFills {
    std::vector<Shape> rules;
    std::vector<Shape> fills;
};
RulesAndFills rulesAndFills(const PageRecord &record, fz_matrix toPage);

// A painted path as the figures and the text rules see it, in the page as read.
struct DrawnPath {
    Rect box;                 // with the stroke's width
    bool axisAligned = true;  // straight segments along the page's axes only: rules, boxes, bars
    bool stroked = false;
    bool white = false;       // painted in white (or nearly): shows nothing on a white page
};
std::vector<DrawnPath> drawnPaths(const PageRecord &record, fz_matrix toPage);

// Whether the page paints anything visible besides text and images.
bool drawsShapes(const std::vector<DrawnPath> &paths, float pageWidth, float pageHeight);

} // namespace conv::doc
