#pragma once
#include <string>
#include <vector>

extern "C" {
#include <mupdf/fitz.h>
}

namespace conv {

// Opens the input as a PDF. Throws ConvError with exit code 2 and the reason when the file is
// missing, empty, not a PDF or unreadable, and with exit code 4 when it needs a password that
// standard input does not give. The caller drops the document.
fz_document *openInputPdf(fz_context *ctx, const std::string &path);

// The 0-based pages of the 1-based range first..last (-1 = open end), clamped to the
// document. Throws ConvError with exit code 1 when the range selects no page.
std::vector<int> selectPages(int firstPage, int lastPage, int pageCount);

} // namespace conv
