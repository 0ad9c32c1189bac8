#pragma once
#include "read/PageModel.h"
#include "read/PageRecorder.h"

#include <vector>

// A form's check boxes drawn as paths, kept with their labels in the reflowing modes: each
// becomes a box character (U+2610, or U+2612 when something is drawn in it) at the start of the
// label on its right, or at the end of a label on its left, so that it reads on its line.
namespace conv::doc {

// Puts the page's check boxes into the lines they label and returns, per path, whether it was
// taken (the box and what is drawn in it), so that it is not drawn again as a figure. A check
// box is the outline of a square from 5 to 16 points on a side (stroked, or filled around a
// white inside; a filled square is a swatch or a bullet), with no text in it, standing on a
// line's row (its centre between the line's top and bottom) within two of its sides of the line.
std::vector<bool> placeCheckBoxes(Page &page, const std::vector<DrawnPath> &paths);

} // namespace conv::doc
