#pragma once
#include "read/PageModel.h"

#include <vector>

// The order a reader takes a page's blocks in: a page set in columns is read column by column,
// a sidebar as a block of its own, whatever order the PDF draws them in.
namespace conv::doc {

// The blocks in reading order. Blocks keep the PDF's order unless the page has columns: then
// bands that a clear horizontal gap parts (a heading over the columns, a footer) are read top to
// bottom, and inside each band the stacks of blocks that a clear vertical gutter parts left to
// right, each top to bottom. Stacks are columns when each holds three lines or more (or only
// pictures), the widest of them is about a fifth of the page wide, and where a stack's lines
// stand on its neighbour's baselines, it is prose filling its width or rows of its own (two
// statements side by side), not one line a row (a form's labels beside their fields, a table's
// cells). A narrow column is a sidebar, read as a block of its own. `gutters`, when given, gets
// the clear space between each pair of columns, as high as the two.
std::vector<const Block *> readingOrder(const std::vector<Block> &blocks, float pageWidth,
                                        std::vector<Rect> *gutters = nullptr);

} // namespace conv::doc
