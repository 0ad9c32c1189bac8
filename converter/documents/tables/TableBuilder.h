#pragma once
#include "read/PageModel.h"

#include <string>
#include <vector>

// A page's text as a grid: rows from shared baselines, cells from wide gaps within a row, and
// columns from cells that line up across the rows holding the most cells (left edges, right
// edges or centres overlapping); a cell of another row reaching into further columns spans them.
namespace conv::doc {

// A blank inside a cell's text: where the cell could still be cut.
struct WordGap {
    float x0 = 0, x1 = 0; // from the end of one word to the start of the next
    size_t offset = 0;    // where the next word starts in the text
};

struct TableCell {
    std::string text;
    Rect bbox;
    float baseline = 0;
    bool bold = false;
    TextStyle style; // of most of its characters
    int column = 0;  // index into Table::columns
    int lastColumn = 0; // the last column it reaches into (a header spanning columns)
    std::vector<WordGap> gaps;
    int joined = 0; // pieces of its row joined into it because they fell into its column
    int block = -1; // the page's text block it comes from, -1 when not known
};

struct Table {
    std::vector<std::vector<TableCell>> rows; // each row's cells from left to right
    std::vector<Rect> columns;                // horizontal extent of each column, left to right
    int joined = 0; // pieces of a row that fell into one column and were joined
};


// Cuts cells of rows at blanks that fall into a band clear of text in every row of a run of
// at least `minRows` rows of two or more cells: the columns of a table set close together.
void cutAtClearBands(std::vector<std::vector<TableCell>> &rows, int minRows);

// Joins the lines of wrapped cells: a row without numbers and with fewer cells than the nearest
// row holding a number, close above or below it, each of its cells over or under a text cell of
// that row set alike (bold or not), goes into those cells (before their text when above, after
// it when below), together with the lines between it and that row or not at all. A bold title
// over plain rows is no part of their cells, nor are the lines beyond it.
void joinWrappedLines(std::vector<std::vector<TableCell>> &rows);

// The grid of a set of pieces (taken from any lines of a page).
Table buildTable(std::vector<TableCell> cells);

// Grids of blocks (a sheet of address labels, cards, tiles): runs of two rows of blocks or
// more, each row of blocks two lines or more with pieces side by side, the rows of blocks
// parted by a clear gap of two of their line pitches or more. Each grid is a table whose rows
// are the rows of blocks and whose cells are the blocks, their lines top to bottom joined with
// line breaks ('\n'). They must stand as a grid: no line across two columns, the lines of each
// block and the blocks of each column lined up, each block at the top, the bottom or the middle
// of its row, a gutter between the columns, most blocks of two lines or more at one pitch, not
// drawn by the PDF column by column (columns of text), no block holding two numbers (rows of
// figures grouped by gaps are a table's rows), and no text block of the page holding lines of
// two columns (a form's labels and fields) unless three columns or more stand at an even
// pitch. The grids' pieces are taken out of `cells`.
std::vector<Table> blockGrids(std::vector<TableCell> &cells);

} // namespace conv::doc
