// "MultipageTIFF" mode: one file, one directory per page, depth, compression, resolution.
#include <QTemporaryDir>
#include <QtTest>

#include <tiffio.h>

#include "ConverterRun.h"
#include "ImageFacts.h"
#include "PdfFixtures.h"

using namespace fixtures;

// Converts one three-page PDF to TIFF with varying settings and reads the result back with
// libtiff. initTestCase must run first, because it writes the PDF that both tests use; each test
// writes its output to a temporary folder of its own.
class TestConvertTiff : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void compressionAndDepth_data();
    void compressionAndDepth();
    void pageRange();

private:
    QTemporaryDir m_dir;
    QString m_pdf; // letter, A4 landscape, a small square: each directory has its own size
};

void TestConvertTiff::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_pdf = m_dir.filePath("mixed.pdf");
    writePdf(m_pdf.toStdString(),
             {samplePage(1), samplePage(2, 842, 595), samplePage(3, 288, 288, false)});
}

// compressWord and depth are what the converter is given; the three numbers are the TIFF tags and
// pixel size expected in every directory.
void TestConvertTiff::compressionAndDepth_data()
{
    QTest::addColumn<QString>("compressWord");
    QTest::addColumn<QString>("depth");
    QTest::addColumn<int>("compression");
    QTest::addColumn<int>("photometric");
    QTest::addColumn<int>("bitsPerPixel");

    const QString mono = "Monochrome (Black and White)";
    QTest::newRow("none, colour 24") << "(None)" << "Colored 24-bit, Truecolor" << COMPRESSION_NONE
                                     << PHOTOMETRIC_RGB << 24;
    QTest::newRow("none, mono") << "(None)" << mono << COMPRESSION_NONE << PHOTOMETRIC_MINISWHITE << 1;
    // Grey depths are still stored as RGB, so 24 and 32 bits give the same photometric value as
    // colour. Only monochrome and fax output become one-bit MINISWHITE.
    QTest::newRow("LZW, grey 24") << "LZW" << "Grayscale 24-bit" << COMPRESSION_LZW << PHOTOMETRIC_RGB << 24;
    QTest::newRow("LZW, colour 32") << "LZW" << "Colored 32-bit, Truecolor" << COMPRESSION_LZW
                                    << PHOTOMETRIC_RGB << 32;
    QTest::newRow("RLE, grey 32") << "RLE" << "Grayscale 32-bit" << COMPRESSION_PACKBITS
                                  << PHOTOMETRIC_RGB << 32;
    QTest::newRow("RLE, mono") << "RLE" << mono << COMPRESSION_PACKBITS << PHOTOMETRIC_MINISWHITE << 1;
    // Fax compression takes only bilevel images, whatever depth was chosen.
    QTest::newRow("CCITT3, colour 24") << "CCITT3" << "Colored 24-bit, Truecolor"
                                       << COMPRESSION_CCITTFAX3 << PHOTOMETRIC_MINISWHITE << 1;
    QTest::newRow("CCITT4, grey 32") << "CCITT4" << "Grayscale 32-bit" << COMPRESSION_CCITTFAX4
                                     << PHOTOMETRIC_MINISWHITE << 1;
    QTest::newRow("CCITT4, mono") << "CCITT4" << mono << COMPRESSION_CCITTFAX4
                                  << PHOTOMETRIC_MINISWHITE << 1;
}

void TestConvertTiff::compressionAndDepth()
{
    QFETCH(QString, compressWord);
    QFETCH(QString, depth);
    QFETCH(int, compression);
    QFETCH(int, photometric);
    QFETCH(int, bitsPerPixel);

    QTemporaryDir out;
    // The folder sub does not exist yet, so the converter has to create it.
    const QString path = out.filePath("sub/doc.tif");
    ConverterArgs args("MultipageTIFF", m_pdf, path);
    args.set(21, "90").set(22, depth).set(23, compressWord);
    const ConverterResult r = runConverter(args);
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QCOMPARE(listTree(out.path()), (QStringList{"sub", "sub/doc.tif"}));

    const QVector<ImageFacts> dirs = readTiffDirectories(path);
    QCOMPARE(dirs.size(), 3);
    // Points * 90 / 72, rounded to the nearest pixel: 612 by 792 gives 765 by 990, 842 by 595
    // gives 1052.5 by 743.75 and so 1053 by 744, and 288 gives 360.
    const QSize sizes[3] = {{765, 990}, {1053, 744}, {360, 360}}; // at 90 dpi
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(QSize(dirs[i].width, dirs[i].height), sizes[i]);
        QCOMPARE(dirs[i].compression, compression);
        QCOMPARE(dirs[i].photometric, photometric);
        QCOMPARE(dirs[i].bitsPerPixel, bitsPerPixel);
        QCOMPARE(dirs[i].dpiX, 90.0);
        QCOMPARE(dirs[i].dpiY, 90.0);
    }

    // Every directory decodes, and the first page shows its rectangle in the right place.
    TIFF *tif = TIFFOpen(path.toLocal8Bit().constData(), "r");
    QVERIFY(tif);
    int decoded = 0;
    // TIFFOpen has already loaded the first directory, so the body runs before the first
    // TIFFReadDirectory, which returns 0 after the last one.
    do {
        uint32_t w = 0, h = 0;
        TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
        // libtiff writes one packed 32-bit value per pixel, so the buffer must hold w * h of them.
        // It is sized anew for each page because the pages differ.
        QVector<uint32_t> raster(int(w * h));
        QVERIFY(TIFFReadRGBAImageOriented(tif, w, h, raster.data(), ORIENTATION_TOPLEFT, 0));
        if (decoded == 0) {
            // Five pixels in from the top left corner is 4 points at 90 dpi, inside the blank
            // margin, so red must be at full value.
            const uint32_t margin = raster[5 * int(w) + 5];
            QCOMPARE(TIFFGetR(margin), 255u);
            // PDF measures upwards from the bottom and the raster downwards from the top. 120
            // points up is 120 * 90 / 72 = 150 rows, so this is row 990 - 150 = 840, column 180,
            // which is 144 points from the left.
            const uint32_t rect = raster[int(h - 120 * 90 / 72) * int(w) + 180];
            QVERIFY(TIFFGetG(rect) < 80);
        }
        ++decoded;
    } while (TIFFReadDirectory(tif));
    TIFFClose(tif);
    QCOMPARE(decoded, 3);
}

void TestConvertTiff::pageRange()
{
    QTemporaryDir out;
    ConverterArgs args("MultipageTIFF", m_pdf, out.filePath("doc.tif"));
    // Positions 4 and 5 are the first and last page. The document ends at page 3, so asking for 2
    // to 5 must give pages 2 and 3 without an error.
    args.set(4, "2").set(5, "5").set(21, "30").set(23, "LZW");
    const ConverterResult r = runConverter(args);
    QVERIFY2(r.exitCode == 0, r.err.constData());
    const QVector<ImageFacts> dirs = readTiffDirectories(out.filePath("doc.tif"));
    QCOMPARE(dirs.size(), 2);
    // At 30 dpi page 2 is 842 * 30 / 72 = 350.8 by 247.9, rounded to 351 by 248, and page 3 is 288
    // * 30 / 72 = 120. The sizes show which pages were taken and in what order.
    QCOMPARE(QSize(dirs[0].width, dirs[0].height), QSize(351, 248));
    QCOMPARE(QSize(dirs[1].width, dirs[1].height), QSize(120, 120));
}

QTEST_GUILESS_MAIN(TestConvertTiff)
#include "tst_convert_tiff.moc"
