/*
 * Turns worksheets held in memory into an .xlsx file through the function table of the loaded
 * module. Each sheet gets its column widths, then its merged ranges, then its cells, and the file
 * is written when the workbook is closed at the end. A failing step throws std::runtime_error, and
 * the workbook's memory is then freed without a close.
 */
#include "XlsxWorkbook.h"

#include "XlsxLibrary.h"
#include "XmlWriter.h"

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>
#include <utility>

namespace conv::doc {

namespace {

// A cell holds at most 32767 characters in either format.
std::string cellText(const std::string &utf8)
{
    std::string text = xmlCharacters(utf8);
    size_t chars = 0;
    // Counts only bytes that start a UTF-8 character, not continuation bytes (10xxxxxx). At the
    // 32768th start byte the text is cut just before it, so exactly 32767 whole characters stay.
    for (size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && ++chars > 32767) {
            text.resize(i);
            break;
        }
    return text;
}

// Runs only when an exception leaves writeXlsx before the close, since the pointer is released
// there.
struct WorkbookCloser {
    void operator()(lxw_workbook *wb) const
    {
        // Without a successful close the file stays as it was: free what the workbook holds.
        xlsxLibrary().freeWorkbook(wb);
    }
};

void check(lxw_error error, const char *what)
{
    if (error != LXW_NO_ERROR)
        throw std::runtime_error(std::string(what) + ": " + xlsxLibrary().errorText(error));
}

} // namespace

void writeXlsx(const std::vector<Worksheet> &sheets, const std::string &path)
{
    const XlsxLibrary &lib = xlsxLibrary();
    lxw_workbook_options options{};
    options.constant_memory = LXW_FALSE; // cells come in any order
    std::unique_ptr<lxw_workbook, WorkbookCloser> workbook(lib.newWorkbook(path.c_str(), &options));
    if (!workbook)
        throw std::runtime_error("cannot start the workbook");
    lxw_workbook *wb = workbook.get();

    // Cells of the same look share one format, which belongs to the workbook and is not freed
    // here.
    std::map<std::pair<std::string, bool>, lxw_format *> formats; // (number format, bold)
    // A cell with neither number format nor bold gets null, the library's default format.
    auto format = [&](const std::string &numberFormat, bool bold) -> lxw_format * {
        if (numberFormat.empty() && !bold)
            return nullptr;
        auto [it, added] = formats.emplace(std::pair{numberFormat, bold}, nullptr);
        if (added) {
            it->second = lib.addFormat(wb);
            if (!it->second)
                throw std::runtime_error("no room for a cell format");
            if (!numberFormat.empty())
                lib.setNumberFormat(it->second, numberFormat.c_str());
            if (bold)
                lib.setBold(it->second);
        }
        return it->second;
    };

    for (const Worksheet &sheet : sheets) {
        lxw_worksheet *ws = lib.addWorksheet(wb, sheetName(sheet.name).c_str());
        if (!ws)
            throw std::runtime_error("cannot add the worksheet \"" + sheet.name + "\"");
        const size_t columns = std::min(sheet.columnWidths.size(), size_t(XlsxMaxColumns));
        // Widths are held to 1 to 255: 0.4 becomes 1 and 300 becomes 255.
        for (size_t c = 0; c < columns; ++c)
            check(lib.setColumn(ws, lxw_col_t(c), lxw_col_t(c),
                                std::clamp(sheet.columnWidths[c], 1.0, 255.0), nullptr),
                  "cannot set a column width");
        // Merged ranges first: merging writes blanks over the range, the content goes on top.
        for (const MergedRange &m : sheet.merged)
            check(lib.mergeRange(ws, lxw_row_t(m.firstRow), lxw_col_t(m.firstColumn),
                                 lxw_row_t(m.lastRow), lxw_col_t(m.lastColumn), "", nullptr),
                  "cannot merge cells");
        for (const SheetCell &c : sheet.cells) {
            const auto row = lxw_row_t(c.row);
            const auto column = lxw_col_t(c.column);
            if (c.isNumber)
                check(lib.writeNumber(ws, row, column, c.number, format(numberFormat(c), c.bold)),
                      "cannot write a number");
            else
                check(
                    lib.writeString(ws, row, column, cellText(c.text).c_str(), format({}, c.bold)),
                    "cannot write a text");
        }
    }
    // The pointer is released before the close, which frees the workbook even when it fails;
    // otherwise the throw in check would free it a second time.
    const lxw_error closed = lib.closeWorkbook(workbook.release()); // frees the workbook too
    check(closed, "cannot write the workbook");
}

} // namespace conv::doc
