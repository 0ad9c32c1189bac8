// Convert.dll: converts one PDF file as its 23 command-line positions say.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <algorithm>
#include <malloc.h>
#include <string>
#include <vector>

#include "Arguments.h"
#include "ConvError.h"
#include "DataLimit.h"
#include "Diagnostics.h"
#include "InputDocument.h"
#include "MupdfContext.h"
#include "OutputTransaction.h"
#include "PageBudget.h"
#include "images/RasterModes.h"
#include "images/RenderPipeline.h"
#include "Session.h"

#ifdef PDFBATCH_HAVE_DOCUMENTS
#include "documents/DocumentModes.h"
#endif

using namespace conv;

namespace {

double secondsFromEnvironment(const char *name, double fallback)
{
    if (const char *s = std::getenv(name)) {
        const double v = std::atof(s);
        if (v > 0)
            return v;
    }
    return fallback;
}

std::chrono::milliseconds milliseconds(double seconds)
{
    return std::chrono::milliseconds(static_cast<long long>(std::min(seconds, 1e9) * 1000));
}

// The whole document: a page budget and its grace for every page and one more, at most
// 10 minutes.
std::chrono::milliseconds documentTimeLimit(const PageBudget &budget, size_t pages)
{
    const double perPage = double((budget.perPage() + budget.grace()).count()) / 1000.0;
    const double fallback = std::min(600.0, perPage * double(pages + 1));
    return milliseconds(secondsFromEnvironment("PDFBATCH_DOCUMENT_SECONDS", fallback));
}

void dispatch(const Job &job, Session &session)
{
    if (job.mode == "IMAGE")
        return ConvertImage(job, session);
    if (job.mode == "MultipageTIFF")
        return ConvertMultipageTiff(job, session);
#ifdef PDFBATCH_HAVE_DOCUMENTS
    if (job.mode == "WORD")
        return ConvertWord(job, session);
    if (job.mode == "EXCEL")
        return ConvertExcel(job, session);
    if (job.mode == "HTML")
        return ConvertHtml(job, session);
#endif
    throw ConvError(ExitFailed, "mode not available in this build");
}

int run(const std::vector<std::string> &args)
{
    if (args.size() == 1 && args[0] == "--help") {
        std::fputs(helpText().c_str(), stdout);
        return ExitDone;
    }
    if (args.size() == 1 && args[0] == "--version") {
        std::fputs(versionText().c_str(), stdout);
        return ExitDone;
    }
    const Job job = parseArguments(args);

    OutputTransaction::installSignalHandlers();
    // Only the image modes render on worker threads; the document modes use MuPDF on this one.
    const bool workers = job.mode == "IMAGE" || job.mode == "MultipageTIFF";
    MupdfContext engine(limitProcessMemory(defaultMemoryLimit(), renderThreadCount()),
                        workers ? MupdfContext::Threads::Workers : MupdfContext::Threads::MainOnly);
    fz_context *ctx = engine.get();
    const auto perPage = milliseconds(secondsFromEnvironment("PDFBATCH_PAGE_SECONDS", 20));
    PageBudget budget(perPage, &engine.cap());
    OutputTransaction out;
    out.protect(job.input);
    out.setIntent(job.outputIntent);
    out.noteTargets({job.output});
    const DocumentPtr doc = openInputPdf(ctx, job.input);
    const int pageCount = countPages(ctx, doc.get(), job.input);
    Session session{ctx, doc.get(), selectPages(job.firstPage, job.lastPage, pageCount), out, budget};
    session.threads = renderThreadCount();
    budget.setDocumentLimit(documentTimeLimit(budget, session.pages.size()));
    dispatch(job, session);
    out.commit();
    return ExitDone;
}

} // namespace

int main(int argc, char **argv)
{
    // Text recognition runs one page per thread; the OpenMP threads Tesseract would start inside
    // each page only fight those for the cores. OpenMP reads its limit when it loads, which is
    // with the recognition module, long after this.
    setenv("OMP_THREAD_LIMIT", "1", 0);
    // Page rasters of a few MB are allocated and freed for every page. Keeping them on the
    // heap instead of fresh mappings saves the page faults of zero-filled memory each time
    // (a third of the CPU time on image-heavy documents); the process is short-lived.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    try {
        return run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const ConvError &e) {
        printError(e.what());
        return e.exitCode;
    } catch (const std::bad_alloc &) {
        printError("out of memory");
        return ExitFailed;
    } catch (const std::exception &e) {
        printError(e.what());
        return ExitFailed;
    }
}
