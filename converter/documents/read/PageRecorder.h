#pragma once
#include "GlyphPlaces.h"
#include "PageModel.h"

#include <array>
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
    bool hidden = false; // inside a mask definition or a pattern cell: not shown as drawn
    Rect shown;          // where it can show: its box within the clips around it
    // Opaque rectangles along the axes that paint just what the path paints (a rule, a box's
    // sides, a bar), within its clips; empty when it is not so plain.
    std::vector<Rect> bars;
};

// Where an image, a shading or a pattern is painted, after which paths (in paint order).
struct PaintedArea {
    Rect box;
    size_t pathsBefore = 0;
};

struct PageRecord {
    std::vector<PaintedPath> paths;
    Rect imageBox;                  // where images and shadings go (device space)
    std::vector<PaintedArea> areas; // images, shadings and patterns, in paint order
    bool incomplete = false;        // memory ran out while noting them
    GlyphPlaces invisibleGlyphs;    // text drawn in render mode 3: a scan's hidden text layer
    GlyphPlaces strokedGlyphs;      // text outlined: with a fill, letters made bold by a stroke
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

// "Exact": the plain paths (rules, boxes, bars) that a reader can draw as its own shapes over
// the page's picture, so that they print as sharp as in the PDF. A path is drawn so only where
// nothing that stays in the picture is painted over it later (an image, a curve, a clipped or
// translucent path, a glyph at one of `pictureGlyphs`, in the page as read); the others stay in
// the picture. The paths taken out are noted for the picture to leave them out; their shapes
// are cut to the page (`pageWidth` by `pageHeight`, in the page as read).
class PathsLeftOut {
public:
    void add(const PaintedPath &p);
    // Whether a path painted at `box` (device space, as PaintedPath::box) is one left out; each
    // answers once.
    bool take(const Rect &box, bool stroked);
    bool empty() const { return m_left.empty(); }

private:
    std::vector<std::pair<std::array<float, 4>, bool>> m_left; // sorted once looked up
    std::vector<bool> m_taken;
    bool m_sorted = true;
};
struct ReaderShapes {
    std::vector<Shape> shapes; // in the page as read, in paint order
    PathsLeftOut leftOut;
    Rect pictureBox; // in the page as read: where the paths that stay in the picture go
};
ReaderShapes readerShapes(const PageRecord &record, fz_matrix toPage, const std::vector<Rect> &pictureGlyphs,
                          float pageWidth, float pageHeight);

// The box a painted path is noted with (device space): its bound with half the stroke's width.
Rect paintedBox(fz_context *ctx, const fz_path *path, const fz_stroke_state *stroke, fz_matrix ctm);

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
