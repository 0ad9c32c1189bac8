#pragma once
#include <cstdint>
#include <string>

#include <tiffio.h>

#include "Raster.h"

namespace conv {

// Appends one image (directory) to an open TIFF. Mono is written as 1-bit min-is-white (the
// only form fax compression takes); grey depths as RGB or RGBA pixels, as their names say.
// pageIndex < 0 writes no page tags. Throws std::runtime_error.
void writeTiffPage(TIFF *tif, Depth depth, uint16_t compression, const Raster &r, int pageIndex);

// libtiff's messages go to stderr by default; the converter reports failures itself.
void silenceLibtiff();

} // namespace conv
