#pragma once
#include "GridTable.h"
#include "RulingLines.h"
#include "TableBuilder.h"

#include <vector>

// The tables of a page. Ruled tables come from the lattices of its rules: the text of each grid
// position is the cells' text whose centre lies in it. Unruled tables come from runs of rows
// that hold several cells, their columns from those rows alone, so that the paragraphs above and
// below are not forced into them.
namespace conv::doc {

// The cells of a page's lines, cut also at the column rules of the lattices they cross.
std::vector<TableCell> pageCells(const Page &page, const std::vector<Lattice> &lattices);

// A ruled table from a lattice and the cells inside it; empty (no cells) when fewer than two
// of its grid positions hold text, as in a frame around a paragraph.
GridTable latticeTable(const Lattice &lattice, const std::vector<TableCell> &cells, const std::vector<Shape> &fills);

// The unruled tables among rows of cells (as from buildTable): runs of at least `minRows` rows
// of two or more cells each.
std::vector<GridTable> streamTables(std::vector<TableCell> cells, int minRows);

// The rules across an unruled table (between its rows, above or below it, as in tables with
// horizontal rules only) as borders of its cells, and the fills under its cells as shading.
void drawnAround(GridTable &table, const std::vector<Shape> &rules, const std::vector<Shape> &fills);

// Whether a cell belongs to a table's area (its centre inside).
bool inside(const Rect &area, const Rect &box);

// All tables of a page, top to bottom: ruled ones, and with `minStreamRows` > 0 unruled ones.
std::vector<GridTable> findTables(const Page &page, int minStreamRows);

// An unruled table that a clear vertical gutter runs through (x0 to x1) is two tables side by
// side: the columns left of it and those right of it, each with the rows holding its cells. A
// cell across the gutter, or a side of one column, keeps the table whole.
std::vector<GridTable> splitAtGutter(GridTable table, float x0, float x1);

// The tables of a page worth writing as tables in flowing text: ruled ones, and unruled ones
// of three rows or more whose cells are short (not lines of text set in columns).
std::vector<GridTable> flowTables(const Page &page);

} // namespace conv::doc
