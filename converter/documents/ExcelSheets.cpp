/*
 * Places the table of each page on worksheets, row by row. addPage() opens a sheet when needed,
 * turns each text into a number where it parses as one, and moves to a further sheet when rows run
 * out. m_nextRow and m_sheetHasContent carry the position from page to page, so pages must arrive
 * in output order.
 */
#include "ExcelSheets.h"

#include "NumberParser.h"
#include "TableBuilder.h"

#include <algorithm>

namespace conv::doc {

namespace {
// Width of Excel's default digit (Arial 10) in points: column widths count these.
constexpr double DigitWidth = 5.25;
} // namespace

ExcelSheets::ExcelSheets(const ExcelLayout &layout) : m_layout(layout)
{
    // Clamped so that an indent leaves at least one column and one row to write in; negative
    // values become 0.
    m_layout.leftIndent = std::clamp(m_layout.leftIndent, 0, MaxColumns - 1);
    m_layout.topIndent = std::clamp(m_layout.topIndent, 0, MaxRows - 1);
    m_layout.spacing = std::clamp(m_layout.spacing, 0, MaxRows - 1);
}

Worksheet &ExcelSheets::startSheet(const std::string &name)
{
    m_sheets.push_back({name, {}, {}});
    // Both are reset with the sheet: the top indent applies to overflow sheets too, and no spacing
    // goes above a sheet's first table.
    m_nextRow = m_layout.topIndent;
    m_sheetHasContent = false;
    return m_sheets.back();
}

void ExcelSheets::widen(Worksheet &sheet, int column, double width)
{
    if (column >= MaxColumns)
        return;
    // Columns skipped on the way get the default 8.43. With no widths yet, column 2 at width 12
    // gives 8.43, 8.43, 12; a width of 5 would leave 8.43, as columns never shrink.
    if (sheet.columnWidths.size() <= size_t(column))
        sheet.columnWidths.resize(size_t(column) + 1, 8.43);
    sheet.columnWidths[size_t(column)] = std::max(sheet.columnWidths[size_t(column)], std::min(width, 255.0));
}

void ExcelSheets::addPage(const Page &page)
{
    const std::string pageName = "Page " + std::to_string(page.number);
    if (!m_layout.singleSheet || m_sheets.empty())
        startSheet(m_layout.singleSheet ? "Sheet1" : pageName);

    Table table = tableFromPage(page);
    std::vector<std::string> texts;
    for (const auto &row : table.rows)
        for (const TableCell &c : row)
            texts.push_back(c.text);
    // Decided once from all texts of the page, so that an ambiguous "1,234" is read the same way
    // in each cell.
    const DecimalMark mark = detectDecimalMark(texts);

    const bool hasGrid = std::any_of(table.rows.begin(), table.rows.end(),
                                     [](const auto &row) { return row.size() >= 2; });
    if (m_sheetHasContent && !table.rows.empty())
        m_nextRow += m_layout.spacing;
    for (const auto &row : table.rows) {
        // Checked for each row, so it also catches spacing that ran past the end. The counter runs
        // on across pages: "Page 3 (1)" may be followed by "Page 7 (2)".
        if (m_nextRow >= MaxRows) {
            // A worksheet holds 65536 rows; the rest goes on to another one.
            std::string base = m_layout.singleSheet ? "Sheet1" : pageName;
            startSheet(base + " (" + std::to_string(++m_overflow) + ")");
        }
        Worksheet &sheet = m_sheets.back();
        for (size_t i = 0; i < row.size(); ++i) {
            const TableCell &c = row[i];
            SheetCell cell;
            cell.row = m_nextRow;
            // Cells in table columns 0 and 3 stay there with keepColumns; without it they close up
            // to 0 and 1.
            int column = m_layout.keepColumns ? c.column : int(i);
            cell.column = std::min(m_layout.leftIndent + column, MaxColumns - 1);
            cell.bold = c.bold;
            cell.text = c.text;
            if (auto n = parseNumber(c.text, mark)) {
                cell.isNumber = true;
                cell.number = n->value;
                cell.decimals = n->decimals;
                cell.grouped = n->grouped;
                cell.percent = n->percent;
            }
            // Cells pushed against the last column share it.
            if (!sheet.cells.empty() && sheet.cells.back().row == cell.row
                && sheet.cells.back().column == cell.column) {
                SheetCell &prev = sheet.cells.back();
                // Joined before prev is overwritten. "12" and "34" become the text "12 34", no
                // longer a number, and the later cell's bold setting wins.
                std::string joined = prev.text + ' ' + c.text;
                prev = cell;
                prev.isNumber = false;
                prev.text = joined;
            } else {
                sheet.cells.push_back(cell);
            }
            // Text alone on its row (a heading, a line of a paragraph) runs on over the empty
            // cells beside it; only cells sharing a row set the widths.
            if (row.size() >= 2 || !hasGrid) {
                // Counts characters, not UTF-8 bytes, plus 2 for margin. A table column 105 points
                // wide asks for 105 / 5.25 + 1 = 21, and the larger value wins.
                double chars = double(decodeUtf8(c.text).size()) + 2;
                if (m_layout.keepColumns && size_t(c.column) < table.columns.size())
                    chars = std::max(chars, table.columns[size_t(c.column)].width() / DigitWidth + 1);
                // Without a grid, a long line of plain text would stretch its column, so the limit
                // is 60 there.
                widen(sheet, cell.column, std::min(chars, hasGrid ? 255.0 : 60.0));
            }
        }
        ++m_nextRow;
        m_sheetHasContent = true;
    }
}

} // namespace conv::doc
