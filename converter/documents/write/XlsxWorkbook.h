#pragma once
#include "Biff8Workbook.h"

#include <string>
#include <vector>

// The worksheets as an Excel workbook in today's format (.xlsx, Office Open XML), written by
// libxlsxwriter: the same cells, number formats, bold, merged ranges and column widths as the
// Excel 97-2003 workbook, without its row and column limits.
namespace conv::doc {

constexpr int XlsxMaxRows = 1048576;
constexpr int XlsxMaxColumns = 16384;

// Writes the workbook to `path` (replacing what the file holds, never the file itself). Throws
// std::runtime_error when it cannot be written.
void writeXlsx(const std::vector<Worksheet> &sheets, const std::string &path);

} // namespace conv::doc
