#pragma once
#include <string>
#include <vector>

// A worksheet as laid out from the pages: text and number cells, column widths and the ranges
// shown as one cell, within the limits of an Excel 97-2003 sheet.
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

} // namespace conv::doc
