#pragma once
#include <string>
#include <vector>

#include "OutputTransaction.h"
#include "PageBudget.h"

extern "C" {
#include <mupdf/fitz.h>
}

namespace conv {

// What a conversion mode gets from main: the opened document, the pages to convert, the
// output transaction to stage every file in, and the per-page budget.
struct Session {
    fz_context *ctx = nullptr;   // the base context (main thread); clone it for workers
    fz_document *doc = nullptr;
    std::vector<int> pages;      // 0-based page numbers of the clamped range, in order
    OutputTransaction &out;
    PageBudget &budget;          // wrap each page's MuPDF work in a PageBudget::Guard

    // "warning: page N: message" on stderr. pageNumber is 1-based, as the user counts
    // (pages[i] + 1).
    void warn(int pageNumber, const std::string &message) const;
};

} // namespace conv
