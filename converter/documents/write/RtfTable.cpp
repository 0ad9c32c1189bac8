/*
 * Writes a table as RTF rows. One pass over the columns of a row fills two strings, the cell
 * definitions and the cell contents, and the definitions go out first. Each definition must be
 * matched by one \cell in the contents, so both are extended in the same step. Fonts, colours and
 * escaping come from the caller's callbacks.
 */
#include "RtfTable.h"

#include <algorithm>
#include <cmath>

namespace conv::doc {

namespace {

int twips(float points) { return int(std::lround(points * 20)); }

void addBorder(std::string &out, const char *side, bool drawn)
{
    if (!drawn)
        return;
    out += "\\clbrdr";
    out += side;
    out += "\\brdrs\\brdrw10";
}

} // namespace

std::string rtfTable(const GridTable &t, int left, const RtfTableStyle &style)
{
    std::string out;
    const int cols = t.columns();
    if (cols < 1)
        return out;
    // Twips from the margin, measured from the table's first edge: edges at 72 and 172 pt with
    // `left` 100 give 100 + 100 * 20 = 2100.
    auto edge = [&](int column) { return left + twips(t.columnEdges[size_t(column)] - t.columnEdges[0]); };
    // A row's definitions and its cells, their room kept from row to row.
    std::string defs, cells;
    for (int r = 0; r < t.rows(); ++r) {
        const std::vector<GridSlot> slots = gridRowSlots(t, r);
        // The text keeps 2 pt from the sides of its cell.
        defs = "\\trowd\\trgaph40\\trleft";
        defs += std::to_string(left);
        if (r < t.headerRows) // repeated at the top of each page
            defs += "\\trhdr";
        cells.clear();
        for (int c = 0; c < cols;) {
            const GridSlot &s = slots[size_t(c)];
            // At least 1, so that the loop moves on, and no more than the columns left, so that c
            // + span is still an edge.
            const int span = s.cell ? std::clamp(s.cell->columnSpan, 1, cols - c) : 1;
            if (s.cell) {
                const GridCell &g = *s.cell;
                if (g.rowSpan > 1)
                    defs += s.continued ? "\\clvmrg" : "\\clvmgf";
                // A cell at row 2 with a span of 3 ends in row 4: its top border is drawn in the
                // first row, its bottom border only in the last, its sides in each.
                const bool lastRow = r == g.row + g.rowSpan - 1;
                addBorder(defs, "t", g.top && !s.continued);
                addBorder(defs, "l", g.left);
                addBorder(defs, "b", g.bottom && lastRow);
                addBorder(defs, "r", g.right);
                if (g.fill != NoFill) {
                    defs += "\\clcbpat";
                    defs += std::to_string(style.colorIndex(g.fill));
                }
            }
            defs += "\\cellx";
            defs += std::to_string(std::max(edge(c + span), edge(c) + 20));
            cells += "\\pard\\plain\\intbl ";
            // A continued cell has its \cell but no text, which the span's first row already
            // holds.
            if (s.cell && !s.continued && !s.cell->text.empty()) {
                TextStyle ts = s.cell->style;
                ts.bold = ts.bold || s.cell->bold;
                cells += '{';
                cells += style.textControls(ts);
                cells += ' ';
                cells += style.escape(s.cell->text);
                cells += '}';
            }
            cells += "\\cell\n";
            c += span;
        }
        out += defs;
        out += '\n';
        out += cells;
        out += "\\row\n";
    }
    return out;
}

} // namespace conv::doc
