#pragma once
#include "read/PageModel.h"

#include <string>
#include <utility>
#include <vector>

// Right-to-left text. MuPDF hands over a line's characters in the order the content stream
// draws them, which for right-to-left scripts is usually the visual order (left to right on the
// page). Readers of the documents expect the logical order, the order the text is read and
// typed in; the Unicode bidirectional algorithm (GNU FriBidi) gives it.
namespace conv::doc {

// Arabic presentation forms (U+FB50-U+FDFF, U+FE70-U+FEFF) as their compatibility
// decomposition (NFKC): the base letters a reader can search for. Any other character as it is.
std::u32string basePresentationForm(char32_t c);

// Whether UTF-8 text holds a right-to-left letter (Hebrew, Arabic, ...).
bool hasRightToLeft(std::string_view utf8);

// Puts the glyphs of a line that holds right-to-left characters into logical order (sets
// line.bidi, and line.rtl when the line reads right to left) and replaces Arabic presentation
// forms by base letters. Lines of left-to-right text only are left as they are.
void toLogicalOrder(Line &line);

// The pieces of a line separated by gaps much wider than a blank (table cells, tab stops), each
// with its own box; blanks at the ends of a piece are dropped.
std::vector<Line> splitAtGaps(const Line &line);

// The horizontal extents (x0, x1) of splitAtGaps's pieces, in the same order, without building
// the pieces.
std::vector<std::pair<float, float>> pieceExtents(const Line &line);

// splitAtGaps for a line in logical order: the gaps are found in the glyphs' order on the page,
// each piece keeps the logical order, and the pieces come in reading order.
std::vector<Line> splitBidiAtGaps(const Line &line);

} // namespace conv::doc
