/*
 * Converts 8-bit rasters into the sample layouts the image formats store. Grey pages are
 * thresholded, packed to bits or repeated over RGB, and RGB pages can be dithered to a fixed
 * palette. That palette and the dithering share one index formula, so the order of the palette
 * loops and the formula must change together.
 */
#include "Raster.h"

#include <algorithm>
#include <cstring>

#include "Arguments.h"

namespace conv {

// A word that matches none of the tests gives Rgb24.
Depth depthFromWord(const std::string &w)
{
    if (w == words::ColorMono)
        return Depth::Mono;
    if (w == words::ColorGray24)
        return Depth::Gray24;
    if (w == words::ColorGray32)
        return Depth::Gray32;
    if (w == words::ColorRgb32)
        return Depth::Rgb32;
    return Depth::Rgb24;
}

// Works in place and needs a one-channel raster. 127 becomes 0 and 128 becomes 255.
void thresholdToBilevel(Raster &r)
{
    for (int y = 0; y < r.height; ++y) {
        unsigned char *p = r.samples + y * r.stride;
        for (int x = 0; x < r.width; ++x)
            p[x] = p[x] < 128 ? 0 : 255;
    }
}

void expandRow(const Raster &r, int y, int outChannels, unsigned char *out)
{
    const unsigned char *in = r.row(y);
    if (r.channels == outChannels) {
        std::memcpy(out, in, size_t(r.width) * r.channels);
        return;
    }
    for (int x = 0; x < r.width; ++x) {
        unsigned char rgb[3];
        if (r.channels == 1) {
            rgb[0] = rgb[1] = rgb[2] = in[x];
        } else {
            std::memcpy(rgb, in + 3 * x, 3);
        }
        // The weights add up to 256, so white stays 255. Pure red gives (255 * 77 + 128) >> 8 =
        // 77.
        if (outChannels == 1) {
            // Rec. 601 luma, as MuPDF converts RGB to grey.
            out[x] = (unsigned char)((rgb[0] * 77 + rgb[1] * 151 + rgb[2] * 28 + 128) >> 8);
        } else {
            std::memcpy(out + outChannels * x, rgb, 3);
            if (outChannels == 4)
                out[4 * x + 3] = 255;
        }
    }
}

void packBilevelRow(const Raster &r, int y, bool blackIsOne, unsigned char *out)
{
    const unsigned char *in = r.row(y);
    const int bytes = (r.width + 7) / 8;
    // The loop only sets bits, so the row is cleared first; this also leaves the unused low bits
    // of the last byte at zero. Pixel 10 is bit 0x20 of byte 1.
    std::memset(out, 0, size_t(bytes));
    for (int x = 0; x < r.width; ++x) {
        const bool black = in[x] < 128;
        if (black == blackIsOne)
            out[x >> 3] |= (unsigned char)(0x80 >> (x & 7));
    }
}

namespace {
constexpr int kR = 6, kG = 7, kB = 6;

int levelIndex(int v, int levels)
{
    // Rounds to the nearest level: with 6 levels, 127 gives 762 / 255 = 2 and 128 gives 767 / 255
    // = 3.
    return (v * (levels - 1) + 127) / 255;
}
} // namespace

const std::vector<uint8_t> &uniformPalette()
{
    static const std::vector<uint8_t> palette = [] {
        // The levels make 252 colours, so the last four entries stay black. White is entry (5 * 7
        // + 6) * 6 + 5 = 251.
        std::vector<uint8_t> p(256 * 3, 0);
        int i = 0;
        for (int r = 0; r < kR; ++r)
            for (int g = 0; g < kG; ++g)
                for (int b = 0; b < kB; ++b, ++i) {
                    p[3 * i] = uint8_t(r * 255 / (kR - 1));
                    p[3 * i + 1] = uint8_t(g * 255 / (kG - 1));
                    p[3 * i + 2] = uint8_t(b * 255 / (kB - 1));
                }
        return p;
    }();
    return palette;
}

std::vector<uint8_t> ditherToUniformPalette(const Raster &rgb)
{
    const int w = rgb.width;
    std::vector<uint8_t> out(size_t(w) * rgb.height);
    // Error rows for the current and the next line, 3 channels, one pixel of margin each side.
    std::vector<int> cur(size_t(w + 2) * 3, 0), next(size_t(w + 2) * 3, 0);
    const auto &pal = uniformPalette();
    for (int y = 0; y < rgb.height; ++y) {
        const unsigned char *in = rgb.row(y);
        // After the swap next holds the errors already used up, which must not leak into another
        // row.
        std::fill(next.begin(), next.end(), 0);
        for (int x = 0; x < w; ++x) {
            int idx[3];
            int err[3];
            const int levels[3] = {kR, kG, kB};
            for (int c = 0; c < 3; ++c) {
                // Pixel x has its error in slot x + 1, in sixteenths, hence the division.
                const int v = std::clamp(int(in[3 * x + c]) + cur[3 * (x + 1) + c] / 16, 0, 255);
                idx[c] = levelIndex(v, levels[c]);
                err[c] = v;
            }
            const int p = (idx[0] * kG + idx[1]) * kB + idx[2];
            out[size_t(y) * w + x] = uint8_t(p);
            for (int c = 0; c < 3; ++c) {
                // The weights 7, 3, 5 and 1 add up to 16. A red value of 128 maps to 153, so e is
                // -25 and the pixel to the right gets -175 / 16 = -10.
                const int e = err[c] - pal[3 * p + c];
                cur[3 * (x + 2) + c] += e * 7;
                next[3 * x + c] += e * 3;
                next[3 * (x + 1) + c] += e * 5;
                next[3 * (x + 2) + c] += e;
            }
        }
        std::swap(cur, next);
    }
    return out;
}

} // namespace conv
