// "IMAGE" mode: formats, colour depths, resolution, resizing, names and the page range.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include "ConverterRun.h"
#include "ImageFacts.h"
#include "PdfFixtures.h"

using namespace fixtures;

namespace {
// Converts generated PDF pages in image mode and compares the files with tables of expected names,
// sizes, storage layouts and pixels. The depth words here go to the converter unchanged and also
// select which pixel checks apply. initTestCase writes one three-page letter document that most
// tests only read, while pixelSize makes a page of its own for each row. Every test sends its
// output to a fresh temporary folder, so a listing of that folder shows exactly what the
// conversion produced.
const QString Mono = "Monochrome (Black and White)";
const QString Gray24 = "Grayscale 24-bit";
const QString Gray32 = "Grayscale 32-bit";
const QString Rgb24 = "Colored 24-bit, Truecolor";
const QString Rgb32 = "Colored 32-bit, Truecolor";
} // namespace

class TestConvertImage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void formatAndDepth_data();
    void formatAndDepth();
    void pixelSize_data();
    void pixelSize();
    void namesFollowThePageRange_data();
    void namesFollowThePageRange();
    void replacesOldOutputAndCreatesFolders();

private:
    QTemporaryDir m_dir;
    QString m_letter; // three letter pages: text, shapes, image
};

void TestConvertImage::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_letter = m_dir.filePath("letter.pdf");
    writePdf(m_letter.toStdString(), {samplePage(1), samplePage(2), samplePage(3)});
}

void TestConvertImage::formatAndDepth_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("depth");
    QTest::addColumn<QString>("ext");
    // The depth found in the file, which can differ from the one in the requested words when the
    // format cannot hold it.
    QTest::addColumn<int>("bitsPerPixel");
    QTest::addColumn<bool>("alpha");
    // False for GIF, which has no field for dots per inch, so the resolution check is skipped.
    QTest::addColumn<bool>("resolutionField");

    // Monochrome is 1-bit where the format has it; 32-bit is RGBA where the format holds it.
    QTest::newRow("PNG mono") << "PNG" << Mono << "png" << 1 << false << true;
    // Grey at 24 bits is stored as three equal channels, not as one 8-bit channel.
    QTest::newRow("PNG gray24") << "PNG" << Gray24 << "png" << 24 << false << true;
    QTest::newRow("PNG gray32") << "PNG" << Gray32 << "png" << 32 << true << true;
    QTest::newRow("PNG rgb24") << "PNG" << Rgb24 << "png" << 24 << false << true;
    QTest::newRow("PNG rgb32") << "PNG" << Rgb32 << "png" << 32 << true << true;
    // JPEG has no 1-bit form, so monochrome becomes a single 8-bit channel.
    QTest::newRow("JPG mono") << "JPG" << Mono << "jpg" << 8 << false << true;
    QTest::newRow("JPG gray24") << "JPG" << Gray24 << "jpg" << 24 << false << true;
    // JPEG has no alpha channel, so the 32-bit words give the same 24 bits as the 24-bit ones.
    QTest::newRow("JPG gray32") << "JPG" << Gray32 << "jpg" << 24 << false << true;
    QTest::newRow("JPG rgb24") << "JPG" << Rgb24 << "jpg" << 24 << false << true;
    QTest::newRow("JPG rgb32") << "JPG" << Rgb32 << "jpg" << 24 << false << true;
    // GIF pixels are palette indexes, expected as 8 bits for every depth. Monochrome shows in the
    // palette size instead, which the test checks separately.
    QTest::newRow("GIF mono") << "GIF" << Mono << "gif" << 8 << false << false;
    QTest::newRow("GIF gray24") << "GIF" << Gray24 << "gif" << 8 << false << false;
    QTest::newRow("GIF rgb24") << "GIF" << Rgb24 << "gif" << 8 << false << false;
    QTest::newRow("GIF rgb32") << "GIF" << Rgb32 << "gif" << 8 << false << false;
    QTest::newRow("BMP mono") << "BMP" << Mono << "bmp" << 1 << false << true;
    QTest::newRow("BMP gray24") << "BMP" << Gray24 << "bmp" << 24 << false << true;
    // The fourth byte is there in BMP but is not reported as alpha, unlike in PNG and TIFF.
    QTest::newRow("BMP gray32") << "BMP" << Gray32 << "bmp" << 32 << false << true;
    QTest::newRow("BMP rgb24") << "BMP" << Rgb24 << "bmp" << 24 << false << true;
    QTest::newRow("BMP rgb32") << "BMP" << Rgb32 << "bmp" << 32 << false << true;
    QTest::newRow("TIFF mono") << "TIFF" << Mono << "tif" << 1 << false << true;
    QTest::newRow("TIFF gray24") << "TIFF" << Gray24 << "tif" << 24 << false << true;
    QTest::newRow("TIFF gray32") << "TIFF" << Gray32 << "tif" << 32 << true << true;
    QTest::newRow("TIFF rgb24") << "TIFF" << Rgb24 << "tif" << 24 << false << true;
    QTest::newRow("TIFF rgb32") << "TIFF" << Rgb32 << "tif" << 32 << true << true;
}

