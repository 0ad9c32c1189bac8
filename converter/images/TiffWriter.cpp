/*
 * Writes page rasters as TIFF images, either straight into an open TIFF or in two steps that can
 * run on different threads. In the two-step path encodeTiffPage compresses a page into a TIFF held
 * in memory and lifts out its raw strips, and appendEncodedPage copies those strips into the real
 * file. Both paths set their tags through setPageTags, so the copied strips are described the way
 * they were encoded.
 */
#include "TiffWriter.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace conv {

void silenceLibtiff()
{
    // The handlers are global to the process, so one call sets them for all threads. With none
    // set, libtiff prints nothing and failures show only in return values.
    static std::once_flag once;
    std::call_once(once, [] {
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
    });
}

namespace {

int samplesFor(Depth depth)
{
    return depth == Depth::Mono ? 1 : (depth == Depth::Gray32 || depth == Depth::Rgb32) ? 4 : 3;
}

void setPageTags(TIFF *tif, Depth depth, uint16_t compression, int width, int height, int dpiX,
                 int dpiY, int pageIndex)
{
    const bool bilevel = depth == Depth::Mono;
    const int ch = samplesFor(depth);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bilevel ? 1 : 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, ch);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, bilevel ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_RGB);
    // Declares the fourth sample as alpha that is not multiplied into the colours.
    if (ch == 4) {
        const uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
    if (bilevel)
        TIFFSetField(tif, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, float(dpiX));
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, float(dpiY));
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    // The number is the 0-based place in the output file. The in-memory copy passes -1, because
    // that place is not known while encoding.
    if (pageIndex >= 0) {
        TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        // The total is not known up front (a page may still fail): 0 means "not given".
        TIFFSetField(tif, TIFFTAG_PAGENUMBER, uint16_t(pageIndex), uint16_t(0));
    }
}

// A growable in-memory file for libtiff.
struct MemoryFile {
    std::vector<unsigned char> data;
    size_t pos = 0;

    static tmsize_t read(thandle_t h, void *buf, tmsize_t n)
    {
        auto *m = static_cast<MemoryFile *>(h);
        // Seeking may leave pos beyond the data, where the subtraction would wrap around; such a
        // read returns 0 bytes.
        const size_t count = m->pos < m->data.size() ? std::min(size_t(n), m->data.size() - m->pos) : 0;
        std::memcpy(buf, m->data.data() + m->pos, count);
        m->pos += count;
        return tmsize_t(count);
    }
    static tmsize_t write(thandle_t h, void *buf, tmsize_t n)
    {
        auto *m = static_cast<MemoryFile *>(h);
        // Writing past the end grows the buffer and zero-fills any gap: with 8 bytes held and pos
        // at 12, writing 4 gives 16 bytes, of which 8 to 11 are zero.
        if (m->pos + size_t(n) > m->data.size())
            m->data.resize(m->pos + size_t(n));
        std::memcpy(m->data.data() + m->pos, buf, size_t(n));
        m->pos += size_t(n);
        return n;
    }
    static toff_t seek(thandle_t h, toff_t off, int whence)
    {
        auto *m = static_cast<MemoryFile *>(h);
        const size_t base = whence == SEEK_CUR ? m->pos : whence == SEEK_END ? m->data.size() : 0;
        m->pos = base + size_t(off);
        return m->pos;
    }
    // Closing leaves the bytes in place, so the same object can be opened again for reading.
    static int close(thandle_t) { return 0; }
    static toff_t size(thandle_t h) { return static_cast<MemoryFile *>(h)->data.size(); }
    // Returning 0 says the file cannot be mapped, so libtiff goes through read instead.
    static int map(thandle_t, void **, toff_t *) { return 0; }
    static void unmap(thandle_t, void *, toff_t) {}

    // libtiff keeps the address of this object, which must therefore neither move nor end before
    // TIFFClose. Bytes from an earlier open stay; only the position goes back to the start.
    TIFF *open(const char *mode)
    {
        pos = 0;
        return TIFFClientOpen("page", mode, this, read, write, seek, close, size, map, unmap);
    }
};

} // namespace

void writeTiffPage(TIFF *tif, Depth depth, uint16_t compression, const Raster &r, int pageIndex)
{
    const bool bilevel = depth == Depth::Mono;
    const int ch = samplesFor(depth);
    setPageTags(tif, depth, compression, r.width, r.height, r.dpiX, r.dpiY, pageIndex);
    // libtiff works out its default from the row size, so width, samples and bit depth must be set
    // before this.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
    // Sized for four samples per pixel, the widest case: 100 pixels take 400 of the 408 bytes.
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

EncodedTiffPage encodeTiffPage(Depth depth, uint16_t compression, const Raster &r)
{
    EncodedTiffPage page{depth, compression, r.width, r.height, r.dpiX, r.dpiY, 0, {}};
    MemoryFile file;
    TIFF *out = file.open("w");
    if (!out)
        throw std::runtime_error("TIFF encoding failed");
    try {
        writeTiffPage(out, depth, compression, r, -1);
    } catch (...) {
        TIFFClose(out);
        throw;
    }
    // Must come before the reopen: it puts out what libtiff still buffers and frees the handle.
    TIFFClose(out);

    TIFF *in = file.open("r");
    if (!in)
        throw std::runtime_error("TIFF encoding failed");
    TIFFGetFieldDefaulted(in, TIFFTAG_ROWSPERSTRIP, &page.rowsPerStrip);
    const uint32_t strips = TIFFNumberOfStrips(in);
    bool ok = true;
    for (uint32_t i = 0; ok && i < strips; ++i) {
        std::vector<unsigned char> strip(size_t(TIFFRawStripSize(in, i)));
        // Takes the compressed bytes without decoding them. A short read ends the loop, but the
        // error is thrown only after the handle is closed.
        ok = TIFFReadRawStrip(in, i, strip.data(), tmsize_t(strip.size())) == tmsize_t(strip.size());
        page.strips.push_back(std::move(strip));
    }
    TIFFClose(in);
    if (!ok)
        throw std::runtime_error("TIFF encoding failed");
    return page;
}

void appendEncodedPage(TIFF *tif, const EncodedTiffPage &page, int pageIndex)
{
    setPageTags(tif, page.depth, page.compression, page.width, page.height, page.dpiX, page.dpiY,
                pageIndex);
    // Must equal the value used while encoding, since it fixes which rows each strip holds: 1000
    // rows at 300 per strip make four strips, the last with 100.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, page.rowsPerStrip);
    for (size_t i = 0; i < page.strips.size(); ++i) {
        auto &strip = const_cast<std::vector<unsigned char> &>(page.strips[i]);
        if (TIFFWriteRawStrip(tif, uint32_t(i), strip.data(), tmsize_t(strip.size())) < 0)
            throw std::runtime_error("TIFF writing failed");
    }
    // Ends this image, so tags set on the handle afterwards belong to a new directory.
    if (!TIFFWriteDirectory(tif))
        throw std::runtime_error("TIFF writing failed");
}

} // namespace conv
