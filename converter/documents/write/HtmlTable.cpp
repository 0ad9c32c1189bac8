/*
 * Builds the HTML of one table as a string, row by row. A first pass marks each position that a
 * cell covers; a second walks the rows with one forward cursor through the cell list, so the cells
 * must be sorted by row and, within a row, by column. Positions left uncovered become empty cells.
 * The content of a cell comes from the caller's callback and goes in as it is, so the callback has
 * to return finished HTML.
 */
#include "HtmlTable.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace conv::doc {

namespace {

std::string hexColor(uint32_t c)
{
    // Exactly '#', six digits and the closing null; the mask below keeps the digits at six.
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%06x", unsigned(c & 0xFFFFFF));
    return buf;
}

} // namespace

std::string htmlTable(const GridTable &t, const std::function<std::string(const GridCell &)> &textHtml)
{
    std::string out = "<table style=\"border-collapse:collapse\">\n";
    const int rows = t.rows(), cols = t.columns();
    // Positions no cell covers stay empty cells, so that the columns line up.
    std::vector<bool> covered(size_t(std::max(rows, 0)) * size_t(std::max(cols, 0)), false);
    for (const GridCell &c : t.cells)
        for (int r = std::max(c.row, 0); r < c.row + c.rowSpan && r < rows; ++r)
            for (int k = c.column; k < c.column + c.columnSpan && k < cols; ++k)
                covered[size_t(r) * size_t(cols) + size_t(k)] = true;
    size_t next = 0;
    for (int r = 0; r < rows; ++r) {
        out += "<tr>";
        int column = 0;
        // Fills the row up to `upTo`, leaving out positions that a span already takes. With column
        // 0 covered by a cell from the row above, a cell at column 2 gets one empty cell before
        // it, for column 1.
        auto pad = [&](int upTo) {
            for (; column < upTo; ++column)
                if (!covered[size_t(r) * size_t(cols) + size_t(column)])
                    out += "<td style=\"padding:2px 4px\"></td>";
        };
        for (; next < t.cells.size() && t.cells[next].row == r; ++next) {
            const GridCell &c = t.cells[next];
            pad(c.column);
            out += "<td";
            if (c.columnSpan > 1) {
                out += " colspan=\"";
                out += std::to_string(c.columnSpan);
                out += '"';
            }
            if (c.rowSpan > 1) {
                out += " rowspan=\"";
                out += std::to_string(c.rowSpan);
                out += '"';
            }
            out += " style=\"";
            if (c.top)
                out += "border-top:1px solid #000;";
            if (c.bottom)
                out += "border-bottom:1px solid #000;";
            if (c.left)
                out += "border-left:1px solid #000;";
            if (c.right)
                out += "border-right:1px solid #000;";
            if (c.fill != NoFill) {
                out += "background:";
                out += hexColor(c.fill);
                out += ';';
            }
            out += "padding:2px 4px\"";
            out += '>';
            out += textHtml(c);
            out += "</td>";
            column = c.column + c.columnSpan;
        }
        pad(cols);
        out += "</tr>\n";
    }
    out += "</table>\n";
    return out;
}

} // namespace conv::doc