// One page at 100 dpi: stored layout, resolution field, and the pixels themselves (the red
// rectangle of the sample page and the white margin), decoded by an independent reader.
void TestConvertImage::formatAndDepth()
{
    QFETCH(QString, format);
    QFETCH(QString, depth);
    QFETCH(QString, ext);
    QFETCH(int, bitsPerPixel);
    QFETCH(bool, alpha);
    QFETCH(bool, resolutionField);

    QTemporaryDir out;
    ConverterArgs args("IMAGE", m_letter, out.filePath("page.IMAGE"));
    // Selecting page 2 alone yields one file, whose name then carries no page number.
    args.set(4, "2").set(5, "2").set(16, format).set(17, "100").set(18, depth);
    const ConverterResult r = runConverter(args);
    QVERIFY2(r.exitCode == 0, r.err.constData());
    const QString file = "page." + ext;
    QCOMPARE(listTree(out.path()), QStringList{file});

    const ImageFacts f = readImageFacts(out.filePath(file));
    QVERIFY(f.ok);
    QCOMPARE(f.width, 850); // 8.5 x 11 in at 100 dpi
    QCOMPARE(f.height, 1100);
    QCOMPARE(f.bitsPerPixel, bitsPerPixel);
    QCOMPARE(f.hasAlpha, alpha);
    if (resolutionField) {
        // A tolerance is needed because some formats store whole pixels per metre: 100 dpi becomes
        // 3937, which reads back as slightly less than 100.
        QVERIFY2(qAbs(f.dpiX - 100) < 0.5 && qAbs(f.dpiY - 100) < 0.5,
                 qPrintable(QString::number(f.dpiX)));
    }
    if (format == "GIF")
        QCOMPARE(f.paletteSize, depth == Mono ? 2 : 256);

    // Both samples lie away from edges, where smoothing would blur them. Pixel 5,5 is 3.6 pt from
    // the corner. For the rectangle, 200 px is 144 pt across, and 120 pt up is 166 px in integer
    // arithmetic, so row 934 is read.
    const QImage img(out.filePath(file));
    QVERIFY(!img.isNull());
    const QColor margin = img.pixelColor(5, 5);
    // The limit is 245 and not 255, which leaves room for JPEG loss.
    QVERIFY(margin.red() > 245 && margin.green() > 245 && margin.blue() > 245);
    // The red rectangle spans 72..225 pt across and 72..171 pt up from the bottom.
    const QColor rect = img.pixelColor(200, 1100 - 120 * 100 / 72);
    const bool colour = depth == Rgb24 || depth == Rgb32;
    if (colour) {
        QVERIFY2(rect.red() > 170 && rect.green() < 80 && rect.blue() < 80,
                 qPrintable(rect.name()));
    } else if (depth == Mono) {
        // The red must fall on the black side when reduced to two levels.
        QVERIFY2(rect.lightness() < 20, qPrintable(rect.name()));
    } else {
        // The three channels must agree up to small coding errors. With the usual luma weights
        // pure red gives about 0.299 x 255 = 76, inside the range of 50 to 110.
        QVERIFY2(qAbs(rect.red() - rect.green()) < 6 && qAbs(rect.green() - rect.blue()) < 6 &&
                     rect.red() > 50 && rect.red() < 110,
                 qPrintable(rect.name()));
    }
}

void TestConvertImage::pixelSize_data()
{
    QTest::addColumn<double>("pageWidth"); // points
    QTest::addColumn<double>("pageHeight");
    QTest::addColumn<QString>("resizing");
    QTest::addColumn<int>("value"); // DPI, or the resize target
    QTest::addColumn<QSize>("expected");
    // With resizing, the resolution follows from the target size and the page size, rounded to a
    // whole number.
    QTest::addColumn<int>("storedDpi");

    QTest::newRow("letter 72 dpi") << 612.0 << 792.0 << "(None)" << 72 << QSize(612, 792) << 72;
    QTest::newRow("letter 150 dpi") << 612.0 << 792.0 << "(None)" << 150 << QSize(1275, 1650) << 150;
    // Sizes round to the nearest pixel: 842 / 72 = 11.69 gives 12, and 595 / 72 = 8.26 gives 8.
    QTest::newRow("A4 landscape 1 dpi") << 842.0 << 595.0 << "(None)" << 1 << QSize(12, 8) << 1;
    // The other side keeps the proportions: 400 x 792 / 612 = 517.6 gives 518. The resolution is
    // 400 x 72 / 612 = 47.06, stored as 47.
    QTest::newRow("letter width 400") << 612.0 << 792.0 << "Width" << 400 << QSize(400, 518) << 47;
    QTest::newRow("letter height 400") << 612.0 << 792.0 << "Height" << 400 << QSize(309, 400) << 36;
    QTest::newRow("landscape width 1000") << 842.0 << 595.0 << "Width" << 1000 << QSize(1000, 707) << 86;
    QTest::newRow("tall strip height 90") << 100.0 << 900.0 << "Height" << 90 << QSize(10, 90) << 7;
    // The smallest target: 1 x 72 / 100 = 0.72 dpi is stored as 1, while the height is 9 and
    // follows the true scale, not the rounded one.
    QTest::newRow("tall strip width 1") << 100.0 << 900.0 << "Width" << 1 << QSize(1, 9) << 1;
}

