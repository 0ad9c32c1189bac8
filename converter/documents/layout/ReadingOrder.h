#pragma once
#include "read/PageModel.h"

#include <vector>

// The order a reader takes a page's blocks in: a page set in columns is read column by column
// (top to bottom in bands the full width of the page, each band left to right by columns),
// whatever order the PDF draws them in.
namespace conv::doc {

// The blocks in reading order. Blocks keep the PDF's order unless the page has columns of text:
// side-by-side stacks of lines, each at least a quarter of the page wide and three lines long.
std::vector<const Block *> readingOrder(const std::vector<Block> &blocks, float pageWidth);

} // namespace conv::doc
