#pragma once
#include <string>
#include <vector>

#include "MupdfHandle.h"

namespace conv {

// Opens the input as a PDF. Throws ConvError with exit code 2 and the reason when the file is
// missing, empty, not a PDF or unreadable, and with exit code 4 when it needs a password that
// standard input does not give.
DocumentPtr openInputPdf(fz_context *ctx, const std::string &path);

// The number of pages: what the document declares (/Count), but no more than its page tree
// really holds, so that a bogus count costs nothing. A kid that cannot be read or that closes a
// cycle is one page (it fails when it is converted). Throws ConvError with exit code 2 when
// the pages cannot be counted or there are none.
int countPages(fz_context *ctx, fz_document *doc, const std::string &path);

// The 0-based pages of the 1-based range first..last (-1 = open end), clamped to the
// document. Throws ConvError with exit code 1 when the range selects no page.
std::vector<int> selectPages(int firstPage, int lastPage, int pageCount);

} // namespace conv
