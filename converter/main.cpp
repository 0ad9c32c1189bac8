// Convert.dll: converts one PDF file as its 23 command-line positions say.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <malloc.h>
#include <string>
#include <vector>

#include "Arguments.h"
#include "ConvError.h"
#include "InputDocument.h"
#include "MupdfContext.h"
#include "OutputTransaction.h"
#include "PageBudget.h"
#include "RasterModes.h"
#include "Session.h"

#ifdef PDFBATCH_HAVE_DOCUMENTS
#include "documents/DocumentModes.h"
#endif

using namespace conv;

namespace {

std::chrono::milliseconds pageTimeBudget()
{
    if (const char *s = std::getenv("PDFBATCH_PAGE_SECONDS")) {
        const double v = std::atof(s);
        if (v > 0)
            return std::chrono::milliseconds(static_cast<long long>(v * 1000));
    }
    return std::chrono::seconds(20);
}

// Holds the document for the run; the context outlives it.
struct DocumentHolder {
    fz_context *ctx;
    fz_document *doc;
    ~DocumentHolder() { fz_drop_document(ctx, doc); }
};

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
    MupdfContext engine(defaultMemoryLimit());
    fz_context *ctx = engine.get();
    DocumentHolder holder{ctx, openInputPdf(ctx, job.input)};

    int pageCount = 0;
    fz_var(pageCount);
    fz_try(ctx)
        pageCount = fz_count_pages(ctx, holder.doc);
    fz_catch(ctx)
        pageCount = -1;
    if (pageCount < 0)
        throw ConvError(ExitBadInput, "cannot open \"" + job.input + "\": its pages cannot be read");
    if (pageCount == 0)
        throw ConvError(ExitBadInput, "cannot open \"" + job.input + "\": the document has no pages");

    OutputTransaction out;
    out.protect(job.input);
    PageBudget budget(pageTimeBudget(), &engine.cap());
    Session session{ctx, holder.doc, selectPages(job.firstPage, job.lastPage, pageCount), out,
                    budget};
    dispatch(job, session);
    out.commit();
    return ExitDone;
}

} // namespace

int main(int argc, char **argv)
{
    // Page rasters of a few MB are allocated and freed for every page. Keeping them on the
    // heap instead of fresh mappings saves the page faults of zero-filled memory each time
    // (a third of the CPU time on image-heavy documents); the process is short-lived.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    try {
        return run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const ConvError &e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return e.exitCode;
    } catch (const std::bad_alloc &) {
        std::fprintf(stderr, "error: out of memory\n");
        return ExitFailed;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return ExitFailed;
    }
}
