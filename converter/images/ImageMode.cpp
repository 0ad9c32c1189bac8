/*
 * Turns the selected pages into image files, one file per page. ConvertImage works out the names,
 * registers them with the session's output, then fills a RenderSettings with hooks and hands it to
 * renderPages. The hooks size a page, stage its file, encode its raster on a worker thread and
 * discard the staged file when the page fails.
 */
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "ConvError.h"
#include "ImageWriters.h"
#include "RasterModes.h"
#include "RenderPipeline.h"

namespace conv {

// Needs a page whose sides are not zero, which the pipeline checks before it calls the plan hook.
// With "Width" and 1000, a 612 x 792 page becomes 1000 x 1294, and the stored resolution is worked
// back from the width: 1000 * 72 / 612 gives 118 dpi.
PagePlan planPage(fz_rect bounds, int dpi, const std::string &resizingMode, int resizeTo)
{
    const double pw = bounds.x1 - bounds.x0, ph = bounds.y1 - bounds.y0;
    PagePlan p;
    if (resizingMode == "Width") {
        p.width = resizeTo;
        p.height = std::max(1, int(std::lround(ph * resizeTo / pw)));
    } else if (resizingMode == "Height") {
        p.height = resizeTo;
        p.width = std::max(1, int(std::lround(pw * resizeTo / ph)));
    } else {
        p.width = std::max(1, int(std::lround(pw * dpi / 72.0)));
        p.height = std::max(1, int(std::lround(ph * dpi / 72.0)));
        p.dpiX = p.dpiY = dpi;
        return p;
    }
    p.dpiX = p.dpiY = std::max(1, int(std::lround(p.width * 72.0 / pw)));
    return p;
}

// An extension on output is replaced: "out/a.pdf" gives "out/a-3.png" for page 3, or "out/a.png"
// when one page is converted.
std::string imageFileName(const std::string &output, int pageNumber, bool onePage, ImageFormat f)
{
    std::filesystem::path base(output);
    base.replace_extension();
    std::string name = base.string();
    if (!onePage)
        name += "-" + std::to_string(pageNumber);
    return name + "." + extensionOf(f);
}

void ConvertImage(const Job &job, Session &session)
{
    const ImageFormat format = formatFromWord(job.imageFormat);
    const Depth depth = depthFromWord(job.imageColorDepth);
    const bool onePage = session.pages.size() == 1;
    std::vector<std::string> targets;
    for (int page : session.pages)
        targets.push_back(imageFileName(job.output, page + 1, onePage, format));
    session.out.noteTargets(targets);

    RenderSettings s;
    s.gray = rendersGray(depth);
    s.maxSide = maxSideOf(format);
    s.resolutionText = job.imageResizingMode == "(None)"
                           ? "at " + std::to_string(job.imageDpi) + " dpi"
                           : "at " + std::to_string(job.imageResizeTo) + " pixels";
    s.plan = [&](fz_rect b) { return planPage(b, job.imageDpi, job.imageResizingMode, job.imageResizeTo); };
    auto finalName = [&](const PageJob &page) {
        return imageFileName(job.output, page.pageNumber, onePage, format);
    };
    s.prepare = [&](PageJob &page) { page.stagedPath = session.out.stageFile(finalName(page)); };
    // Can run on several workers at once, so it must keep to its own page's raster and file.
    s.work = [&](const PageJob &page, Raster &r) {
        if (depth == Depth::Mono)
            thresholdToBilevel(r);
        try {
            writeImage(page.stagedPath, format, depth, r);
        } catch (const ConvError &e) {
            // Still a ConvError, so the pipeline ends the run; the text names the final file, not
            // the staged one. Other exceptions pass through and cost one page.
            throw ConvError(ExitFailed, "cannot write \"" + finalName(page) + "\": " + e.what());
        }
    };
    s.failed = [&](const PageJob &page) { session.out.discard(page.stagedPath); };
    if (renderPages(session, s) == 0)
        throw ConvError(ExitFailed, "no page could be converted");
}

} // namespace conv
