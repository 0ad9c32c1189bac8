#pragma once
#include "read/PageModel.h"

#include <string>
#include <vector>

// A table of a page rebuilt cell by cell: a grid of rows and columns, each cell anchored at its
// top-left grid position and spanning rows and columns, with the rules drawn around it and its
// shading. What the Excel, Word and HTML writers write a table from.
namespace conv::doc {

constexpr uint32_t NoFill = 0xFFFFFFFF;

struct GridCell {
    int row = 0, column = 0;
    int rowSpan = 1, columnSpan = 1;
    std::string text; // UTF-8; the lines of a wrapped cell joined with blanks, of a block with '\n'
    TextStyle style;  // of most of its characters
    bool bold = false;
    Rect bbox;        // of the cell on the page
    uint32_t fill = NoFill;
    bool top = false, bottom = false, left = false, right = false; // rules drawn on its sides
};

struct GridTable {
    Rect bbox;
    std::vector<float> columnEdges; // x of the column boundaries, columns + 1 of them
    std::vector<float> rowEdges;    // y of the row boundaries, rows + 1 of them
    std::vector<GridCell> cells;    // row by row, left to right; covered positions have none
    bool ruled = false;             // built from the page's rules
    bool blocks = false;            // each cell a block of lines (a sheet of labels)
    int headerRows = 0;             // top rows repeated on each page the table runs over
    int rows() const { return rowEdges.empty() ? 0 : int(rowEdges.size()) - 1; }
    int columns() const { return columnEdges.empty() ? 0 : int(columnEdges.size()) - 1; }
};

// What stands at one position of a row: a cell starting there, the continuation of a cell
// spanning rows from above, or nothing.
struct GridSlot {
    const GridCell *cell = nullptr;
    bool continued = false;
};

inline std::vector<GridSlot> gridRowSlots(const GridTable &t, int row)
{
    std::vector<GridSlot> positions(size_t(t.columns() > 0 ? t.columns() : 0));
    for (const GridCell &c : t.cells) {
        if (row < c.row || row >= c.row + c.rowSpan || c.column >= t.columns())
            continue;
        positions[size_t(c.column)] = {&c, row != c.row};
    }
    return positions;
}

} // namespace conv::doc
