#pragma once
#include "PageModel.h"

#include <string>
#include <vector>

// A page's text as a grid: rows from shared baselines, cells from wide gaps within a row, and
// columns from cells that line up across the rows holding the most cells (left edges, right
// edges or centres overlapping); a cell of another row reaching into further columns spans them.
namespace conv::doc {

struct TableCell {
    std::string text;
    Rect bbox;
    float baseline = 0;
    bool bold = false;
    TextStyle style; // of most of its characters
    int column = 0;  // index into Table::columns
    int lastColumn = 0; // the last column it reaches into (a header spanning columns)
};

struct Table {
    std::vector<std::vector<TableCell>> rows; // each row's cells from left to right
    std::vector<Rect> columns;                // horizontal extent of each column, left to right
};


// The grid of a set of pieces (taken from any lines of a page).
Table buildTable(std::vector<TableCell> cells);

Table tableFromPage(const Page &page);

} // namespace conv::doc
