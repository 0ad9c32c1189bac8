#pragma once
#include <QString>
#include <QVector>

// What an output image file says about itself, read with the format's own library (libpng,
// libtiff) or from the header (BMP), else through Qt's image readers.
namespace fixtures {

struct ImageFacts {
    bool ok = false;
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;  // as stored: 1, 8 (palette or grey), 24, 32
    int channels = 0;      // stored samples per pixel (palette images: 1)
    bool hasAlpha = false;
    bool grayOnly = false; // a grey or bilevel image format
    int paletteSize = 0;   // GIF and 1-bit BMP
    double dpiX = 0;       // 0 when the file has no resolution field
    double dpiY = 0;
    int compression = 0;   // TIFF compression tag
    int photometric = -1;  // TIFF
};

ImageFacts readImageFacts(const QString &path);

// One facts entry per TIFF directory.
QVector<ImageFacts> readTiffDirectories(const QString &path);

} // namespace fixtures
