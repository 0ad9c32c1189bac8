#pragma once
#include "TableBuilder.h"
#include "TableSettings.h"

#include <vector>

// The cells of a line from its characters: MuPDF joins text across wide gaps into one line, so
// a line is cut where the gap between two characters is clearly wider than a word space of
// their size, and wherever a vertical rule (`cuts`, x positions) passes between them. Blanks
// at the ends of a cell are dropped.
namespace conv::doc {

std::vector<TableCell> splitCells(const Line &line, const std::vector<float> &cuts = {});
// splitCells, the cells appended to `out`.
void appendCells(const Line &line, const std::vector<float> &cuts, std::vector<TableCell> &out);

// The grid of all lines of a page (buildTable of their cells).
Table tableFromPage(const Page &page);

} // namespace conv::doc
