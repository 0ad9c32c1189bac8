#pragma once
#include "NumberParser.h"
#include "Worksheet.h"
#include "read/PageModel.h"
#include "tables/GridTable.h"
#include "tables/TableBuilder.h"

#include <optional>
#include <string>
#include <vector>

// Pages laid out as worksheets: each page's text as a table, numbers as numbers.
namespace conv::doc {

struct ExcelLayout {
    bool keepColumns = true;  // columns where the PDF has them; else each row's cells from the left
    int leftIndent = 0;       // empty columns before the content
    int topIndent = 0;        // empty rows before the content
    bool singleSheet = false; // all pages on one worksheet
    int spacing = 1;          // empty rows between pages on a single worksheet
    int maxRows = MaxRows;    // the workbook format's limits: a full sheet goes on in another,
    int maxColumns = MaxColumns; // cells past the last column share it
};

// The text of a page outside ruled tables as tables of rows: one, unless cells of a row would
// fall into one column; then each run of rows of several cells, and each row between, is laid
// out with columns of its own.
std::vector<Table> streamLayout(std::vector<TableCell> cells);

class ExcelSheets {
public:
    explicit ExcelSheets(const ExcelLayout &layout);
    void addPage(const Page &page);
    const std::vector<Worksheet> &sheets() const { return m_sheets; }

private:
    Worksheet &startSheet(const std::string &name);
    Worksheet &rowSheet(const std::string &pageName); // the sheet for the next row
    SheetCell cellOf(const std::string &text, bool bold, DecimalMark mark) const;
    void addRows(const Table &table, DecimalMark mark, const std::string &pageName);
    void addGrid(const GridTable &table, DecimalMark mark, const std::string &pageName, int fromRow = 0);
    void widen(Worksheet &sheet, int column, double width);

    ExcelLayout m_layout;
    std::vector<Worksheet> m_sheets;
    int m_nextRow = 0;   // next free row of the current sheet
    bool m_sheetHasContent = false;
    int m_overflow = 1;
    std::optional<GridTable> m_lastGrid; // one worksheet: the table that ended the last page
};

} // namespace conv::doc
