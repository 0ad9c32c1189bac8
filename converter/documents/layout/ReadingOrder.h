#pragma once
#include "read/PageModel.h"

#include <vector>

// The order a reader takes a page's blocks in: a page set in columns is read column by column,
// a sidebar as a block of its own, whatever order the PDF draws them in.
namespace conv::doc {

// The blocks in reading order. Blocks keep the PDF's order unless the page has columns: then
// bands that a clear horizontal gap parts (a heading over the columns, a footer, the rows of a
// grid of labels) are read top to bottom, and inside each band the stacks of blocks that a clear
// vertical gutter parts left to right, each top to bottom. Stacks are columns when they hold
// text of three lines or more (or pictures beside such text), the widest a quarter of the page
// wide at least, and a narrow one (a sidebar) does not share its baselines with its neighbour
// (a form's labels and their fields, a table's cells). `gutters`, when given, gets the clear
// space between each pair of columns, as high as the two.
std::vector<const Block *> readingOrder(const std::vector<Block> &blocks, float pageWidth,
                                        std::vector<Rect> *gutters = nullptr);

} // namespace conv::doc
