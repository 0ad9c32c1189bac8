#pragma once
#include "layout/Worksheet.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// An Excel 97-2003 (BIFF8) workbook: worksheets of text and number cells, written as the bytes
// of the "Workbook" stream. Text goes into the shared string table, numbers keep their shown
// decimals and thousands marks as a number format, bold cells get a bold font.
namespace conv::doc {

constexpr size_t MaxRecordData = 8224;

// The shared string table as SST and CONTINUE records (header included), with the EXTSST
// record that indexes it, given the stream offset where the SST record will start.
struct SharedStrings {
    std::string records;
    std::string extSst;
};
SharedStrings sharedStringRecords(const std::vector<std::u16string> &strings, uint32_t totalUses,
                                  uint32_t streamOffset);

// The number format that shows a number cell as the PDF did ("#,##0.00", "0%").
std::string numberFormat(const SheetCell &cell);

// RK encoding of a number, when the number has one.
std::optional<uint32_t> rkValue(double value);

std::string workbookStream(const std::vector<Worksheet> &sheets);

// A valid worksheet name: at most 31 characters, none of []:*?/\ .
std::string sheetName(const std::string &wanted);

} // namespace conv::doc
