#pragma once
#include "PageModel.h"

#include <string>
#include <vector>

// A page's text as a grid: rows from shared baselines, cells from wide gaps within a row, and
// columns from cells that line up across rows (left edges, right edges or centres overlapping).
namespace conv::doc {

struct TableCell {
    std::string text;
    Rect bbox;
    float baseline = 0;
    bool bold = false;
    int column = 0; // index into Table::columns
};

struct Table {
    std::vector<std::vector<TableCell>> rows; // each row's cells from left to right
    std::vector<Rect> columns;                // horizontal extent of each column, left to right
};

// Pieces of a line separated by gaps wider than a blank: the cells of a table row.
std::vector<TableCell> splitLine(const Line &line);

// The grid of a set of pieces (taken from any lines of a page).
Table buildTable(std::vector<TableCell> cells);

Table tableFromPage(const Page &page);

} // namespace conv::doc
