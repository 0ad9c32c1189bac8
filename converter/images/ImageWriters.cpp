/*
 * Encodes one raster into a PNG, JPEG, GIF, BMP or TIFF file. writeImage picks the writer, which
 * opens the staged path, converts rows with the raster helpers and closes the file with its errors
 * turned into exceptions. libpng and libjpeg report errors by longjmp, so their writers jump back
 * into their own frame, release the library's state and throw from there. The kind of exception
 * matters to the render pipeline: a ConvError ends the run, while another exception loses the
 * page.
 */
#include "ImageWriters.h"

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <memory>
#include <stdexcept>
#include <vector>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

#include "ConvError.h"
#include "OutputTransaction.h"
#include "TiffWriter.h"

namespace conv {
namespace {

// Ignores the result of fclose, which is enough while an exception is already on its way; a
// completed file goes through closeChecked instead.
struct FileCloser {
    void operator()(FILE *f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

File openForWriting(const std::string &path)
{
    const int fd = openStagedForWriting(path);
    File f(fd >= 0 ? fdopen(fd, "wb") : nullptr);
    // fdopen takes over the descriptor only when it succeeds, so after a failure it still has to
    // be closed here.
    if (fd >= 0 && !f)
        close(fd);
    if (!f)
        throw ConvError(ExitFailed, std::strerror(errno));
    return f;
}

void closeChecked(File &f)
{
    // Output is buffered, so a full disk may show up only in fclose, while an earlier failed write
    // shows in ferror. Both are tested. ferror has to be read before the stream is gone, and
    // release() keeps the deleter from closing it a second time.
    const bool bad = std::ferror(f.get()) != 0;
    if (std::fclose(f.release()) != 0 || bad)
        throw ConvError(ExitFailed, std::strerror(errno));
}

// hasAlpha says whether the format can store an alpha channel. Gray24 gets 3 channels like Rgb24:
// a grey page is then stored with its sample repeated in each channel.
int outChannelsFor(Depth d, bool hasAlpha)
{
    switch (d) {
    case Depth::Mono:
        return 1;
    case Depth::Gray32:
    case Depth::Rgb32:
        return hasAlpha ? 4 : 3;
    default:
        return 3;
    }
}

unsigned pixelsPerMetre(int dpi)
{
    // An inch is 0.0254 m, so 300 dpi becomes 11811 pixels per metre.
    return unsigned(std::lround(dpi / 0.0254));
}

// ---- PNG ------------------------------------------------------------------------------------

// libpng prints its errors and warnings on stderr unless told otherwise; ours carry the reason.
struct PngMessage {
    char text[256] = "PNG encoding failed";
};

void pngError(png_structp png, png_const_charp message)
{
    auto *m = static_cast<PngMessage *>(png_get_error_ptr(png));
    // The text is copied before the jump, since message may lie in a stack frame that the jump
    // discards. libpng does not allow an error handler to return, hence the jump.
    std::snprintf(m->text, sizeof m->text, "%s", message);
    png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) {}

void writePng(const std::string &path, Depth depth, const Raster &r)
{
    File f = openForWriting(path);
    PngMessage message;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &message, pngError, pngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        // Also reached with png null, which libpng accepts here.
        png_destroy_write_struct(&png, nullptr);
        throw ConvError(ExitFailed, "out of memory");
    }
    const volatile int ch = outChannelsFor(depth, true);   // read after libpng's longjmp
    // Room for four channels, the widest layout expandRow can produce; Mono needs far less.
    std::vector<unsigned char> row(size_t(r.width) * 4 + 8);
    // libpng reports errors by longjmp; nothing with a destructor is created below.
    if (setjmp(png_jmpbuf(png))) {
        // After the jump control is back in this frame, so the throw destroys f, row and message
        // in the normal way.
        png_destroy_write_struct(&png, &info);
        throw ConvError(ExitFailed, message.text);
    }
    png_init_io(png, f.get());
    // Measured on text and photo pages: zlib's fastest level with the "up" filter costs a
    // third less time than level 3 with Paeth, for files 3-8% larger.
    png_set_compression_level(png, 1);
    png_set_filter(png, 0, depth == Depth::Mono ? PNG_FILTER_NONE : PNG_FILTER_UP);
    const int colorType = depth == Depth::Mono ? PNG_COLOR_TYPE_GRAY
                          : ch == 4            ? PNG_COLOR_TYPE_RGB_ALPHA
                                               : PNG_COLOR_TYPE_RGB;
    png_set_IHDR(png, info, r.width, r.height, depth == Depth::Mono ? 1 : 8, colorType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_pHYs(png, info, pixelsPerMetre(r.dpiX), pixelsPerMetre(r.dpiY), PNG_RESOLUTION_METER);
    png_write_info(png, info);
    for (int y = 0; y < r.height; ++y) {
        if (depth == Depth::Mono)
            packBilevelRow(r, y, false, row.data()); // grey 1-bit: 1 is white
        else
            expandRow(r, y, ch, row.data());
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    // Done after png_write_end, because the last buffered bytes can still fail to reach the disk.
    closeChecked(f);
}

// ---- JPEG -----------------------------------------------------------------------------------

struct JpegError {
    // Has to stay the first member: error_exit gets a pointer to mgr and casts it to the whole
    // JpegError.
    jpeg_error_mgr mgr;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void writeJpg(const std::string &path, Depth depth, const Raster &r)
{
    File f = openForWriting(path);
    jpeg_compress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    // libjpeg's default error_exit ends the process. This one formats the reason while cinfo is
    // still intact, then jumps to the setjmp below.
    err.mgr.error_exit = [](j_common_ptr c) {
        auto *e = reinterpret_cast<JpegError *>(c->err);
        e->mgr.format_message(c, e->message);
        std::longjmp(e->jump, 1);
    };
    err.mgr.output_message = [](j_common_ptr) {}; // warnings would go to stderr
    // JPEG has no alpha here, so both 32-bit depths are written as three channels. The grey depths
    // are too, and Mono alone is stored as one.
    const volatile int ch = depth == Depth::Mono ? 1 : 3;
    std::vector<unsigned char> row(size_t(r.width) * 3 + 8);
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        throw ConvError(ExitFailed, err.message);
    }
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, f.get());
    cinfo.image_width = JDIMENSION(r.width);
    cinfo.image_height = JDIMENSION(r.height);
    cinfo.input_components = ch;
    cinfo.in_color_space = ch == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on in_color_space, so that is set first. Quality and density come after,
    // or the defaults would overwrite them.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    cinfo.write_JFIF_header = TRUE;
    cinfo.density_unit = 1; // dots per inch
    // The JFIF density fields are 16 bits wide; a larger value would wrap round without the cap.
    cinfo.X_density = UINT16(std::min(r.dpiX, 65535));
    cinfo.Y_density = UINT16(std::min(r.dpiY, 65535));
    jpeg_start_compress(&cinfo, TRUE);
    // jpeg_write_scanlines advances next_scanline, which makes it both the loop counter and the
    // row to fetch.
    while (cinfo.next_scanline < cinfo.image_height) {
        expandRow(r, int(cinfo.next_scanline), ch, row.data());
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    closeChecked(f);
}

// ---- GIF ------------------------------------------------------------------------------------

std::string gifError(int code)
{
    // GifErrorString returns null for a code it does not know.
    const char *text = GifErrorString(code);
    return text ? text : "GIF encoding failed";
}

// Builds the palette and one index per pixel before the file is opened, so a failed allocation
// leaves no descriptor behind. Mono uses two colours, a grey raster uses its samples directly as
// indices into 256 greys, and an RGB raster is dithered.
void writeGif(const std::string &path, Depth depth, const Raster &r)
{
    std::vector<GifColorType> colors;
    std::vector<uint8_t> indices;
    if (depth == Depth::Mono) {
        colors = {{0, 0, 0}, {255, 255, 255}};
        indices.resize(size_t(r.width) * r.height);
        for (int y = 0; y < r.height; ++y)
            for (int x = 0; x < r.width; ++x)
                indices[size_t(y) * r.width + x] = r.row(y)[x] < 128 ? 0 : 1;
    } else if (r.channels == 1) {
        for (int i = 0; i < 256; ++i)
            colors.push_back({GifByteType(i), GifByteType(i), GifByteType(i)});
        indices.resize(size_t(r.width) * r.height);
        for (int y = 0; y < r.height; ++y)
            std::memcpy(&indices[size_t(y) * r.width], r.row(y), size_t(r.width));
    } else {
        const auto &pal = uniformPalette();
        for (size_t i = 0; i < 256; ++i)
            colors.push_back({pal[3 * i], pal[3 * i + 1], pal[3 * i + 2]});
        indices = ditherToUniformPalette(r);
    }
    int error = 0;
    const int fd = openStagedForWriting(path);
    if (fd < 0)
        throw ConvError(ExitFailed, std::strerror(errno));
    GifFileType *gif = EGifOpenFileHandle(fd, &error); // closes fd on failure too
    if (!gif)
        throw ConvError(ExitFailed, gifError(error));
    // GifMakeMapObject accepts only a power of two as the count, which holds for both sizes used,
    // 2 and 256.
    ColorMapObject *map = GifMakeMapObject(int(colors.size()), colors.data());
    const int bits = colors.size() == 2 ? 1 : 8;
    // The first failure clears ok and stops further writing, but the map and the file are still
    // released below before anything is thrown.
    bool ok = map && EGifPutScreenDesc(gif, r.width, r.height, bits, 0, map) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, r.width, r.height, false, nullptr) == GIF_OK;
    for (int y = 0; ok && y < r.height; ++y)
        ok = EGifPutLine(gif, &indices[size_t(y) * r.width], r.width) == GIF_OK;
    // Has to be read before EGifCloseFile, which frees gif. It takes precedence over an error from
    // closing, as it is nearer to the cause.
    const int lastError = gif->Error;
    GifFreeMapObject(map);
    if (EGifCloseFile(gif, &error) != GIF_OK)
        ok = false;
    if (!ok)
        throw ConvError(ExitFailed, gifError(lastError ? lastError : error));
}

// ---- BMP ------------------------------------------------------------------------------------

void put16(std::vector<unsigned char> &b, unsigned v)
{
    // Low byte first, as BMP requires: 0x1234 is stored as 34 12.
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}

void put32(std::vector<unsigned char> &b, uint32_t v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

void writeBmp(const std::string &path, Depth depth, const Raster &r)
{
    const int bpp = depth == Depth::Mono ? 1 : outChannelsFor(depth, true) * 8;
    // BMP rows are padded to a multiple of 4 bytes. Ten pixels at 24 bits are 240 bits: (240 + 31)
    // / 32 = 8 words, or 32 bytes.
    const uint64_t rowBytes = ((uint64_t(r.width) * bpp + 31) / 32) * 4;
    const uint32_t paletteBytes = bpp == 1 ? 8 : 0;
    // File header, info header and palette: the pixels start at byte 54, or at 62 for 1-bit
    // images.
    const uint32_t offset = 14 + 40 + paletteBytes;
    const uint64_t imageBytes = rowBytes * uint64_t(r.height);
    // The header holds sizes in 32 bits. The sum is made in 64 bits so that it cannot wrap before
    // the test. As this is no ConvError, the page is skipped and the run goes on.
    if (offset + imageBytes > 0xFFFFFFFFull)
        throw std::runtime_error("the page is too large for a BMP file");
    std::vector<unsigned char> head;
    head.push_back('B');
    head.push_back('M');
    put32(head, uint32_t(offset + imageBytes));
    put32(head, 0);
    put32(head, offset);
    put32(head, 40);                // BITMAPINFOHEADER
    put32(head, uint32_t(r.width));
    put32(head, uint32_t(r.height)); // positive: rows bottom-up
    put16(head, 1);
    put16(head, unsigned(bpp));
    put32(head, 0); // BI_RGB
    put32(head, uint32_t(imageBytes));
    put32(head, pixelsPerMetre(r.dpiX));
    put32(head, pixelsPerMetre(r.dpiY));
    put32(head, bpp == 1 ? 2 : 0);
    put32(head, 0);
    if (bpp == 1) {
        put32(head, 0x00000000); // index 0: black
        put32(head, 0x00FFFFFF); // index 1: white
    }
    File f = openForWriting(path);
    // The fwrite results are not looked at here: a failure sets the stream's error flag, which
    // closeChecked reads at the end.
    std::fwrite(head.data(), 1, head.size(), f.get());
    // row starts as zeros and the loops below write only pixel bytes, so the padding at its end
    // stays zero.
    std::vector<unsigned char> px(size_t(r.width) * 4 + 8), row(size_t(rowBytes), 0);
    const int ch = bpp / 8;
    // Starts with the last row because the height in the header is positive.
    for (int y = r.height - 1; y >= 0; --y) {
        if (bpp == 1) {
            packBilevelRow(r, y, false, row.data());
        } else {
            expandRow(r, y, ch, px.data());
            for (int x = 0; x < r.width; ++x) { // BGR(A)
                row[size_t(x) * ch] = px[size_t(x) * ch + 2];
                row[size_t(x) * ch + 1] = px[size_t(x) * ch + 1];
                row[size_t(x) * ch + 2] = px[size_t(x) * ch];
                if (ch == 4)
                    row[size_t(x) * ch + 3] = px[size_t(x) * ch + 3];
            }
        }
        std::fwrite(row.data(), 1, row.size(), f.get());
    }
    closeChecked(f);
}

} // namespace

// A word that matches none of the four tests gives JPG.
ImageFormat formatFromWord(const std::string &w)
{
    if (w == "PNG")
        return ImageFormat::Png;
    if (w == "GIF")
        return ImageFormat::Gif;
    if (w == "BMP")
        return ImageFormat::Bmp;
    if (w == "TIFF")
        return ImageFormat::Tiff;
    return ImageFormat::Jpg;
}

const char *extensionOf(ImageFormat f)
{
    switch (f) {
    case ImageFormat::Png:
        return "png";
    case ImageFormat::Jpg:
        return "jpg";
    case ImageFormat::Gif:
        return "gif";
    case ImageFormat::Bmp:
        return "bmp";
    case ImageFormat::Tiff:
        return "tif";
    }
    return "img";
}

// The pipeline compares the planned size with this before it renders, so an impossible page costs
// no raster. 65500 is libjpeg's own limit, and GIF keeps its sizes in 16 bits.
int maxSideOf(ImageFormat f)
{
    switch (f) {
    case ImageFormat::Jpg:
        return 65500;
    case ImageFormat::Gif:
        return 65535;
    default:
        return 1 << 20;
    }
}

void writeImage(const std::string &path, ImageFormat format, Depth depth, const Raster &raster)
{
    switch (format) {
    case ImageFormat::Png:
        return writePng(path, depth, raster);
    case ImageFormat::Jpg:
        return writeJpg(path, depth, raster);
    case ImageFormat::Gif:
        return writeGif(path, depth, raster);
    case ImageFormat::Bmp:
        return writeBmp(path, depth, raster);
    case ImageFormat::Tiff: {
        silenceLibtiff();
        const int fd = openStagedForWriting(path);
        TIFF *tif = fd >= 0 ? TIFFFdOpen(fd, path.c_str(), "w") : nullptr;
        // TIFFFdOpen owns the descriptor once it succeeds, and TIFFClose then closes it; only a
        // failed open leaves it to this function.
        if (fd >= 0 && !tif)
            close(fd);
        if (!tif)
            throw ConvError(ExitFailed, std::strerror(errno));
        // Whatever the page writer throws, the TIFF handle is closed first and the error leaves as
        // a ConvError, which ends the run.
        try {
            writeTiffPage(tif, depth, COMPRESSION_LZW, raster, -1);
        } catch (...) {
            TIFFClose(tif);
            throw ConvError(ExitFailed, "TIFF encoding failed");
        }
        TIFFClose(tif);
        return;
    }
    }
}

} // namespace conv
