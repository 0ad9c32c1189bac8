#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <tiffio.h>

#include "Raster.h"

namespace conv {

// Appends one image (directory) to an open TIFF. Mono is written as 1-bit min-is-white (the
// only form fax compression takes); grey depths as RGB or RGBA pixels, as their names say.
// pageIndex < 0 writes no page tags. Throws std::runtime_error.
void writeTiffPage(TIFF *tif, Depth depth, uint16_t compression, const Raster &r, int pageIndex);

// One page compressed off the writing thread: the raw strips of its image, ready to be
// appended to the output file in page order without compressing again.
struct EncodedTiffPage {
    Depth depth = Depth::Rgb24;
    uint16_t compression = 1;
    int width = 0;
    int height = 0;
    int dpiX = 72;
    int dpiY = 72;
    uint32_t rowsPerStrip = 0;
    std::vector<std::vector<unsigned char>> strips;
};

// Compresses the page in memory. Throws std::runtime_error.
EncodedTiffPage encodeTiffPage(Depth depth, uint16_t compression, const Raster &r);
// Appends an encoded page as the next directory. Throws std::runtime_error.
void appendEncodedPage(TIFF *tif, const EncodedTiffPage &page, int pageIndex);

// libtiff's messages go to stderr by default; the converter reports failures itself.
void silenceLibtiff();

} // namespace conv
