/*
 * Converts the selected pages into a single TIFF with one directory per page. ConvertMultipageTiff
 * stages the output file and hands renderPages its callbacks: work compresses a page on a render
 * thread and parks the result in a map, and deliver takes it out on the main thread and appends
 * it. Both sides share that map, so a mutex guards it.
 */
#include <map>
#include <memory>
#include <mutex>
#include <unistd.h>

#include "ConvError.h"
#include "RasterModes.h"
#include "RenderPipeline.h"
#include "TiffWriter.h"

namespace conv {

namespace {

uint16_t compressionFromWord(const std::string &w)
{
    if (w == "CCITT3")
        return COMPRESSION_CCITTFAX3;
    if (w == "CCITT4")
        return COMPRESSION_CCITTFAX4;
    if (w == "LZW")
        return COMPRESSION_LZW;
    if (w == "RLE")
        return COMPRESSION_PACKBITS;
    // A word that matches none of the above exactly, letter case included, means no compression.
    return COMPRESSION_NONE;
}

struct TiffCloser {
    void operator()(TIFF *t) const { TIFFClose(t); }
};

} // namespace

void ConvertMultipageTiff(const Job &job, Session &session)
{
    const uint16_t compression = compressionFromWord(job.tiffCompressType);
    const bool fax = compression == COMPRESSION_CCITTFAX3 || compression == COMPRESSION_CCITTFAX4;
    // Fax codes take only 1-bit pixels, so either one overrides the colour depth asked for.
    const Depth depth = fax ? Depth::Mono : depthFromWord(job.tiffColorDepth);

    silenceLibtiff();
    const std::string staged = session.out.stageFile(job.output);
    const int fd = openStagedForWriting(staged);
    std::unique_ptr<TIFF, TiffCloser> tif(fd >= 0 ? TIFFFdOpen(fd, staged.c_str(), "w") : nullptr);
    // An opened TIFF owns the descriptor and closes it in TIFFClose; when the open fails, it has
    // to be closed here.
    if (fd >= 0 && !tif)
        close(fd);
    if (!tif)
        throw ConvError(ExitFailed, "cannot write \"" + job.output + "\"");

    RenderSettings s;
    s.gray = rendersGray(depth);
    s.maxSide = 65535;
    s.resolutionText = "at " + std::to_string(job.tiffDpi) + " dpi";
    s.plan = [&](fz_rect b) { return planPage(b, job.tiffDpi, "(None)", 0); };
    // Pages are compressed on the render threads and appended here in page order.
    std::map<size_t, EncodedTiffPage> encoded;
    std::mutex encodedMutex;
    s.work = [&](const PageJob &page, Raster &r) {
        if (depth == Depth::Mono)
            thresholdToBilevel(r);
        EncodedTiffPage e = encodeTiffPage(depth, compression, r);
        std::lock_guard lock(encodedMutex);
        encoded[page.index] = std::move(e);
    };
    int written = 0;
    s.deliver = [&](const PageJob &page, Raster &) {
        EncodedTiffPage e;
        {
            std::lock_guard lock(encodedMutex);
            auto it = encoded.find(page.index);
            e = std::move(it->second);
            encoded.erase(it);
        }
        try {
            appendEncodedPage(tif.get(), e, written);
        } catch (const std::exception &ex) {
            // A half-written directory leaves the file unusable: end the run.
            throw ConvError(ExitFailed, "cannot write \"" + job.output + "\": " + ex.what());
        }
        // Counts appended pages only, so the stored numbers have no gaps: if the second of three
        // pages fails, the others get 0 and 1.
        ++written;
    };
    if (renderPages(session, s) == 0)
        throw ConvError(ExitFailed, "no page could be converted");
    // TIFFClose returns nothing, so a late write failure has to be caught here.
    if (!TIFFFlush(tif.get()))
        throw ConvError(ExitFailed, "cannot write \"" + job.output + "\"");
    tif.reset();
}

} // namespace conv
