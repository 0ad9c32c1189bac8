#pragma once
#include <string>

#include "Raster.h"

namespace conv {

enum class ImageFormat { Png, Jpg, Gif, Bmp, Tiff };

ImageFormat formatFromWord(const std::string &canonicalWord);
const char *extensionOf(ImageFormat f); // png, jpg, gif, bmp, tif
// Largest width or height the format can store.
int maxSideOf(ImageFormat f);

// Writes one page image to path in the chosen depth, with the raster's resolution where the
// format has a field for it. Throws ConvError (code 3) with the reason when the file cannot
// be written, std::runtime_error when the page cannot be stored in the format.
//   PNG: 1-bit grey (Mono), RGB, RGBA; JPG (quality 90): grey (Mono), RGB;
//   GIF: 2-colour, 256 greys, or 256 colours dithered; BMP: 1-bit, 24-bit, 32-bit;
//   TIFF (LZW): 1-bit, RGB, RGBA.
void writeImage(const std::string &path, ImageFormat format, Depth depth, const Raster &raster);

} // namespace conv
