#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// An Excel 97-2003 (BIFF8) workbook: worksheets of text and number cells, written as the bytes
// of the "Workbook" stream. Text goes into the shared string table, numbers keep their shown
// decimals and thousands marks as a number format, bold cells get a bold font.
namespace conv::doc {

struct SheetCell {
    int row = 0;
    int column = 0;
    bool isNumber = false;
    double number = 0;
    int decimals = 0;
    bool grouped = false;
    bool percent = false;
    std::string text; // UTF-8, when not a number
    bool bold = false;
};

// Cells shown as one (a cell spanning rows or columns); the top-left cell holds the content.
struct MergedRange {
    int firstRow = 0, lastRow = 0, firstColumn = 0, lastColumn = 0;
};

struct Worksheet {
    std::string name;
    std::vector<SheetCell> cells;        // any order; one per position
    std::vector<double> columnWidths;    // in characters, from column 0; others default
    std::vector<MergedRange> merged;     // not overlapping, within the sheet's limits
};

constexpr int MaxRows = 65536;
constexpr int MaxColumns = 256;
constexpr size_t MaxRecordData = 8224;

// The shared string table as SST and CONTINUE records (header included), with the EXTSST
// record that indexes it, given the stream offset where the SST record will start.
struct SharedStrings {
    std::string records;
    std::string extSst;
};
SharedStrings sharedStringRecords(const std::vector<std::u16string> &strings, uint32_t totalUses,
                                  uint32_t streamOffset);

// RK encoding of a number, when the number has one.
std::optional<uint32_t> rkValue(double value);

std::string workbookStream(const std::vector<Worksheet> &sheets);

// A valid worksheet name: at most 31 characters, none of []:*?/\ .
std::string sheetName(const std::string &wanted);

} // namespace conv::doc
