/*
 * Builds the RTF for one table, row by row. Each row collects two strings in step, the cell
 * definitions and the cell contents, and writes the definitions first because RTF needs them
 * before the text. The callbacks in the style supply fonts, colours and escaping, so this code
 * holds no document state.
 */
#include "RtfTable.h"

#include <algorithm>
#include <cmath>

namespace conv::doc {

namespace {

int twips(float points) { return int(std::lround(points * 20)); }

std::string border(const char *side, bool drawn)
{
    return drawn ? std::string("\\clbrdr") + side + "\\brdrs\\brdrw10" : std::string();
}

} // namespace

std::string rtfTable(const GridTable &t, int left, const RtfTableStyle &style)
{
    std::string out;
    const int cols = t.columns();
    if (cols < 1)
        return out;
    // Edges count from the table's own first edge, so `left` alone decides where the table sits.
    auto edge = [&](int column) { return left + twips(t.columnEdges[size_t(column)] - t.columnEdges[0]); };
    for (int r = 0; r < t.rows(); ++r) {
        const std::vector<GridSlot> slots = gridRowSlots(t, r);
        // The text keeps 2 pt from the sides of its cell.
        std::string defs = "\\trowd\\trgaph40\\trleft" + std::to_string(left);
        if (r < t.headerRows) // repeated at the top of each page
            defs += "\\trhdr";
        std::string cells;
        for (int c = 0; c < cols;) {
            const GridSlot &s = slots[size_t(c)];
            // The clamp keeps c + span within the columns, and so edge(c + span) within the edge
            // list, and moves the loop on by at least one.
            const int span = s.cell ? std::clamp(s.cell->columnSpan, 1, cols - c) : 1;
            if (s.cell) {
                const GridCell &g = *s.cell;
                if (g.rowSpan > 1)
                    defs += s.continued ? "\\clvmrg" : "\\clvmgf";
                // A cell from row 2 with rowSpan 3 gets its bottom rule in row 4 and its top rule
                // in row 2, so no lines cross the merged area.
                const bool lastRow = r == g.row + g.rowSpan - 1;
                defs += border("t", g.top && !s.continued) + border("l", g.left) + border("b", g.bottom && lastRow)
                        + border("r", g.right);
                if (g.fill != NoFill)
                    defs += "\\clcbpat" + std::to_string(style.colorIndex(g.fill));
            }
            // Right edges must grow along the row; a column of no width still gets 20 twips, 1 pt.
            defs += "\\cellx" + std::to_string(std::max(edge(c + span), edge(c) + 20));
            // Each \cellx needs its \cell, so empty and continued cells write one too, without
            // text.
            cells += "\\pard\\plain\\intbl ";
            if (s.cell && !s.continued && !s.cell->text.empty()) {
                TextStyle ts = s.cell->style;
                ts.bold = ts.bold || s.cell->bold;
                cells += '{' + style.textControls(ts) + ' ' + style.escape(s.cell->text) + '}';
            }
            cells += "\\cell\n";
            c += span;
        }
        out += defs + '\n' + cells + "\\row\n";
    }
    return out;
}

} // namespace conv::doc
