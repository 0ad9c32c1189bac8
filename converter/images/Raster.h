#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace conv {

// The colour depth the user chose, whatever the format can hold.
enum class Depth { Mono, Gray24, Gray32, Rgb24, Rgb32 };

Depth depthFromWord(const std::string &canonicalWord);
// Grey depths and Mono are rendered in grey (a third of the memory and work of RGB).
inline bool rendersGray(Depth d) { return d != Depth::Rgb24 && d != Depth::Rgb32; }

// One rendered page: 8-bit samples, 1 (grey) or 3 (RGB) channels, no alpha. A view on memory
// the caller owns. For Mono the grey samples are already thresholded to 0 and 255.
struct Raster {
    int width = 0;
    int height = 0;
    int channels = 1;
    std::ptrdiff_t stride = 0;
    unsigned char *samples = nullptr;
    int dpiX = 72; // resolution to store in the file
    int dpiY = 72;

    const unsigned char *row(int y) const { return samples + y * stride; }
};

// Grey to black and white at the middle grey level: text stays crisp, as a fax would.
void thresholdToBilevel(Raster &r);

// One output row in the layout a format stores: grey samples replicated to RGB or RGBA, an
// opaque alpha channel added for 32-bit depths. outChannels: 1, 3 or 4.
void expandRow(const Raster &r, int y, int outChannels, unsigned char *out);

// One row of a bilevel raster as packed bits, most significant bit first; a set bit is black
// when blackIsOne, else white.
void packBilevelRow(const Raster &r, int y, bool blackIsOne, unsigned char *out);

// The 256-entry palette of colour GIF images (6 x 7 x 6 levels, black and white included), and
// the raster mapped onto it with Floyd-Steinberg error diffusion. Deterministic.
const std::vector<uint8_t> &uniformPalette(); // 256 * 3 bytes
std::vector<uint8_t> ditherToUniformPalette(const Raster &rgb);

} // namespace conv
