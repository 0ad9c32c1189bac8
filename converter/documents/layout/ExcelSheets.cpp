#include "ExcelSheets.h"

#include "tables/GridBuilder.h"
#include "NumberParser.h"
#include "tables/TableBuilder.h"
#include "tables/TableJoin.h"

#include <algorithm>

namespace conv::doc {

namespace {
// Width of Excel's default digit (Arial 10) in points: column widths count these.
constexpr double DigitWidth = 5.25;
} // namespace

ExcelSheets::ExcelSheets(const ExcelLayout &layout) : m_layout(layout)
{
    m_layout.leftIndent = std::clamp(m_layout.leftIndent, 0, m_layout.maxColumns - 1);
    m_layout.topIndent = std::clamp(m_layout.topIndent, 0, m_layout.maxRows - 1);
    m_layout.spacing = std::clamp(m_layout.spacing, 0, m_layout.maxRows - 1);
}

Worksheet &ExcelSheets::startSheet(const std::string &name)
{
    m_sheets.push_back({name, {}, {}, {}});
    m_nextRow = m_layout.topIndent;
    m_sheetHasContent = false;
    return m_sheets.back();
}

void ExcelSheets::widen(Worksheet &sheet, int column, double width)
{
    if (column >= m_layout.maxColumns)
        return;
    if (sheet.columnWidths.size() <= size_t(column))
        sheet.columnWidths.resize(size_t(column) + 1, 8.43);
    sheet.columnWidths[size_t(column)] = std::max(sheet.columnWidths[size_t(column)], std::min(width, 255.0));
}

SheetCell ExcelSheets::cellOf(const std::string &text, bool bold, DecimalMark mark) const
{
    SheetCell cell;
    cell.bold = bold;
    cell.text = text;
    if (auto n = parseNumber(text, mark)) {
        cell.isNumber = true;
        cell.number = n->value;
        cell.decimals = n->decimals;
        cell.grouped = n->grouped;
        cell.percent = n->percent;
    }
    return cell;
}

Worksheet &ExcelSheets::rowSheet(const std::string &pageName)
{
    if (m_nextRow >= m_layout.maxRows) {
        // A full worksheet (65536 rows in the older format) goes on in another one.
        std::string base = m_layout.singleSheet ? "Sheet1" : pageName;
        startSheet(base + " (" + std::to_string(++m_overflow) + ")");
    }
    return m_sheets.back();
}

std::vector<Table> streamLayout(std::vector<TableCell> cells)
{
    std::vector<Table> out;
    Table whole = buildTable(cells);
    if (whole.joined == 0) {
        out.push_back(std::move(whole));
        return out;
    }
    // Some cells of a row fell into one column: tables of other columns share the stretch.
    // Each run of rows of several cells, and each row between them, gets columns of its own.
    std::vector<std::pair<float, float>> spans; // vertical extent of each part
    for (size_t r = 0; r < whole.rows.size(); ++r) {
        Rect box;
        for (const TableCell &c : whole.rows[r])
            box.unite(c.bbox);
        const bool grid = whole.rows[r].size() >= 2;
        const bool continues = r > 0 && grid && whole.rows[r - 1].size() >= 2;
        if (continues)
            spans.back().second = box.y1;
        else
            spans.push_back({box.y0, box.y1});
    }
    std::vector<std::vector<TableCell>> parts(spans.size());
    for (TableCell &c : cells) {
        const float y = (c.bbox.y0 + c.bbox.y1) / 2;
        size_t k = 0;
        while (k + 1 < spans.size() && y > (spans[k].second + spans[k + 1].first) / 2)
            ++k;
        parts[k].push_back(std::move(c));
    }
    for (auto &part : parts)
        if (!part.empty())
            out.push_back(buildTable(std::move(part)));
    return out;
}

void ExcelSheets::addPage(const Page &page)
{
    const std::string pageName = "Page " + std::to_string(page.number);
    if (!m_layout.singleSheet || m_sheets.empty())
        startSheet(m_layout.singleSheet ? "Sheet1" : pageName);

    // Ruled tables keep their own grid; the text around and between them is laid out as rows
    // of cells, each stretch between two ruled tables with its own columns.
    const std::vector<Lattice> lattices = findLattices(page.rules);
    const std::vector<TableCell> cells = pageCells(page, lattices);
    std::vector<GridTable> ruled;
    for (const Lattice &l : lattices) {
        GridTable t = latticeTable(l, cells, page.fills);
        if (!t.cells.empty())
            ruled.push_back(std::move(t));
    }
    std::vector<std::vector<TableCell>> stretches(ruled.size() + 1);
    std::vector<std::string> texts;
    for (const TableCell &c : cells) {
        texts.push_back(c.text);
        if (std::any_of(ruled.begin(), ruled.end(), [&](const GridTable &t) { return inside(t.bbox, c.bbox); }))
            continue;
        const float y = (c.bbox.y0 + c.bbox.y1) / 2;
        size_t k = 0;
        while (k < ruled.size() && ruled[k].bbox.y1 <= y)
            ++k;
        stretches[k].push_back(c);
    }
    const DecimalMark mark = detectDecimalMark(texts);

    bool started = false;
    auto beginPage = [&] {
        if (!started && m_sheetHasContent)
            m_nextRow += m_layout.spacing;
        started = true;
    };
    // On one worksheet, a table cut by the page break goes on without its repeated header.
    int header = 0;
    if (m_lastGrid && stretches[0].empty() && !ruled.empty())
        header = repeatedHeaderRows(*m_lastGrid, ruled[0]);
    started = header > 0;
    m_lastGrid.reset();
    for (size_t k = 0; k < stretches.size(); ++k) {
        if (!stretches[k].empty()) {
            beginPage();
            for (Table &t : streamLayout(std::move(stretches[k])))
                addRows(t, mark, pageName);
        }
        if (k < ruled.size()) {
            beginPage();
            addGrid(ruled[k], mark, pageName, k == 0 ? header : 0);
        }
    }
    if (m_layout.singleSheet && !ruled.empty() && stretches.back().empty())
        m_lastGrid = std::move(ruled.back());
}

void ExcelSheets::addRows(const Table &table, DecimalMark mark, const std::string &pageName)
{
    const bool hasGrid = std::any_of(table.rows.begin(), table.rows.end(),
                                     [](const auto &row) { return row.size() >= 2; });
    for (const auto &row : table.rows) {
        Worksheet &sheet = rowSheet(pageName);
        for (size_t i = 0; i < row.size(); ++i) {
            const TableCell &c = row[i];
            SheetCell cell = cellOf(c.text, c.bold, mark);
            cell.row = m_nextRow;
            int column = m_layout.keepColumns ? c.column : int(i);
            cell.column = std::min(m_layout.leftIndent + column, m_layout.maxColumns - 1);
            // Cells pushed against the last column share it.
            if (!sheet.cells.empty() && sheet.cells.back().row == cell.row
                && sheet.cells.back().column == cell.column) {
                SheetCell &prev = sheet.cells.back();
                std::string joined = prev.text + ' ' + c.text;
                prev = cell;
                prev.isNumber = false;
                prev.text = joined;
            } else {
                sheet.cells.push_back(cell);
                // A header over several columns of a table's body spans them.
                if (m_layout.keepColumns && row.size() >= 2 && c.lastColumn > c.column) {
                    const int last = m_layout.leftIndent + c.lastColumn;
                    if (last > cell.column && last < m_layout.maxColumns)
                        sheet.merged.push_back({cell.row, cell.row, cell.column, last});
                }
            }
            // Text alone on its row (a heading, a line of a paragraph) runs on over the empty
            // cells beside it; only cells sharing a row set the widths.
            if (row.size() >= 2 || !hasGrid) {
                double chars = double(decodeUtf8(c.text).size()) + 2;
                if (m_layout.keepColumns && size_t(c.column) < table.columns.size())
                    chars = std::max(chars, table.columns[size_t(c.column)].width() / DigitWidth + 1);
                widen(sheet, cell.column, std::min(chars, hasGrid ? 255.0 : 60.0));
            }
        }
        ++m_nextRow;
        m_sheetHasContent = true;
    }
}

void ExcelSheets::addGrid(const GridTable &table, DecimalMark mark, const std::string &pageName, int fromRow)
{
    size_t next = 0;
    while (next < table.cells.size() && table.cells[next].row < fromRow)
        ++next;
    for (int r = fromRow; r < table.rows(); ++r) {
        Worksheet &sheet = rowSheet(pageName);
        int order = 0;
        for (; next < table.cells.size() && table.cells[next].row == r; ++next) {
            const GridCell &g = table.cells[next];
            if (g.text.empty())
                continue;
            const int column = m_layout.keepColumns ? g.column : order;
            const int first = std::min(m_layout.leftIndent + column, m_layout.maxColumns - 1);
            ++order;
            SheetCell cell = cellOf(g.text, g.bold, mark);
            cell.row = m_nextRow;
            cell.column = first;
            if (!sheet.cells.empty() && sheet.cells.back().row == cell.row && sheet.cells.back().column == cell.column) {
                sheet.cells.back().text += ' ' + g.text;
                sheet.cells.back().isNumber = false;
                continue;
            }
            sheet.cells.push_back(cell);
            if (!m_layout.keepColumns)
                continue;
            // A span pushed past the last column is left unmerged: merged ranges must not overlap.
            const int last = m_layout.leftIndent + column + g.columnSpan - 1;
            const int lastRow = m_nextRow + g.rowSpan - 1;
            if ((last > first || g.rowSpan > 1) && lastRow < m_layout.maxRows && last < m_layout.maxColumns)
                sheet.merged.push_back({m_nextRow, lastRow, first, last});
            if (g.columnSpan == 1)
                widen(sheet, first, std::min(255.0, double(g.bbox.width()) / DigitWidth + 1));
        }
        ++m_nextRow;
        m_sheetHasContent = true;
    }
}

} // namespace conv::doc
