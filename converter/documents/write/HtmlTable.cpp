/*
 * Writes a grid table as HTML, row by row, in one pass over the cells. The cells must be sorted by
 * row and then column, because `next` only moves forward.
 */
#include "HtmlTable.h"

#include <cstdio>

namespace conv::doc {

namespace {

std::string hexColor(uint32_t c)
{
    char buf[8];
    // The mask keeps the value to six digits, which with '#' and the end mark fill the buffer
    // exactly.
    std::snprintf(buf, sizeof buf, "#%06x", unsigned(c & 0xFFFFFF));
    return buf;
}

} // namespace

std::string htmlTable(const GridTable &t, const std::function<std::string(const GridCell &)> &textHtml)
{
    std::string out = "<table style=\"border-collapse:collapse\">\n";
    size_t next = 0;
    for (int r = 0; r < t.rows(); ++r) {
        out += "<tr>";
        // Positions no cell covers stay empty cells, so that the columns line up.
        std::vector<bool> covered(size_t(t.columns()), false);
        // Marks the columns taken in this row, including those of cells that began in a row above.
        for (const GridCell &c : t.cells)
            if (r >= c.row && r < c.row + c.rowSpan)
                for (int k = c.column; k < c.column + c.columnSpan && k < t.columns(); ++k)
                    covered[size_t(k)] = true;
        int column = 0;
        // Moves on to `upTo`, adding empty cells for uncovered columns only. If a cell from above
        // covers column 0 of four and the row's own cell is in column 2, columns 1 and 3 each get
        // one.
        auto pad = [&](int upTo) {
            for (; column < upTo; ++column)
                if (!covered[size_t(column)])
                    out += "<td style=\"padding:2px 4px\"></td>";
        };
        for (; next < t.cells.size() && t.cells[next].row == r; ++next) {
            const GridCell &c = t.cells[next];
            pad(c.column);
            out += "<td";
            if (c.columnSpan > 1)
                out += " colspan=\"" + std::to_string(c.columnSpan) + '"';
            if (c.rowSpan > 1)
                out += " rowspan=\"" + std::to_string(c.rowSpan) + '"';
            std::string css;
            const char *rule = "1px solid #000";
            if (c.top)
                css += std::string("border-top:") + rule + ';';
            if (c.bottom)
                css += std::string("border-bottom:") + rule + ';';
            if (c.left)
                css += std::string("border-left:") + rule + ';';
            if (c.right)
                css += std::string("border-right:") + rule + ';';
            if (c.fill != NoFill)
                css += "background:" + hexColor(c.fill) + ';';
            out += " style=\"" + css + "padding:2px 4px\"";
            out += '>' + textHtml(c) + "</td>";
            column = c.column + c.columnSpan;
        }
        pad(t.columns());
        out += "</tr>\n";
    }
    out += "</table>\n";
    return out;
}

} // namespace conv::doc
