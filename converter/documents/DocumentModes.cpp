#include "DocumentModes.h"

#include "ConvError.h"
#include "layout/ExcelSheets.h"
#include "layout/PageLayout.h"
#include "layout/RunningLines.h"
#include "read/PageReader.h"
#include "write/Biff8Workbook.h"
#include "write/CompoundFile.h"
#include "write/HtmlWriter.h"
#include "write/RtfWriter.h"
#include "write/DocxWriter.h"
#include "write/XlsxWorkbook.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <malloc.h>
#include <optional>
#include <memory>

namespace conv {

using namespace conv::doc;

namespace {

// Closes the file when an exception unwinds and ignores errors there; the successful path goes
// through closeStaged(), which checks them.
struct FileCloser {
    void operator()(std::FILE *f) const
    {
        if (f)
            std::fclose(f);
    }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File openStaged(const std::string &path)
{
    File f(std::fopen(path.c_str(), "wb"));
    if (!f)
        throw ConvError(ExitFailed, "cannot write " + path + ": " + std::strerror(errno));
    return f;
}

// Needs an open file. Ownership is released first so that the file is closed once, whichever
// branch throws. The flush brings out write errors still hidden in the buffer, such as a full
// disk, and messages name the final path because the user never chose the staged one.
void closeStaged(File &f, const std::string &finalPath)
{
    std::FILE *raw = f.release();
    if (std::fflush(raw) != 0 || std::ferror(raw)) {
        std::fclose(raw);
        throw ConvError(ExitFailed, "cannot write " + finalPath + ": " + std::strerror(errno));
    }
    if (std::fclose(raw) != 0)
        throw ConvError(ExitFailed, "cannot write " + finalPath + ": " + std::strerror(errno));
}

// Reads every page of the range and lays it out (read -> layout), hands each readable one to
// `use` (the rest of its layout and the writer) in page order, and counts them. Scanned pages are
// recognised on the pool's threads meanwhile, a few pages ahead.
template <class Use>
void forEachPage(const Job &job, Session &session, ReadOptions options, const LayoutOptions &layout, Use use)
{
    ScanPool scans(session.budget, job.recognizeText, job.recognitionLanguages, session.threads);
    options.scans = &scans;
    // Every page builds and frees a structured-text page of a few megabytes; without this the
    // C library hands that memory back to the system and faults it in again each time, which
    // costs a third of the run.
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    mallopt(M_TOP_PAD, 16 << 20);
    int converted = 0;
    std::deque<std::optional<PageRead>> inFlight;
    auto ready = [](const std::optional<PageRead> &read) {
        return !read || !read->scan || read->scan->wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    };
    auto finishFirst = [&] {
        std::optional<PageRead> read = std::move(inFlight.front());
        inFlight.pop_front();
        if (read) {
            finishScan(session, *read, options);
            {
                // The budget bounds MuPDF's work on the page: drawing its figures here.
                PageBudget::Guard guard(session.budget, read->page.number);
                layOut(session, *read, layout, guard);
            }
            use(std::move(read->page));
            ++converted;
        }
        session.pageDone();
    };
    // Pages read ahead of the first one still at work, at most: what a slow scan holds back.
    const size_t mostAhead = size_t(4 * scans.threads());
    for (size_t i = 0; i < session.pages.size(); ++i) {
        {
            PageBudget::Guard guard(session.budget, session.pages[i] + 1);
            inFlight.push_back(readPage(session, session.pages[i], options, guard));
        }
        if (inFlight.back() && inFlight.back()->scan && inFlight.back()->placement.recognised)
            session.recognizing(i + 1);
        // A page is handed on as soon as it is ready, so that progress keeps pace. A scan still
        // at work holds the pages after it, and the next page is read once the pool wants one,
        // so that no worker waits for this thread.
        for (;;) {
            while (!inFlight.empty() && ready(inFlight.front()))
                finishFirst();
            if (inFlight.empty())
                break;
            const bool room = inFlight.size() < mostAhead && i + 1 < session.pages.size();
            if (room && scans.wantsPage())
                break;
            scans.waitFor(*inFlight.front()->scan, room);
        }
    }
    while (!inFlight.empty())
        finishFirst();
    if (converted == 0)
        throw ConvError(ExitFailed, "no page converted");
}

// An empty or unknown mode falls back to Continuous.
WordLayout wordLayout(const std::string &mode)
{
    if (mode == "Flowing")
        return WordLayout::Flowing;
    if (mode == "Exact")
        return WordLayout::Exact;
    return WordLayout::Continuous;
}

} // namespace

void ConvertWord(const Job &job, Session &session)
{
    ReadOptions options;
    options.images = true;
    options.imagePolicy.jpegQuality = 90;
    options.imagePolicy.keepJpeg = true;
    options.imagePolicy.photosAsJpeg = false;
    const WordLayout layout = wordLayout(job.wordRenderMode);
    options.background = layout == WordLayout::Exact;
    LineFitter fitter(session.ctx);
    if (layout == WordLayout::Exact)
        options.fitter = &fitter;
    options.drawings = layout != WordLayout::Exact;
    LayoutOptions pageLayout;
    pageLayout.figures = layout != WordLayout::Exact;
    pageLayout.checkBoxes = layout != WordLayout::Exact;
    pageLayout.textRules = layout != WordLayout::Exact; // "Exact" draws the rules behind the text
    pageLayout.imagePolicy = options.imagePolicy;
    try {
        auto run = [&](WordDocumentWriter &writer) {
            BodySize body;
            RunningPages running;
            // Running headers and footers are known one page later; the writer gets them first.
            auto write = [&](std::optional<LaidOutPage> page) {
                for (PageEdge edge : {PageEdge::Top, PageEdge::Bottom})
                    if (running.running(edge))
                        writer.setRunning(edge, *running.running(edge));
                if (page)
                    writer.addPage(*page);
            };
            forEachPage(job, session, options, pageLayout, [&](Page page) {
                const float bodySize = body.update(page);
                if (layout == WordLayout::Flowing)
                    write(running.next(std::move(page), bodySize));
                else
                    writer.addPage(laidOut(std::move(page), bodySize, layout == WordLayout::Continuous));
            });
            if (layout == WordLayout::Flowing)
                write(running.last());
        };
        if (job.wordFileFormat == "docx") {
            // The package is written as the pages come, so the file is staged first.
            const std::string staged = session.out.stageFile(job.output);
            File f = openStaged(staged);
            DocxWriter writer(layout, session.ctx, f.get());
            run(writer);
            writer.finish();
            closeStaged(f, job.output);
            return;
        }
        RtfWriter writer(layout);
        run(writer);
        const std::string staged = session.out.stageFile(job.output);
        File f = openStaged(staged);
        writer.finish(f.get());
        closeStaged(f, job.output);
    } catch (const ConvError &) {
        throw;
    } catch (const std::exception &e) {
        throw ConvError(ExitFailed, std::string("cannot write ") + job.output + ": " + e.what());
    }
}

void ConvertExcel(const Job &job, Session &session)
{
    ExcelLayout layout;
    layout.keepColumns = job.excelRenderMode != "WithoutFormatting";
    layout.leftIndent = job.excelLeftIndent;
    layout.topIndent = job.excelTopIndent;
    layout.singleSheet = job.excelSingleSheet;
    layout.spacing = job.excelSpacing;
    const bool xlsx = job.excelFileFormat == "xlsx";
    // For the older format the limits that ExcelLayout starts with stay in force.
    if (xlsx) {
        layout.maxRows = XlsxMaxRows;
        layout.maxColumns = XlsxMaxColumns;
    }
    ExcelSheets sheets(layout);
    forEachPage(job, session, ReadOptions{}, LayoutOptions{}, [&](const Page &page) { sheets.addPage(page); });
    const std::string staged = session.out.stageFile(job.output);
    // Takes the path, not an open file, and does its own writing; failures are reported under the
    // output's name.
    if (xlsx) {
        try {
            writeXlsx(sheets.sheets(), staged);
        } catch (const std::exception &e) {
            throw ConvError(ExitFailed, "cannot write " + job.output + ": " + e.what());
        }
        return;
    }
    // The whole workbook is built in memory, then written in one call.
    const std::string bytes = compoundFileWithWorkbook(workbookStream(sheets.sheets()));
    File f = openStaged(staged);
    if (std::fwrite(bytes.data(), 1, bytes.size(), f.get()) != bytes.size())
        throw ConvError(ExitFailed, "cannot write " + job.output + ": " + std::strerror(errno));
    closeStaged(f, job.output);
}

void ConvertHtml(const Job &job, Session &session)
{
    namespace fs = std::filesystem;
    // htmlPreserveImages decides first: when false, htmlIncludeImages has no effect. With true and
    // false the images become linked files.
    const HtmlImages images = !job.htmlPreserveImages ? HtmlImages::Leave
                              : job.htmlIncludeImages ? HtmlImages::Embed
                                                      : HtmlImages::Link;
    ReadOptions options;
    options.images = images != HtmlImages::Leave;
    options.imagePolicy.jpegQuality = std::clamp(job.htmlQuality, 1, 100);
    // Tests the clamped value: 150 becomes 100 and sets keepJpeg, 99 does not.
    options.imagePolicy.keepJpeg = options.imagePolicy.jpegQuality >= 100;
    options.imagePolicy.keepAlpha = true;
    options.drawings = true;
    LayoutOptions pageLayout;
    pageLayout.figures = options.images;
    pageLayout.checkBoxes = true;
    pageLayout.textRules = true;
    pageLayout.imagePolicy = options.imagePolicy;

    const fs::path output(job.output);
    // For "out/report.html" this is "report_files" and the folder on disk "out/report_files". The
    // writer gets the short name, while saveImage uses the full path.
    const std::string folderName = output.stem().string() + "_files";
    const std::string finalFolder = (output.parent_path() / folderName).string();
    // Images go beside what the folder already holds (created with the first image).
    auto saveImage = [&](const std::string &name, const std::string &bytes) {
        const std::string path = session.out.stageFileInFolder(finalFolder, name);
        File f = openStaged(path);
        if (std::fwrite(bytes.data(), 1, bytes.size(), f.get()) != bytes.size())
            throw ConvError(ExitFailed, "cannot write " + finalFolder + "/" + name + ": " + std::strerror(errno));
        closeStaged(f, finalFolder + "/" + name);
    };

    // Staged before the pages are read, because HtmlWriter is constructed on the open file.
    const std::string staged = session.out.stageFile(job.output);
    File f = openStaged(staged);
    try {
        HtmlWriter writer(f.get(), job.htmlTitle, images, folderName, saveImage);
        BodySize body;
        forEachPage(job, session, options, pageLayout, [&](Page page) {
            const float bodySize = body.update(page);
            writer.addPage(laidOut(std::move(page), bodySize, true));
        });
        writer.finish();
    } catch (const ConvError &) {
        throw;
    } catch (const std::exception &e) {
        throw ConvError(ExitFailed, std::string("cannot write ") + job.output + ": " + e.what());
    }
    // The writer is already destroyed at this point, so nothing can use the file after it is
    // closed.
    closeStaged(f, job.output);
}

} // namespace conv
