#pragma once
#include <xlsxwriter.h>

// libxlsxwriter, and the OpenSSL and minizip it brings, live in a module beside Convert.dll
// (XlsxWriter.so), opened with the first .xlsx workbook: the functions the workbook uses,
// reached through the module.
namespace conv::doc {

struct XlsxLibrary {
    int version; // kXlsxLibraryVersion: a module from another build is not used
    decltype(&workbook_new_opt) newWorkbook;
    decltype(&lxw_workbook_free) freeWorkbook;
    decltype(&workbook_close) closeWorkbook;
    decltype(&workbook_add_format) addFormat;
    decltype(&format_set_num_format) setNumberFormat;
    decltype(&format_set_bold) setBold;
    decltype(&workbook_add_worksheet) addWorksheet;
    decltype(&worksheet_set_column) setColumn;
    decltype(&worksheet_merge_range) mergeRange;
    decltype(&worksheet_write_number) writeNumber;
    decltype(&worksheet_write_string) writeString;
    decltype(&lxw_strerror) errorText;
};
constexpr int kXlsxLibraryVersion = 1;

// The module's functions, loaded once for the process. Throws std::runtime_error when the module
// cannot be loaded.
const XlsxLibrary &xlsxLibrary();

} // namespace conv::doc
