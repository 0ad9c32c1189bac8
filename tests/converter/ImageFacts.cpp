/*
 * Reads size, pixel layout, palette and resolution out of image files so that tests can compare
 * them. readImageFacts picks a reader by the file's extension: libpng, libtiff, hand-read BMP and
 * GIF headers, or QImageReader for what remains. Each reader starts from a default ImageFacts and
 * sets ok only at its end, so check ok before trusting another field. Resolutions are converted to
 * dots per inch whatever unit the file uses.
 */
#include "ImageFacts.h"

#include <QFile>
#include <QImageReader>
#include <QtEndian>

#include <png.h>
#include <tiffio.h>

namespace fixtures {
namespace {

ImageFacts pngFacts(const QString &path)
{
    ImageFacts f;
    FILE *fp = std::fopen(path.toLocal8Bit().constData(), "rb");
    if (!fp)
        return f;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back to this point. The handler frees both structures and
    // returns fresh facts, so values read before the error do not leak out.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(fp);
        return ImageFacts{};
    }
    png_init_io(png, fp);
    png_read_info(png, info);
    f.width = int(png_get_image_width(png, info));
    f.height = int(png_get_image_height(png, info));
    const int type = png_get_color_type(png, info);
    f.channels = png_get_channels(png, info);
    // PNG bit depth is per sample: 8-bit RGB gives 8 * 3 = 24, 8-bit RGBA gives 32, and an 8-bit
    // palette image stays at 8.
    f.bitsPerPixel = png_get_bit_depth(png, info) * f.channels;
    f.hasAlpha = type & PNG_COLOR_MASK_ALPHA;
    f.grayOnly = !(type & PNG_COLOR_MASK_COLOR);
    png_uint_32 rx = 0, ry = 0;
    int unit = 0;
    // pHYs counts pixels per metre, and an inch is 0.0254 m: 11811 becomes about 300 dpi. With an
    // unknown unit the numbers are only an aspect ratio, so dpi stays 0.
    if (png_get_pHYs(png, info, &rx, &ry, &unit) && unit == PNG_RESOLUTION_METER) {
        f.dpiX = rx * 0.0254;
        f.dpiY = ry * 0.0254;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(fp);
    f.ok = true;
    return f;
}

ImageFacts bmpFacts(const QString &path)
{
    ImageFacts f;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return f;
    // 54 bytes cover the 14-byte file header and the 40-byte info header, the last field read
    // being the four bytes at offset 46.
    const QByteArray h = file.read(54);
    if (h.size() < 54 || !h.startsWith("BM"))
        return f;
    auto u32 = [&](int off) { return qFromLittleEndian<quint32>(h.constData() + off); };
    auto u16 = [&](int off) { return qFromLittleEndian<quint16>(h.constData() + off); };
    f.width = int(u32(18));
    // The height is signed: a top-down bitmap stores it as negative, and that sign is passed on.
    f.height = int(qint32(u32(22)));
    f.bitsPerPixel = u16(28);
    f.channels = f.bitsPerPixel >= 24 ? f.bitsPerPixel / 8 : 1;
    f.paletteSize = int(u32(46));
    f.dpiX = u32(38) * 0.0254;
    f.dpiY = u32(42) * 0.0254;
    f.ok = true;
    return f;
}

ImageFacts tiffFacts(TIFF *tif)
{
    ImageFacts f;
    uint32_t w = 0, h = 0;
    uint16_t bits = 0, spp = 0, comp = 0, photo = 0, unit = 0;
    float rx = 0, ry = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    // The defaulted getters supply the TIFF default when a tag is absent, such as 1 bit and 1
    // sample for a bilevel file.
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &comp);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photo);
    f.width = int(w);
    f.height = int(h);
    f.bitsPerPixel = bits * spp;
    f.channels = spp;
    f.hasAlpha = spp == 4;
    f.compression = comp;
    f.photometric = photo;
    f.grayOnly = photo == PHOTOMETRIC_MINISWHITE || photo == PHOTOMETRIC_MINISBLACK;
    if (TIFFGetField(tif, TIFFTAG_XRESOLUTION, &rx) && TIFFGetField(tif, TIFFTAG_YRESOLUTION, &ry)) {
        TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
        // Dots per centimetre times 2.54 gives dots per inch: 100 becomes 254.
        const double k = unit == RESUNIT_CENTIMETER ? 2.54 : 1.0;
        f.dpiX = rx * k;
        f.dpiY = ry * k;
    }
    f.ok = true;
    return f;
}

} // namespace

QVector<ImageFacts> readTiffDirectories(const QString &path)
{
    QVector<ImageFacts> dirs;
    TIFF *tif = TIFFOpen(path.toLocal8Bit().constData(), "r");
    if (!tif)
        return dirs;
    // TIFFOpen has already loaded the first directory, so its facts are taken before moving to the
    // next one.
    do
        dirs << tiffFacts(tif);
    while (TIFFReadDirectory(tif));
    TIFFClose(tif);
    return dirs;
}

ImageFacts readImageFacts(const QString &path)
{
    const QString ext = path.section('.', -1).toLower();
    if (ext == "png")
        return pngFacts(path);
    if (ext == "bmp")
        return bmpFacts(path);
    if (ext == "tif" || ext == "tiff") {
        const QVector<ImageFacts> dirs = readTiffDirectories(path);
        // A file with several directories yields ok == false here, as does one that cannot be
        // opened; use readTiffDirectories for multi-page files.
        return dirs.size() == 1 ? dirs.first() : ImageFacts{};
    }
    if (ext == "gif") {
        // Logical screen descriptor: size, and the global colour table's size.
        ImageFacts f;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return f;
        const QByteArray h = file.read(13);
        if (h.size() < 13 || !h.startsWith("GIF8"))
            return f;
        f.width = qFromLittleEndian<quint16>(h.constData() + 6);
        f.height = qFromLittleEndian<quint16>(h.constData() + 8);
        const quint8 flags = quint8(h[10]);
        // The top bit says whether a global table exists, and the low three bits give its size as
        // a power of two: 7 means 1 << 8 = 256 colours, 0 means 2.
        f.paletteSize = (flags & 0x80) ? 1 << ((flags & 7) + 1) : 0;
        f.bitsPerPixel = 8;
        f.channels = 1;
        f.ok = true;
        return f;
    }
    // JPEG: Qt's reader keeps the component count and the JFIF density.
    ImageFacts f;
    QImageReader reader(path);
    const QImage img = reader.read();
    if (img.isNull())
        return f;
    f.width = img.width();
    f.height = img.height();
    f.grayOnly = img.format() == QImage::Format_Grayscale8 || img.allGray();
    f.paletteSize = int(img.colorCount());
    // Qt holds decoded colour in 32-bit pixels, so 24 bits and, for RGB32, 3 channels are reported
    // instead of the memory layout.
    f.bitsPerPixel = img.format() == QImage::Format_Indexed8 ? 8
                     : img.format() == QImage::Format_Grayscale8 ? 8 : 24;
    f.channels = img.format() == QImage::Format_RGB32 ? 3 : 1;
    if (ext == "jpg") {
        f.dpiX = img.dotsPerMeterX() * 0.0254;
        f.dpiY = img.dotsPerMeterY() * 0.0254;
    }
    f.ok = true;
    return f;
}

} // namespace fixtures
