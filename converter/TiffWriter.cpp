/*
 * Writes a raster as one directory of an open TIFF. The tags go first, then the rows from top to
 * bottom through one reused buffer, and TIFFWriteDirectory() last, which completes the image so
 * that the next call starts a new one. A failed row or directory becomes an exception.
 */
#include "TiffWriter.h"

#include <mutex>
#include <stdexcept>
#include <vector>

namespace conv {

void silenceLibtiff()
{
    static std::once_flag once;
    // The handlers are global to the process, so setting them once covers every thread and file.
    std::call_once(once, [] {
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
    });
}

void writeTiffPage(TIFF *tif, Depth depth, uint16_t compression, const Raster &r, int pageIndex)
{
    const bool bilevel = depth == Depth::Mono;
    const int ch = bilevel ? 1 : (depth == Depth::Gray32 || depth == Depth::Rgb32) ? 4 : 3;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(r.width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(r.height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bilevel ? 1 : 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, ch);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, bilevel ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_RGB);
    if (ch == 4) {
        const uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
    if (bilevel)
        TIFFSetField(tif, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, float(r.dpiX));
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, float(r.dpiY));
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    // Asked for after the size, sample and compression tags are set, since libtiff derives the
    // strip height from them.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
    if (pageIndex >= 0) {
        TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        // The total is not known up front (a page may still fail): 0 means "not given".
        TIFFSetField(tif, TIFFTAG_PAGENUMBER, uint16_t(pageIndex), uint16_t(0));
    }
    // Sized for the widest form, 4 bytes a pixel: 100 pixels give 408 bytes, of which a bilevel
    // row needs 13.
    std::vector<unsigned char> row(size_t(r.width) * 4 + 8);
    for (int y = 0; y < r.height; ++y) {
        if (bilevel)
            packBilevelRow(r, y, true, row.data());
        else
            expandRow(r, y, ch, row.data());
        if (TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) < 0)
            throw std::runtime_error("TIFF encoding failed");
    }
    if (!TIFFWriteDirectory(tif))
        throw std::runtime_error("TIFF encoding failed");
}

} // namespace conv
