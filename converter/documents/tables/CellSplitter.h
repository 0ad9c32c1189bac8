#pragma once
#include "TableBuilder.h"

#include <vector>

// The cells of a line from its characters: MuPDF joins text across wide gaps into one line, so
// a line is cut where the gap between two characters is clearly wider than a word space of
// their size, and wherever a vertical rule (`cuts`, x positions) passes between them. Blanks
// at the ends of a cell are dropped.
namespace conv::doc {

// A gap between cells is wider than this many ems, and wider than the line's blanks by the
// factor below: a blank measures a quarter to a third of an em in most fonts, 0.6 in
// monospaced ones. The blanks measured are the font's own; those MuPDF puts into a gap span it
// exactly from letter to letter. Without any, a blank of a third of an em is assumed.
constexpr float CellGap = 0.45f;
constexpr float CellGapPerBlank = 1.6f;
constexpr float DefaultWordSpace = 0.3f;

std::vector<TableCell> splitCells(const Line &line, const std::vector<float> &cuts = {});

} // namespace conv::doc
