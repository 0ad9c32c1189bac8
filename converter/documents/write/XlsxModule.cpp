// XlsxWriter.so: libxlsxwriter's functions for the converter (XlsxLibrary.h).
#include "XlsxLibrary.h"

// Hands libxlsxwriter's functions to the converter as one table under an unmangled name; entries
// are matched by position, so their order must follow XlsxLibrary's members.
extern "C" __attribute__((visibility("default"))) const conv::doc::XlsxLibrary pdfbatchXlsx = {
    conv::doc::kXlsxLibraryVersion,
    workbook_new_opt,
    lxw_workbook_free,
    workbook_close,
    workbook_add_format,
    format_set_num_format,
    format_set_bold,
    workbook_add_worksheet,
    worksheet_set_column,
    worksheet_merge_range,
    worksheet_write_number,
    worksheet_write_string,
    lxw_strerror,
};
