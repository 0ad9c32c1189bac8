#pragma once
#include "read/PageDrawing.h"
#include "read/PageModel.h"

#include <vector>

// Vector figures of a page for the reflowing modes: charts, check boxes, bars and other drawings
// kept as pictures where they stand in the reading order.
namespace conv::doc {

// The areas of the page's figures: clusters of painted paths that touch, holding at least one
// path that is not a rule (a thin line) nor a box or shading around text (tables and form fields:
// the table layout's business); white fills and the page's background count for nothing. Each
// figure is at least 6 points on a side and mostly free of text, but a drawing of more than
// 5,000 parts is one figure however much text stands on it. The words of a title drawn as
// paths (filled clusters side by side, as high as letters and as far apart as words) are one.
std::vector<Rect> findFigures(const std::vector<DrawnPath> &paths, const std::vector<Rect> &textLines,
                              float pageWidth, float pageHeight);

} // namespace conv::doc
