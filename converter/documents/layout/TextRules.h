#pragma once
#include "read/PageDrawing.h"
#include "read/PageModel.h"

#include <vector>

// Underline and strike-through drawn as thin rules under or through the text, as PDF producers
// draw them, made character formatting again.
namespace conv::doc {

// Marks the glyphs a thin horizontal rule runs under (near the baseline) or through (about half
// the x-height above it) as underlined or struck through, splitting spans where that changes.
// A rule much longer than the text it meets (a table's rule) marks nothing.
void markTextRules(Page &page, const std::vector<DrawnPath> &paths);

} // namespace conv::doc
