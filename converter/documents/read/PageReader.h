#pragma once
#include "ImageEncoder.h"
#include "LineFitter.h"
#include "MupdfHandle.h"
#include "PageDrawing.h"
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
    // The painted paths (PageRead::drawing), for vector figures and for underline and
    // strike-through drawn as rules.
    bool drawings = false;
    // "Exact": measures each glyph's width in the document's family (Glyph::fit); one for the
    // document, which keeps what it has measured.
    LineFitter *fitter = nullptr;
    // Scanned pages: recognised there, or laid out with their own hidden text layer.
    ScanPool *scans = nullptr;
};

// A page as read, and what the layout may still draw from it.
struct PageRead {
    Page page;
    PageDrawing drawing;             // what it paints, in the page as read
    bool drawable = false;           // `drawing` was noted
    PagePtr source;                  // the loaded page
    DisplayListPtr figures;          // the page recorded: in "Exact" as it is read, else with its first figure
    fz_rect bounds = fz_empty_rect;  // in MuPDF's page space
    fz_matrix toPage = fz_identity;  // from MuPDF's page space to the page as read (PageTurn)
    std::optional<std::future<ScanOutcome>> scan; // a scanned page's raster still at work
    ScanPlacement placement;
};

// The page model of one page (pageIndex 0-based) from MuPDF's structured text, within the page's
// budget (`guard`). A page that cannot be read gives nothing, and an image or a drawing that
// cannot be drawn is left out; both with a warning. A scanned page is handed to `options.scans`
// and comes back with finishScan().
std::optional<PageRead> readPage(Session &session, int pageIndex, const ReadOptions &options, PageBudget::Guard &guard);

// The page with its scan's result in place (waits for it). A scan that could not be read
// leaves the page as it was read, with a warning.
void finishScan(Session &session, PageRead &read, const ReadOptions &options);

// The part `area` (page coordinates) of a page read drawable, drawn without its text and images
// at 150 dpi as a picture block where it stands. Throws std::runtime_error.
Block drawnFigure(Session &session, PageRead &read, const Rect &area, const ImagePolicy &policy,
                  PageBudget::Guard &guard);

// The family of a PDF font name: "ABCDEF+Helvetica-BoldOblique" -> "Helvetica",
// "TimesNewRomanPS-ItalicMT" -> "Times New Roman".
std::string fontFamily(const std::string &pdfFontName);

} // namespace conv::doc
