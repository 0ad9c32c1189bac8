#pragma once
#include "ImageEncoder.h"
#include "PageModel.h"
#include "ScanPages.h"
#include "ScanPool.h"
#include "Session.h"

#include <future>
#include <optional>
#include <string>

namespace conv::doc {

struct ReadOptions {
    bool images = false;
    ImagePolicy imagePolicy;
    // "Exact": the page's drawings and images as one picture (Page::background) when it draws
    // shapes; its images are then not blocks of their own.
    bool background = false;
    // Vector figures as picture blocks in reading position (with `images`).
    bool figures = false;
    // Underline and strike-through from thin rules under or through the text.
    bool textRules = false;
    // "Exact": each glyph's width in the document's family (Glyph::fit).
    bool fitLines = false;
    // Scanned pages: recognised there, or laid out with their own hidden text layer.
    ScanPool *scans = nullptr;
};

// A page as read; a scanned page's raster may still be at work (`scan`).
struct PageRead {
    Page page;
    std::optional<std::future<ScanOutcome>> scan;
    ScanPlacement placement;
};

// The page model of one page (pageIndex 0-based) from MuPDF's structured text, within the
// session's page budget. A page that cannot be read gives nothing, and an image or a drawing that
// cannot be drawn is left out; both with a warning.
std::optional<PageRead> readPage(Session &session, int pageIndex, const ReadOptions &options);

// The page with its scan's result in place (waits for it). A scan that could not be read
// leaves the page as it was read, with a warning.
Page finishPage(Session &session, PageRead &read, const ReadOptions &options);

// The family of a PDF font name: "ABCDEF+Helvetica-BoldOblique" -> "Helvetica",
// "TimesNewRomanPS-ItalicMT" -> "Times New Roman".
std::string fontFamily(const std::string &pdfFontName);

} // namespace conv::doc
