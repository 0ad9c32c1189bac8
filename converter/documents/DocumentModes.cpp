#include "DocumentModes.h"

#include "write/Biff8Workbook.h"
#include "write/CompoundFile.h"
#include "ConvError.h"
#include "write/ExcelSheets.h"
#include "write/HtmlWriter.h"
#include "read/PageReader.h"
#include "write/RtfWriter.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <malloc.h>
#include <map>
#include <memory>

namespace conv {

using namespace conv::doc;

namespace {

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

// A font size in tenths of a point. A hostile file's size may be anything a float holds, which
// an int does not.
int tenthsOfPoint(float size)
{
    return int(std::lround(std::clamp(size, 0.0f, 100000.0f) * 10));
}

// The body text size of the document so far: the size carrying most characters, so that a page
// of large headings alone is not taken for body text.
class BodySize {
public:
    float update(const Page &page)
    {
        for (const Block &b : page.blocks)
            if (b.kind == Block::Text)
                for (const Line &line : b.text.lines)
                    for (const Span &span : line.spans)
                        m_counts[tenthsOfPoint(span.style.size)] += span.glyphs.size();
        size_t best = 0;
        float size = 0;
        for (auto [s, n] : m_counts)
            if (n > best) {
                best = n;
                size = s / 10.0f;
            }
        return size;
    }

private:
    std::map<int, size_t> m_counts;
};

// Reads every page of the range, hands each readable one to `use`, and counts them.
template <class Use>
void forEachPage(Session &session, const ReadOptions &options, Use use)
{
    // Every page builds and frees a structured-text page of a few megabytes; without this the
    // C library hands that memory back to the system and faults it in again each time, which
    // costs a third of the run.
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    mallopt(M_TOP_PAD, 16 << 20);
    int converted = 0;
    for (int index : session.pages) {
        std::optional<Page> page = readPage(session, index, options);
        if (page) {
            use(*page);
            ++converted;
        }
        session.pageDone();
    }
    if (converted == 0)
        throw ConvError(ExitFailed, "no page converted");
}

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
    options.fitLines = layout == WordLayout::Exact;
    options.figures = layout != WordLayout::Exact;
    options.textRules = layout != WordLayout::Exact; // "Exact" draws the rules behind the text
    RtfWriter writer(layout);
    BodySize body;
    try {
        forEachPage(session, options, [&](const Page &page) { writer.addPage(page, body.update(page)); });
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
    ExcelSheets sheets(layout);
    forEachPage(session, ReadOptions{}, [&](const Page &page) { sheets.addPage(page); });
    const std::string bytes = compoundFileWithWorkbook(workbookStream(sheets.sheets()));
    const std::string staged = session.out.stageFile(job.output);
    File f = openStaged(staged);
    if (std::fwrite(bytes.data(), 1, bytes.size(), f.get()) != bytes.size())
        throw ConvError(ExitFailed, "cannot write " + job.output + ": " + std::strerror(errno));
    closeStaged(f, job.output);
}

void ConvertHtml(const Job &job, Session &session)
{
    namespace fs = std::filesystem;
    const HtmlImages images = !job.htmlPreserveImages ? HtmlImages::Leave
                              : job.htmlIncludeImages ? HtmlImages::Embed
                                                      : HtmlImages::Link;
    ReadOptions options;
    options.images = images != HtmlImages::Leave;
    options.imagePolicy.jpegQuality = std::clamp(job.htmlQuality, 1, 100);
    options.imagePolicy.keepJpeg = options.imagePolicy.jpegQuality >= 100;
    options.imagePolicy.keepAlpha = true;
    options.figures = true;
    options.textRules = true;

    const fs::path output(job.output);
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

    const std::string staged = session.out.stageFile(job.output);
    File f = openStaged(staged);
    try {
        HtmlWriter writer(f.get(), job.htmlTitle, images, folderName, saveImage);
        BodySize body;
        forEachPage(session, options, [&](const Page &page) { writer.addPage(page, body.update(page)); });
        writer.finish();
    } catch (const ConvError &) {
        throw;
    } catch (const std::exception &e) {
        throw ConvError(ExitFailed, std::string("cannot write ") + job.output + ": " + e.what());
    }
    closeStaged(f, job.output);
}

} // namespace conv