void TestConvertImage::pixelSize()
{
    QFETCH(double, pageWidth);
    QFETCH(double, pageHeight);
    QFETCH(QString, resizing);
    QFETCH(int, value);
    QFETCH(QSize, expected);
    QFETCH(int, storedDpi);

    QTemporaryDir dir;
    const QString pdf = dir.filePath("in.pdf");
    writePdf(pdf.toStdString(), {samplePage(1, pageWidth, pageHeight, false)});
    ConverterArgs args("IMAGE", pdf, dir.filePath("out/p.IMAGE"));
    args.set(16, "PNG").set(19, resizing);
    // The number goes to the DPI position without resizing and to the target position with it.
    args.set(resizing == "(None)" ? 17 : 20, QString::number(value));
    const ConverterResult r = runConverter(args);
    QVERIFY2(r.exitCode == 0, r.err.constData());
    const ImageFacts f = readImageFacts(dir.filePath("out/p.png"));
    QCOMPARE(QSize(f.width, f.height), expected);
    // PNG stores whole pixels per metre, so 1 dpi is kept as 39 and reads back as about 0.99.
    QVERIFY2(qAbs(f.dpiX - storedDpi) < 0.5, qPrintable(QString::number(f.dpiX)));
}

void TestConvertImage::namesFollowThePageRange_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<QStringList>("files");

    // -1 leaves that end of the range open. Several pages give one file each, with the page number
    // added to the name.
    QTest::newRow("all pages") << -1 << -1 << QStringList{"r-1.png", "r-2.png", "r-3.png"};
    // The numbers are those of the pages in the document, so the first file here is r-2 and not
    // r-1.
    QTest::newRow("middle to end") << 2 << -1 << QStringList{"r-2.png", "r-3.png"};
    QTest::newRow("first below 1 clamps") << 0 << 2 << QStringList{"r-1.png", "r-2.png"};
    // The range shrinks to 3..3 before names are chosen. One page is left, so the number is
    // dropped although 99 was asked for.
    QTest::newRow("last beyond the end clamps") << 3 << 99 << QStringList{"r.png"};
    QTest::newRow("one page") << 2 << 2 << QStringList{"r.png"};
    // A first page beyond the end is not pulled back to the last page: the range is empty and the
    // run is refused.
    QTest::newRow("starts after the end") << 4 << -1 << QStringList{};
    QTest::newRow("range after the end") << 5 << 9 << QStringList{};
}

void TestConvertImage::namesFollowThePageRange()
{
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(QStringList, files);

    QTemporaryDir out;
    ConverterArgs args("IMAGE", m_letter, out.filePath("r.IMAGE"));
    args.set(4, QString::number(first)).set(5, QString::number(last)).set(16, "png").set(17, "10");
    const ConverterResult r = runConverter(args);
    // An empty list marks a row that must be refused as an argument error, with code 1.
    if (files.isEmpty()) {
        QCOMPARE(r.exitCode, 1);
        // value(0) gives an empty string when there is no error line, so the check fails cleanly
        // where first() would assert or crash.
        QVERIFY(r.errorLines().value(0).contains("selects no page"));
    } else {
        QVERIFY2(r.exitCode == 0, r.err.constData());
    }
    // Checked after refusals too: they must leave the folder empty.
    QCOMPARE(listTree(out.path()), files);
}

void TestConvertImage::replacesOldOutputAndCreatesFolders()
{
    QTemporaryDir dir;
    // Neither level exists before the first run, so the converter has to create both.
    const QString folder = dir.filePath("new/nested");
    // The second run meets the file of the first. Its higher resolution makes the two
    // distinguishable: 8.5 in gives 85 px at 10 dpi and 170 px at 20 dpi, so a stale file would
    // show.
    for (int run = 0; run < 2; ++run) {
        ConverterArgs args("IMAGE", m_letter, folder + "/doc.IMAGE");
        args.set(4, "1").set(5, "1").set(16, "PNG").set(17, run == 0 ? "10" : "20");
        const ConverterResult r = runConverter(args);
        QVERIFY2(r.exitCode == 0, r.err.constData());
        // Exactly one name may remain, with no numbered copy or temporary file beside it.
        QCOMPARE(listTree(folder), QStringList{"doc.png"});
        QCOMPARE(readImageFacts(folder + "/doc.png").width, run == 0 ? 85 : 170);
    }
}

QTEST_GUILESS_MAIN(TestConvertImage)
#include "tst_convert_image.moc"
