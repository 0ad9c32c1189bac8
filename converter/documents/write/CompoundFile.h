#pragma once
#include <string>

namespace conv::doc {

// A compound file (the container of Excel 97-2003 workbooks) holding one stream, "Workbook".
// Streams under 4096 bytes would belong in the mini stream; the workbook is padded with zeros
// after its last record instead, which every reader accepts.
std::string compoundFileWithWorkbook(std::string workbook);

} // namespace conv::doc
