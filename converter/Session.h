#pragma once
#include <chrono>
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

    // Prints "warning: N more warnings not shown" when warnings were left out.
    ~Session();

    // "warning: page N: message" on stderr. pageNumber is 1-based, as the user counts
    // (pages[i] + 1); 0 for the document as a whole ("warning: message"). Only the first few
    // are printed; the rest are counted.
    void warn(int pageNumber, const std::string &message) const;

    // One more page of the range is done (converted or skipped): "progress: N/M" on stdout,
    // at most about ten lines a second, and always the line where N = M.
    void pageDone() const;

    // Text recognition of the page at `position` (1-based) of the range has begun:
    // "recognizing: N/M" on stdout.
    void recognizing(size_t position) const;

    int threads = 1; // worker threads for the pages' own work (rendering, recognition)

    mutable int warnings = 0;
    mutable size_t pagesDone = 0;
    mutable std::chrono::steady_clock::time_point lastProgress{};
};

} // namespace conv
