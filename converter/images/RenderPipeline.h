#pragma once
#include <functional>
#include <string>

#include "Raster.h"
#include "Session.h"

namespace conv {

// Pixel size and stored resolution of one page.
struct PagePlan {
    int width = 0;
    int height = 0;
    int dpiX = 72;
    int dpiY = 72;
};

// Pixel size for the resolution, or for the resize target ("Width", "Height") keeping the
// aspect ratio; a resized image stores the resolution that prints it at the page's size.
PagePlan planPage(fz_rect bounds, int dpi, const std::string &resizingMode, int resizeTo);

struct PageJob {
    size_t index = 0;      // position in session.pages
    int pageNumber = 0;    // 1-based, for messages and names
    std::string stagedPath; // set by the prepare stage when it stages a file
};

struct RenderSettings {
    bool gray = false;
    int maxSide = 1 << 20;            // the output format's limit
    std::string resolutionText;       // "at 120 dpi", for the too-large message
    std::function<PagePlan(fz_rect bounds)> plan;
    // Main thread, once the page's display list exists (stage its file here).
    std::function<void(PageJob &)> prepare;
    // Worker thread: converts and, for one-file-per-page output, writes the page.
    // A std::runtime_error skips the page with a warning; a ConvError ends the run.
    std::function<void(const PageJob &, Raster &)> work;
    // Main thread, in page order, after work. A std::runtime_error skips the page; a
    // ConvError ends the run.
    std::function<void(const PageJob &, Raster &)> deliver;
    // Main thread: a page that was prepared did not make it (discard its file).
    std::function<void(const PageJob &)> failed;
};

// Renders session.pages: display lists are built once on the main context, rendered by
// worker threads on cloned contexts, and delivered in page order, so output does not depend
// on the thread count. At most a few pages are in flight. A page that cannot be rendered is
// reported as "warning: page N: ..." and skipped. Returns the number of delivered pages.
int renderPages(Session &session, const RenderSettings &settings);

// Worker threads: PDFBATCH_THREADS when set (1-64), else every core.
int renderThreadCount();

} // namespace conv
