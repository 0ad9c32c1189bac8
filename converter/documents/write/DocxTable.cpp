/*
 * Writes a grid of cells as a Word table with fixed column widths. Column edges become grid widths
 * first; each row is then walked slot by slot, a cell over several columns taking one w:tc and a
 * cell over several rows taking one in every row it covers. The caller's function writes the text,
 * just once per cell.
 */
#include "DocxTable.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace conv::doc {

// A twip is a twentieth of a point, so 5.4 pt gives 108; halves round away from zero.
long long twips(float points) { return std::llround(double(points) * 20); }

// Fills the digits from the right, so 0x00FF80 keeps its leading zeros as "00FF80" and bits above
// the low 24 are dropped.
std::string hexColor(uint32_t rgb)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string s(6, '0');
    for (int i = 5; i >= 0; --i, rgb >>= 4)
        s[size_t(i)] = hex[rgb & 15];
    return s;
}

namespace {

void border(XmlWriter &xml, const char *side, bool drawn)
{
    if (drawn)
        xml.leaf(side, {{"w:val", "single"}, {"w:sz", "4"}, {"w:space", "0"}, {"w:color", "000000"}});
}

} // namespace

void docxTable(XmlWriter &xml, const GridTable &t, float indent,
               const std::function<void(XmlWriter &, const GridCell &)> &cellText)
{
    const int cols = t.columns();
    if (cols < 1 || t.rows() < 1)
        return;
    // Each column at least a point wide, as Word drops narrower grid columns.
    std::vector<long long> widths;
    // Reads one edge more than there are columns. Edges at 72 and 72.5 are 10 twips apart and get
    // 20.
    for (int c = 0; c < cols; ++c)
        widths.push_back(std::max(20LL, twips(t.columnEdges[size_t(c) + 1] - t.columnEdges[size_t(c)])));
    xml.open("w:tbl").open("w:tblPr");
    xml.leaf("w:tblW", {{"w:w", "0"}, {"w:type", "auto"}});
    xml.leaf("w:tblInd", {{"w:w", std::to_string(twips(indent))}, {"w:type", "dxa"}});
    xml.leaf("w:tblLayout", {{"w:type", "fixed"}});
    // The text keeps 2 pt from the sides of its cell.
    xml.open("w:tblCellMar");
    xml.leaf("w:left", {{"w:w", "40"}, {"w:type", "dxa"}});
    xml.leaf("w:right", {{"w:w", "40"}, {"w:type", "dxa"}});
    xml.close().close();
    xml.open("w:tblGrid");
    for (long long w : widths)
        xml.leaf("w:gridCol", {{"w:w", std::to_string(w)}});
    xml.close();
    for (int r = 0; r < t.rows(); ++r) {
        const std::vector<GridSlot> slots = gridRowSlots(t, r);
        xml.open("w:tr");
        if (r < t.headerRows) // repeated at the top of each page
            xml.open("w:trPr").leaf("w:tblHeader").close();
        for (int c = 0; c < cols;) {
            const GridSlot &s = slots[size_t(c)];
            // Kept within the row: at column 2 of 4 a span of 5 becomes 2. A span of 0 would leave
            // c standing still and the loop endless.
            const int span = s.cell ? std::clamp(s.cell->columnSpan, 1, cols - c) : 1;
            long long width = 0;
            for (int k = c; k < c + span; ++k)
                width += widths[size_t(k)];
            xml.open("w:tc").open("w:tcPr");
            xml.leaf("w:tcW", {{"w:w", std::to_string(width)}, {"w:type", "dxa"}});
            if (span > 1)
                xml.leaf("w:gridSpan", {{"w:val", std::to_string(span)}});
            if (s.cell) {
                const GridCell &g = *s.cell;
                // "restart" opens a vertical merge, and a bare vMerge in the rows below continues
                // it.
                if (g.rowSpan > 1) {
                    if (s.continued)
                        xml.leaf("w:vMerge");
                    else
                        xml.leaf("w:vMerge", {{"w:val", "restart"}});
                }
                // A cell at row 2 with a span of 3 ends at row 4. Only its first row draws the top
                // and its last the bottom, while the sides are drawn in each, so no line crosses
                // the merged cell.
                const bool lastRow = r == g.row + g.rowSpan - 1;
                const bool top = g.top && !s.continued, bottom = g.bottom && lastRow;
                if (top || bottom || g.left || g.right) {
                    xml.open("w:tcBorders");
                    border(xml, "w:top", top);
                    border(xml, "w:left", g.left);
                    border(xml, "w:bottom", bottom);
                    border(xml, "w:right", g.right);
                    xml.close();
                }
                if (g.fill != NoFill)
                    xml.leaf("w:shd", {{"w:val", "clear"}, {"w:color", "auto"}, {"w:fill", hexColor(g.fill)}});
            }
            xml.close(); // tcPr
            // Every cell holds a paragraph, the continuation of a spanning cell an empty one.
            xml.open("w:p");
            // The callback writes into the open paragraph and must leave the same elements open,
            // as the two closes below end the paragraph and the cell.
            if (s.cell && !s.continued && !s.cell->text.empty())
                cellText(xml, *s.cell);
            xml.close().close(); // p, tc
            c += span;
        }
        xml.close(); // tr
    }
    xml.close(); // tbl
}

} // namespace conv::doc
