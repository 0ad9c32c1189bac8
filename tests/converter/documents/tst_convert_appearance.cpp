// What the documents show besides plain text, read back from the real Convert.dll: images of
// every kind and transparency, names from the PDF that must stay text, right-to-left lines,
// links, fonts.
#include "AppearanceFixtures.h"
#include "ConverterRun.h"
#include "DocumentFixtures.h"
#include "PdfFixtures.h"

#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

using namespace fixtures;

namespace {

// A file that cannot be opened reads as empty, so a missing output shows up in the checks on its
// contents.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The .doc "Exact" makes of `pdf` (beside it); empty when the run fails.
QByteArray exactRtf(const QString &pdf)
{
    const QFileInfo in(pdf);
    const QString doc = in.path() + "/" + in.completeBaseName() + "-exact.doc";
    ConverterArgs args("WORD", pdf, doc);
    args.set(6, "Exact");
    return runConverter(args).exitCode == 0 ? readAll(doc) : QByteArray();
}

// The pictures embedded in an HTML file as data URIs.
QList<QImage> htmlImages(const QString &html)
{
    // Pictures come in the order of the file. Data that does not decode stays in the list as a
    // null image, so the count still tells how many were embedded.
    QList<QImage> images;
    auto it = QRegularExpression("src=\"data:image/(?:png|jpeg);base64,([A-Za-z0-9+/=]+)\"").globalMatch(html);
    while (it.hasNext())
        images << QImage::fromData(QByteArray::fromBase64(it.next().captured(1).toLatin1()));
    return images;
}

// Compares colour only, not alpha. The 40 steps per channel leave room for colour conversion and
// edge blending: (255, 0, 0) is near (230, 20, 20), while mid grey and white, 127 apart, are not.
bool near(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) <= 40 && std::abs(a.green() - b.green()) <= 40
           && std::abs(a.blue() - b.blue()) <= 40;
}

// std::string carries its length, so zero bytes in the samples are repeated like any others.
std::string repeat(int count, const std::string &bytes)
{
    std::string s;
    for (int i = 0; i < count; ++i)
        s += bytes;
    return s;
}

// 8 x 4 samples: the left half `left`, the right half `right` (each one pixel's bytes).
std::string halves(const std::string &left, const std::string &right)
{
    // Four rows of eight pixels. Whole-byte samples need no padding at the row's end:
    // halves("\xFF", one zero byte) is FF FF FF FF 00 00 00 00 four times, 32 bytes.
    return repeat(4, repeat(4, left) + repeat(4, right));
}

// Grey of the same 8 x 4 size as the images. As a soft mask, a sample of FF shows the image's
// pixel and 00 hides it.
const std::string kSmask = "/Type /XObject /Subtype /Image /Width 8 /Height 4 /ColorSpace /DeviceGray "
                           "/BitsPerComponent 8";

} // namespace

class TestConvertAppearance : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    // Qt Test runs this first and skips the tests if it fails, so none of them has to check the
    // directory again.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // Every kind of image reaches the document as the page shows it: masks applied, colour
    // spaces converted, composited on white in Word; HTML keeps transparent pixels.
    void imageKinds_data()
    {
        // Each row describes an image in two halves and the colour each half must have on the
        // page.
        QTest::addColumn<QByteArray>("dict");
        QTest::addColumn<QByteArray>("samples");
        QTest::addColumn<QByteArray>("extraDict");   // object 7
        QTest::addColumn<QByteArray>("extraStream");
        QTest::addColumn<QColor>("left");
        QTest::addColumn<QColor>("right");
        QTest::addColumn<bool>("rightClear"); // transparent in HTML

        // This red is a compromise for near(): pure RGB red is 25 steps or less away in each
        // channel, and a duller red out of CMYK fits as well.
        const QColor black(0, 0, 0), white(255, 255, 255), red(230, 20, 20), blue(0, 0, 255);
        const std::string size = "/Width 8 /Height 4 /BitsPerComponent 8 ";
        // In a stencil mask a 0 bit paints and a 1 bit leaves the page alone. 0F is 00001111, so
        // the left four pixels take the fill colour, black, and the right four stay clear. One
        // byte makes a row.
        QTest::newRow("stencil mask") << QByteArray("/Width 8 /Height 4 /BitsPerComponent 1 /ImageMask true")
                                      << QByteArray(4, '\x0F') << QByteArray() << QByteArray()
                                      << black << white << true;
        // All samples are black, so the right half turns white or clear only if the mask is
        // applied. The zero byte is spelled std::string(1, '\0') because the literal "\0" would
        // become an empty string.
        QTest::newRow("grey with soft mask")
            << QByteArray::fromStdString(size + "/ColorSpace /DeviceGray /SMask 7 0 R")
            << QByteArray::fromStdString(repeat(32, std::string(1, '\0')))
            << QByteArray::fromStdString(kSmask) << QByteArray::fromStdString(halves("\xFF", std::string(1, '\0')))
            << black << white << true;
        // The length 3 keeps the two zero bytes of the red pixel, at which a plain literal would
        // be cut off.
        QTest::newRow("rgb with soft mask")
            << QByteArray::fromStdString(size + "/ColorSpace /DeviceRGB /SMask 7 0 R")
            << QByteArray::fromStdString(repeat(32, std::string("\xFF\0\0", 3)))
            << QByteArray::fromStdString(kSmask) << QByteArray::fromStdString(halves("\xFF", std::string(1, '\0')))
            << red << white << true;
        // The palette has two entries, index 0 FF0000 and index 1 0000FF. Samples read as grey
        // instead of as indexes would make both halves nearly black.
        QTest::newRow("indexed")
            << QByteArray::fromStdString(size + "/ColorSpace [/Indexed /DeviceRGB 1 <FF00000000FF>]")
            << QByteArray::fromStdString(halves(std::string(1, '\0'), "\x01")) << QByteArray() << QByteArray()
            << red << blue << false;
        // The samples are amounts of one ink. The function in object 7 turns 1 into full magenta
        // and yellow, which is red, and 0 into no ink, which is white. Read as grey, FF would come
        // out white and 00 black.
        QTest::newRow("separation")
            << QByteArray::fromStdString(size + "/ColorSpace [/Separation /Spot /DeviceCMYK 7 0 R]")
            << QByteArray::fromStdString(halves("\xFF", std::string(1, '\0')))
            << QByteArray("<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 1 1 0] /N 1 >>")
            << QByteArray() << red << white << false;
        // Four bytes per pixel: magenta and yellow in full give red, no ink at all gives white.
        QTest::newRow("cmyk")
            << QByteArray::fromStdString(size + "/ColorSpace /DeviceCMYK")
            << QByteArray::fromStdString(halves(std::string("\0\xFF\xFF\0", 4), std::string(4, '\0')))
            << QByteArray() << QByteArray() << red << white << false;
        // /Mask [0 0] makes every sample of value 0 transparent, so the right half shows the
        // page's white although its own colour is black. 80 is 128, the grey of the left half.
        QTest::newRow("colour key")
            << QByteArray::fromStdString(size + "/ColorSpace /DeviceGray /Mask [0 0]")
            << QByteArray::fromStdString(halves("\x80", std::string(1, '\0'))) << QByteArray() << QByteArray()
            << QColor(128, 128, 128) << white << true;
        // /Decode [1 0] swaps the meaning of the bits: 0 on the left becomes white and 1 on the
        // right black. The bytes are those of the stencil mask, but nothing here is transparent.
        QTest::newRow("grey, 1 bit, inverted")
            << QByteArray("/Width 8 /Height 4 /BitsPerComponent 1 /ColorSpace /DeviceGray /Decode [1 0]")
            << QByteArray(4, '\x0F') << QByteArray() << QByteArray() << white << black << false;
    }

    void imageKinds()
    {
        QFETCH(QByteArray, dict);
        QFETCH(QByteArray, samples);
        QFETCH(QByteArray, extraDict);
        QFETCH(QByteArray, extraStream);
        QFETCH(QColor, left);
        QFETCH(QColor, right);
        QFETCH(bool, rightClear);
        const QString pdf = m_dir.filePath("image.pdf");
        std::vector<docfix::PdfObject> extra;
        // The mask or function must become object 7, to which the image's dictionary refers; rows
        // without one pass no further object.
        if (!extraDict.isEmpty())
            extra.push_back({extraDict.toStdString(), extraStream.toStdString()});
        docfix::writeImagePage(pdf, dict.toStdString(), samples.toStdString(), extra);

        // A failed check leaves only this lambda. Qt Test has recorded the failure by then, and
        // the test goes on to the next output.
        auto check = [&](const QImage &img, bool keepsAlpha) {
            // The image must come through with its own 8 x 4 pixels, not redrawn at the size it
            // has on the page.
            QCOMPARE(img.size(), QSize(8, 4));
            // One pixel well inside each half, away from the border between columns 3 and 4.
            const QColor l = img.pixelColor(1, 1), r = img.pixelColor(6, 2);
            QVERIFY2(near(l, left) && l.alpha() >= 250, qPrintable(l.name(QColor::HexArgb)));
            // A clear pixel's colour means nothing, so only its alpha is checked. Where
            // transparency is not kept, the pixel must be opaque and show the white behind it.
            if (keepsAlpha && rightClear)
                QVERIFY2(r.alpha() == 0, qPrintable(r.name(QColor::HexArgb)));
            else
                QVERIFY2(near(r, right) && r.alpha() >= 250, qPrintable(r.name(QColor::HexArgb)));
        };

        const QString doc = m_dir.filePath("image.doc");
        ConverterResult r = runConverter(ConverterArgs("WORD", pdf, doc));
        QVERIFY2(!r.crashed && r.exitCode == 0, r.err.constData());
        // An image that is converted must not be reported as a problem as well.
        QVERIFY2(r.warningLines().isEmpty(), r.err.constData());
        const docfix::RtfDocument rtf = docfix::parseRtf(readAll(doc));
        QVERIFY(rtf.valid);
        QCOMPARE(rtf.pictures.size(), 1);
        // Word gets the picture on white, so the right half must be opaque here even in the rows
        // with a mask.
        check(QImage::fromData(rtf.pictures.first().data), false);

        const QString html = m_dir.filePath("image.html");
        ConverterArgs args("HTML", pdf, html);
        // htmlImages() finds data URIs only, so the run asks for the images inside the HTML file.
        args.set(12, "PreserveImages").set(13, "IncludeImagesInHTML");
        r = runConverter(args);
        QVERIFY2(!r.crashed && r.exitCode == 0, r.err.constData());
        const QList<QImage> images = htmlImages(QString::fromUtf8(readAll(html)));
        QCOMPARE(images.size(), 1);
        check(images.first(), true);
    }

    // A stencil mask is a pixmap of alpha alone; converting it as if it were grey read past its
    // end and crashed on large ones.
    void largeStencilMask()
    {
        const int side = 3000;
        // A row takes (3000 + 7) / 8 = 375 bytes, the image 1,125,000. qCompress() puts a
        // four-byte length before the zlib stream; FlateDecode expects the stream alone, so those
        // bytes are cut off.
        const QByteArray rows = qCompress(QByteArray((side + 7) / 8 * side, '\x0F')).mid(4); // zlib stream
        const QString pdf = m_dir.filePath("stencil.pdf");
        // Width and height are written out here and must agree with `side`, from which the data
        // was made.
        docfix::writeImagePage(pdf,
                               "/Width 3000 /Height 3000 /BitsPerComponent 1 /ImageMask true /Filter /FlateDecode",
                               rows.toStdString());
        for (const char *mode : {"WORD", "HTML"}) {
            const QString out = m_dir.filePath(QString("stencil.") + (mode[0] == 'W' ? "doc" : "html"));
            ConverterArgs args(mode, pdf, out);
            if (mode[0] == 'H')
                args.set(13, "IncludeImagesInHTML");
            const ConverterResult r = runConverter(args);
            QVERIFY2(!r.crashed && r.exitCode == 0, qPrintable(mode + QString(": %1 ").arg(r.exitCode) + r.err));
            // A clean exit is not enough, since the image could have been left out: the output
            // must hold a PNG.
            QVERIFY(readAll(out).contains(mode[0] == 'W' ? "\\pngblip" : "data:image/png"));
        }
    }

    // A font name is the PDF's own text: in HTML it cannot leave its CSS string or its
    // attribute, in RTF it cannot leave its font table entry.
    void fontNamesStayText()
    {
        const QString pdf = m_dir.filePath("evil.pdf");
        // /BaseFont Evil'";}</span><script>x</script>body{background:url(http://x/)}
        const std::string name = "/Evil#27#22#3B#7D#3C#2Fspan#3E#3Cscript#3Ex#3C#2Fscript#3Ebody#7B"
                                 "background#3Aurl#28http#3A#2F#2Fx#2F#29#7D";
        std::string content = "BT /F2 12 Tf 72 700 Td (Named font text.) Tj ET\n";
        fixtures::writeFile(pdf.toStdString(),
            fixtures::rawPdf({
                "<< /Type /Catalog /Pages 2 0 R >>",
                "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                "/Resources << /Font << /F2 5 0 R >> >> >>",
                fixtures::streamObject(content),
                "<< /Type /Font /Subtype /Type1 /BaseFont " + name + " /Encoding /WinAnsiEncoding >>",
            }));
        const QString html = m_dir.filePath("evil.html");
        ConverterResult r = runConverter(ConverterArgs("HTML", pdf, html));
        QCOMPARE(r.exitCode, 0);
        const QString text = QString::fromUtf8(readAll(html));
        QVERIFY(text.contains("Named font text."));
        QVERIFY2(!text.contains("<script") && !text.contains("url(") && !text.contains("}body{"),
                 qPrintable(text));
        // Every style attribute is one family declaration's worth of quoted text.
        auto it = QRegularExpression("style=\"([^\"]*)\"").globalMatch(text);
        while (it.hasNext()) {
            const QString style = docfix::htmlUnescape(it.next().captured(1));
            QVERIFY2(!style.contains(QRegularExpression("[{}()<>]")), qPrintable(style));
        }

        const QString doc = m_dir.filePath("evil.doc");
        r = runConverter(ConverterArgs("WORD", pdf, doc));
        QCOMPARE(r.exitCode, 0);
        const docfix::RtfDocument rtf = docfix::parseRtf(readAll(doc));
        QVERIFY(rtf.valid);
        QVERIFY(rtf.allText().contains("Named font text."));
        QVERIFY(!rtf.allText().contains("Evil"));
    }
    // Right-to-left lines in logical order, presentation forms as base letters, written as
    // right-to-left paragraphs with the complex-script size; a left-to-right line stays as it is.
    void rightToLeft()
    {
        const QString pdf = m_dir.filePath("rtl.pdf");
        docfix::writeRightToLeft(pdf);
        const QString hebrew = QString::fromUtf8(docfix::hebrewLine);
        const QString arabic = QString::fromUtf8(docfix::arabicLine);

        for (const char *layout : {"Flowing", "Exact"}) {
            const QString doc = m_dir.filePath(QString("rtl-%1.doc").arg(layout));
            ConverterArgs args("WORD", pdf, doc);
            args.set(6, layout);
            const ConverterResult r = runConverter(args);
            QCOMPARE(r.exitCode, 0);
            const docfix::RtfDocument rtf = docfix::parseRtf(readAll(doc));
            QVERIFY(rtf.valid);
            QVERIFY2(!rtf.allText().contains(QChar(0xFFFD)), qPrintable(rtf.allText()));
            int seen = 0;
            for (const docfix::RtfParagraph &p : rtf.paragraphs) {
                const QString text = p.text.trimmed();
                if (text == hebrew || text == arabic) {
                    ++seen;
                    QVERIFY2(p.hasControl("rtlpar") && p.hasControl("qr") && p.hasControl("rtlch") && p.hasControl("afs40"),
                             qPrintable(layout + (": " + p.controls.join(' '))));
                } else if (text == "Left to right line.") {
                    ++seen;
                    QVERIFY(!p.hasControl("rtlpar"));
                }
            }
            QVERIFY2(seen == 3, qPrintable(layout + (": " + rtf.allText())));
        }

        const QString html = m_dir.filePath("rtl.html");
        QCOMPARE(runConverter(ConverterArgs("HTML", pdf, html)).exitCode, 0);
        const QString page = QString::fromUtf8(readAll(html));
        QVERIFY2(docfix::inOrder(docfix::htmlText(page), {hebrew, arabic, "Left to right line."}),
                 qPrintable(docfix::htmlText(page)));
        QVERIFY(QRegularExpression("<p dir=\"rtl\">[^\\n]*" + hebrew.section(' ', 0, 0)).match(page).hasMatch());
        QVERIFY(QRegularExpression("<p>[^\\n]*Left to right line").match(page).hasMatch());

        const QString xls = m_dir.filePath("rtl.xls");
        QCOMPARE(runConverter(ConverterArgs("EXCEL", pdf, xls)).exitCode, 0);
        QString error;
        const QList<docfix::XlsSheet> sheets = docfix::readXls(xls, &error);
        QVERIFY2(sheets.size() == 1, qPrintable(error));
        QStringList texts;
        for (const docfix::XlsCell &c : sheets.first().cells)
            texts << c.text;
        const QString all = texts.join(' ');
        QVERIFY2(all.contains(hebrew.section(' ', 0, 1)) && all.contains(arabic), qPrintable(all));
    }
    // Drawings: "Exact" draws plain paths (the bar, the boxes) as the reader's own shapes behind
    // the text frames (exactPlainPathsAreShapes); Flowing and HTML keep vector figures (here a
    // coloured bar) as pictures in reading order, but not a box around text, which is the table
    // layout's, nor a check box, which stays with its label.
    void drawings()
    {
        const QString pdf = m_dir.filePath("drawings.pdf");
        const std::string content = fixtures::text("F1", 14, 72, 740, "Form title")
                                    + "0.9 0.1 0.1 rg 72 700 300 16 re f 0 g\n"
                                      "0 G 1 w 72 600 10 10 re S\n"
                                    + fixtures::text("F1", 12, 90, 601, "Agree")
                                    + "1 w 70 500 200 20 re S\n" + fixtures::text("F1", 12, 76, 506, "Name");
        fixtures::writeFile(pdf.toStdString(), docfix::pagePdf(content, ""));

        const QByteArray rtf = exactRtf(pdf);
        QVERIFY(!rtf.isEmpty());
        const docfix::RtfDocument doc = docfix::parseRtf(rtf);
        QVERIFY(doc.valid);
        QVERIFY(doc.pictures.isEmpty()); // nothing but plain paths: no picture
        int lines = 0, areas = 0;
        for (const docfix::RtfShape &s : docfix::rtfShapes(rtf)) {
            QVERIFY(s.behindText);
            lines += s.type == 20 && s.line == 0;
            areas += s.type == 1 && s.fill == 0xE61A1A && qAbs(s.box.left() - 72) < 0.2 &&
                     qAbs(s.box.top() - 76) < 0.2 && qAbs(s.box.width() - 300) < 0.2 &&
                     qAbs(s.box.height() - 16) < 0.2;
        }
        QCOMPARE(lines, 8); // the sides of the check box and of the ruled box
        QCOMPARE(areas, 1);
        QVERIFY(docfix::inOrder(doc.allText(), {"Form title", "Agree", "Name"}));

        // Flowing: the bar as a picture; the check box as a box character on its label's line;
        // the ruled box around "Name" neither.
        const QString flowing = m_dir.filePath("drawings.doc");
        QCOMPARE(runConverter(ConverterArgs("WORD", pdf, flowing)).exitCode, 0);
        const docfix::RtfDocument flow = docfix::parseRtf(readAll(flowing));
        QCOMPARE(flow.pictures.size(), 1);
        QVERIFY(qAbs(flow.pictures[0].widthGoal / 20.0 - 300) <= 1);
        const QImage bar = QImage::fromData(flow.pictures[0].data);
        QVERIFY(near(bar.pixelColor(bar.width() / 2, bar.height() / 2), QColor(230, 25, 25)));
        QVERIFY2(flow.allText().contains(QString::fromUtf8("\u2610 Agree")), qPrintable(flow.allText()));

        const QString html = m_dir.filePath("drawings.html");
        ConverterArgs htmlArgs("HTML", pdf, html);
        htmlArgs.set(12, "PreserveImages").set(13, "IncludeImagesInHTML");
        QCOMPARE(runConverter(htmlArgs).exitCode, 0);
        const QString text = QString::fromUtf8(readAll(html));
        QCOMPARE(htmlImages(text).size(), 1);
        const qsizetype title = text.indexOf("Form title"), image = text.indexOf("<img"),
                        agree = text.indexOf(QString::fromUtf8("\u2610 Agree"));
        QVERIFY2(title >= 0 && title < image && image < agree, qPrintable(text));
    }

    // A page of charts, 5,000 vector paths: 100 small charts of 50 paths each (a frame, bars,
    // a line of slanted segments, dots drawn as curves), a caption under each. Every chart is a
    // picture of its own, the size of its frame; none is left out, and the captions stay whole.
    void pageOfCharts_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("layout");
        QTest::newRow("Word Flowing") << "WORD" << "Flowing";
        QTest::newRow("Word Continuous") << "WORD" << "Continuous";
        QTest::newRow("HTML") << "HTML" << "";
    }
    void pageOfCharts()
    {
        QFETCH(QString, mode);
        QFETCH(QString, layout);
        const QString pdf = m_dir.filePath("charts.pdf");
        if (!QFile::exists(pdf)) {
            std::string c;
            int paths = 0;
            auto num = [](double v) { return QByteArray::number(v, 'f', 2).toStdString(); };
            for (int k = 0; k < 100; ++k) {
                const double x = 40 + (k % 10) * 55, y = 730 - (k / 10) * 72; // the frame's top left
                c += "0 G 0.5 w " + num(x) + " " + num(y - 40) + " 40 40 re S\n";
                for (int i = 0; i < 9; ++i) // bars
                    c += "0.2 0.4 0.8 rg " + num(x + 1 + 4.3 * i) + " " + num(y - 40) + " 3 "
                         + num(5 + (i * 7 % 30)) + " re f\n";
                for (int i = 0; i < 20; ++i) // the line, segment by segment
                    c += "0.8 0.1 0.1 RG " + num(x + 2 * i) + " " + num(y - 20 + 8 * std::sin(i * 0.7)) + " m "
                         + num(x + 2 * i + 2) + " " + num(y - 20 + 8 * std::sin(i * 0.7 + 0.7)) + " l S\n";
                for (int i = 0; i < 20; ++i) { // dots
                    const double cx = x + 2 + (i * 13 % 36), cy = y - 4 - (i * 7 % 34), r = 0.8, h = 0.44;
                    c += "0.1 0.6 0.2 rg " + num(cx + r) + " " + num(cy) + " m " + num(cx + r) + " " + num(cy + h)
                         + " " + num(cx + h) + " " + num(cy + r) + " " + num(cx) + " " + num(cy + r) + " c "
                         + num(cx - h) + " " + num(cy + r) + " " + num(cx - r) + " " + num(cy + h) + " "
                         + num(cx - r) + " " + num(cy) + " c " + num(cx - r) + " " + num(cy - h) + " "
                         + num(cx - h) + " " + num(cy - r) + " " + num(cx) + " " + num(cy - r) + " c f\n";
                }
                paths += 1 + 9 + 20 + 20;
                c += "0 g " + fixtures::text("F1", 6, x, y - 50, "Chart " + std::to_string(k + 1));
            }
            QCOMPARE(paths, 5000);
            fixtures::writeFile(pdf.toStdString(), docfix::pagePdf(c, ""));
        }
        const QString out = m_dir.filePath("charts." + QString(mode == "HTML" ? "html" : "doc"));
        ConverterArgs args(mode, pdf, out);
        if (mode == "HTML")
            args.set(12, "PreserveImages").set(13, "IncludeImagesInHTML");
        else
            args.set(6, layout);
        const ConverterResult r = runConverter(args);
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.warningLines().isEmpty(), qPrintable(r.warningLines().join('\n')));
        QList<QImage> pictures;
        QString text;
        if (mode == "HTML") {
            const QString html = QString::fromUtf8(readAll(out));
            pictures = htmlImages(html);
            text = docfix::htmlText(html);
        } else {
            const docfix::RtfDocument doc = docfix::parseRtf(readAll(out));
            QVERIFY(doc.valid);
            for (const docfix::RtfPicture &p : doc.pictures) {
                QVERIFY(qAbs(p.widthGoal / 20.0 - 40.5) <= 1.5 && qAbs(p.heightGoal / 20.0 - 40.5) <= 1.5);
                pictures << QImage::fromData(p.data);
            }
            text = doc.allText();
        }
        QCOMPARE(pictures.size(), 100);
        for (const QImage &p : pictures)
            QVERIFY(!p.isNull() && qAbs(p.width() - 84) <= 3 && qAbs(p.height() - 84) <= 3); // 150 dpi
        QStringList captions;
        for (int k = 1; k <= 100; ++k)
            captions << QString("Chart %1").arg(k);
        QVERIFY2(docfix::inOrder(text, captions), qPrintable(text));
    }
    // "Exact" draws each plain path (a stroke or a fill of boxes along the axes, opaque, clipped
    // by rectangles only) as the reader's own line or rectangle, at its place, width and colour,
    // so that a reader printing the document draws thin rules as the PDF's viewers do; strokes
    // stay lines, whose sides meet at the corners of a box. A curve and a rule clipped by a
    // triangle stay in the picture behind the text, which covers only them, drawn at 150 dpi.
    void exactPlainPathsAreShapes()
    {
        const QString pdf = m_dir.filePath("rules.pdf");
        docfix::writeRulesPage(pdf);
        const QByteArray rtf = exactRtf(pdf);
        QVERIFY(!rtf.isEmpty());
        const docfix::RtfDocument doc = docfix::parseRtf(rtf);
        QVERIFY(doc.valid);
        struct Expected {
            int type;
            QRectF box;
            int fill, line;
            double width;
        };
        const Expected expected[] = {
            {20, QRectF(QPointF(72, 92), QPointF(540, 92)), -1, 0, 0.5},
            {20, QRectF(QPointF(71.6, 112), QPointF(272.4, 112)), -1, 0, 0.8},
            {20, QRectF(QPointF(272, 111.6), QPointF(272, 152.4)), -1, 0, 0.8},
            {20, QRectF(QPointF(71.6, 152), QPointF(272.4, 152)), -1, 0, 0.8},
            {20, QRectF(QPointF(72, 111.6), QPointF(72, 152.4)), -1, 0, 0.8},
            {1, QRectF(QPointF(72, 291), QPointF(372, 292)), 0x808080, -1, 0},
            {1, QRectF(QPointF(72, 362), QPointF(172, 392)), 0xE61A1A, -1, 0},
            {20, QRectF(QPointF(56.7, 204.7), QPointF(56.7, 384.75)), -1, 0, 0.75},
        };
        QList<docfix::RtfShape> shapes = docfix::rtfShapes(rtf);
        QVERIFY(!shapes.isEmpty());
        const docfix::RtfShape picture = shapes.takeFirst(); // lowest in the page's stack
        QCOMPARE(picture.type, 75);
        QCOMPARE(shapes.size(), qsizetype(std::size(expected)));
        auto close = [](const QRectF &a, const QRectF &b) {
            return qAbs(a.left() - b.left()) < 0.1 && qAbs(a.top() - b.top()) < 0.1 &&
                   qAbs(a.right() - b.right()) < 0.1 && qAbs(a.bottom() - b.bottom()) < 0.1;
        };
        for (const Expected &e : expected) {
            const bool found =
                std::any_of(shapes.begin(), shapes.end(), [&](const docfix::RtfShape &s) {
                    return s.type == e.type && close(s.box, e.box) && s.fill == e.fill &&
                           s.line == e.line && qAbs(s.lineWidth - e.width) < 0.01 && s.behindText;
                });
            QVERIFY2(
                found,
                qPrintable(
                    QString("type %1 at %2,%3").arg(e.type).arg(e.box.left()).arg(e.box.top())));
        }
        // The picture: the circle (370..430, 162..222) and the clipped rule (y 312) only.
        QCOMPARE(doc.pictures.size(), 1);
        QVERIFY2(picture.box.left() > 285 && picture.box.left() < 372 && picture.box.top() > 150 &&
                     picture.box.top() < 163 && picture.box.right() < 435 &&
                     picture.box.bottom() < 345 && picture.box.bottom() > 311,
                 qPrintable(QString("%1 %2 %3 %4")
                                .arg(picture.box.left())
                                .arg(picture.box.top())
                                .arg(picture.box.right())
                                .arg(picture.box.bottom())));
        const QImage drawn = QImage::fromData(doc.pictures.first().data);
        const double scale = drawn.width() / picture.box.width();
        QVERIFY(scale > 1.5 && scale < 2.5); // 150 dpi
        auto darkest = [&](double x, double y) {
            int best = 255;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx)
                    best = std::min(best, qGray(drawn.pixel(
                                              qBound(0, int((x - picture.box.left()) * scale) + dx,
                                                     drawn.width() - 1),
                                              qBound(0, int((y - picture.box.top()) * scale) + dy,
                                                     drawn.height() - 1))));
            return best;
        };
        QVERIFY(darkest(370, 192) < 100); // the circle's left side
        QVERIFY(darkest(350, 312) < 100); // the clipped rule inside the triangle
        QVERIFY(darkest(400, 192) > 240); // the circle's inside
        QVERIFY(docfix::inOrder(doc.allText(), {"Rules and boxes"}));
    }

    // A table set sideways is read turned, and what the page paints turns with its text: in
    // "Exact" the table's rules run along its rows.
    void sidewaysRuledTableKeepsItsRules()
    {
        // Drawn in a coordinate system turned a quarter to the left: its text runs up the page.
        std::string content = "q 0 1 -1 0 612 0 cm 0 G 1 w\n";
        const int xs[] = {100, 250, 400, 550}, ys[] = {500, 470, 440, 410};
        for (int y : ys)
            content += std::to_string(xs[0]) + " " + std::to_string(y) + " m " + std::to_string(xs[3]) + " "
                       + std::to_string(y) + " l S\n";
        for (int x : xs)
            content += std::to_string(x) + " " + std::to_string(ys[0]) + " m " + std::to_string(x) + " "
                       + std::to_string(ys[3]) + " l S\n";
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                content += fixtures::text("F1", 12, float(xs[c] + 8), float(ys[r] - 20),
                                          std::string(1, char('A' + c)) + std::to_string(r + 1) + " cell");
        content += "Q\n";
        const QString pdf = m_dir.filePath("sideways.pdf");
        fixtures::writeFile(pdf.toStdString(), docfix::pagePdf(content, ""));

        const QByteArray written = exactRtf(pdf);
        QVERIFY(!written.isEmpty());
        const docfix::RtfDocument doc = docfix::parseRtf(written);
        QVERIFY(doc.valid);
        QVERIFY2(
            docfix::inOrder(doc.allText(), {"A1 cell", "B1 cell", "C1 cell", "A2 cell", "C3 cell"}),
            qPrintable(doc.allText()));
        QVERIFY(doc.pictures.isEmpty()); // the rules are shapes, and there is nothing else
        // Four rules across, as long as the rows, and four down, as high as the table.
        int across = 0, down = 0;
        for (const docfix::RtfShape &r : docfix::rtfShapes(written)) {
            QCOMPARE(r.type, 20);
            across += r.box.height() == 0 && qAbs(r.box.width() - 450) < 1;
            down += r.box.width() == 0 && qAbs(r.box.height() - 90) < 1;
        }
        QCOMPARE(across, 4);
        QCOMPARE(down, 4);
    }

    // An image drawn inside a soft mask's definition only shapes the mask: it is not a picture
    // of the document. Only the picture the page shows through the mask is one.
    void softMaskImagesAreNotContent_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("Word") << "WORD";
        QTest::newRow("HTML") << "HTML";
    }
    void softMaskImagesAreNotContent()
    {
        QFETCH(QString, mode);
        // Both halves alike make one plain red image; E6 19 19 is (230, 25, 25), the colour looked
        // for at the end.
        const std::string red = halves("\xE6\x19\x19", "\xE6\x19\x19");
        const std::string grey = repeat(32, "\xF0");
        // The page draws a form whose graphics state has a soft mask: a luminosity group that
        // draws a grey image.
        const std::string content = fixtures::text("F1", 12, 72, 700, "Picture through a mask.") + "q /Im1 Do Q\n";
        const std::string picture = "/Type /XObject /Subtype /Image /Width 8 /Height 4 /ColorSpace /DeviceRGB "
                                    "/BitsPerComponent 8";
        // These become objects 6 to 10 in list order, and the references rely on it: 6 is the form
        // the page draws, 7 its graphics state, 8 the mask's group, 9 the red picture and 10 the
        // grey image. Entries with a stream give only the inside of their dictionary; the plain
        // object 7 brings its own brackets.
        const std::vector<docfix::PdfObject> extra{
            {"/Type /XObject /Subtype /Form /BBox [0 0 612 792] "
             "/Resources << /ExtGState << /GS1 7 0 R >> /XObject << /Pic 9 0 R >> >>",
             "q /GS1 gs 200 0 0 100 72 500 cm /Pic Do Q\n"},
            {"<< /Type /ExtGState /SMask << /Type /Mask /S /Luminosity /G 8 0 R >> >>", ""},
            {"/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Group << /S /Transparency /CS /DeviceGray >> "
             "/Resources << /XObject << /M 10 0 R >> >>",
             "q 200 0 0 100 72 500 cm /M Do Q\n"},
            {picture, red},
            {kSmask, grey},
        };
        const QString pdf = m_dir.filePath("softmask.pdf");
        fixtures::writeFile(pdf.toStdString(), docfix::pagePdf(content, "", extra));

        QList<QImage> images;
        if (mode == "WORD") {
            const QString out = m_dir.filePath("softmask.doc");
            QCOMPARE(runConverter(ConverterArgs("WORD", pdf, out)).exitCode, 0);
            for (const docfix::RtfPicture &p : docfix::parseRtf(readAll(out)).pictures)
                images << QImage::fromData(p.data);
        } else {
            const QString out = m_dir.filePath("softmask.html");
            ConverterArgs args("HTML", pdf, out);
            args.set(12, "PreserveImages").set(13, "IncludeImagesInHTML");
            QCOMPARE(runConverter(args).exitCode, 0);
            images = htmlImages(QString::fromUtf8(readAll(out)));
        }
        // A second image would be the mask's grey one.
        QCOMPARE(images.size(), 1);
        // The mask's grey is 240 of 255. Even with that applied over white, red stays near: its 25
        // would become about 39.
        QVERIFY(near(images.first().pixelColor(images.first().width() / 2, images.first().height() / 2),
                     QColor(230, 25, 25)));
    }

    // "Exact" narrows a line whose font the reader lays out wider than the PDF does, so that it
    // stays in its frame, and widens one it lays out narrower, so that it ends where the PDF's
    // does; a line that fits, or in a family whose widths are not known, is left, and one too
    // narrow to be narrowed that far is drawn in the page's picture, never wrapped.
    void exactFitsLineWidths_data()
    {
        QTest::addColumn<QByteArray>("baseFont");
        QTest::addColumn<int>("width"); // of each of "abc", in thousandths of an em
        QTest::addColumn<int>("lowest");
        QTest::addColumn<int>("highest");
        QTest::newRow("standard widths") << QByteArray("Helvetica") << 537 << 100 << 100;
        QTest::newRow("narrow unknown font") << QByteArray("Quirky") << 300 << 54 << 56;
        QTest::newRow("narrow Helvetica") << QByteArray("Helvetica-Condensed") << 400 << 73 << 75;
        QTest::newRow("wide Helvetica: widened")
            << QByteArray("Helvetica-Extended") << 650 << 119 << 122;
        QTest::newRow("Calibri, not measured") << QByteArray("Calibri") << 300 << 100 << 100;
        QTest::newRow("too narrow: drawn") << QByteArray("Quirky") << 150 << 0 << 0;
    }

    void exactFitsLineWidths()
    {
        QFETCH(QByteArray, baseFont);
        QFETCH(int, width);
        QFETCH(int, lowest);
        QFETCH(int, highest);
        const QString pdf = m_dir.filePath("fit.pdf");
        const std::string name = baseFont.toStdString(), w = std::to_string(width);
        fixtures::writeFile(pdf.toStdString(),
            fixtures::rawPdf({
                "<< /Type /Catalog /Pages 2 0 R >>",
                "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                "/Resources << /Font << /F1 5 0 R >> >> >>",
                fixtures::streamObject("BT /F1 24 Tf 72 700 Td (abcabc) Tj ET\n"),
                "<< /Type /Font /Subtype /TrueType /BaseFont /" + name + " /FirstChar 97 /LastChar 99 "
                "/Widths [" + w + " " + w + " " + w + "] /FontDescriptor 6 0 R >>",
                "<< /Type /FontDescriptor /FontName /" + name + " /Flags 32 /FontBBox [0 -200 1000 900] "
                "/ItalicAngle 0 /Ascent 900 /Descent -200 /CapHeight 700 /StemV 80 >>",
            }));
        const QByteArray written = exactRtf(pdf);
        QVERIFY(!written.isEmpty());
        const docfix::RtfDocument rtf = docfix::parseRtf(written);
        const docfix::RtfParagraph *line = nullptr;
        for (const docfix::RtfParagraph &p : rtf.paragraphs)
            if (p.text.contains("abcabc"))
                line = &p;
        if (highest == 0) {
            QVERIFY2(!line, qPrintable(rtf.allText()));
            QCOMPARE(rtf.pictures.size(), 1);
            return;
        }
        QVERIFY(line);
        int scale = 100;
        for (const QString &c : line->controls)
            if (c.startsWith("charscalex"))
                scale = c.mid(10).toInt();
        QVERIFY2(scale >= lowest && scale <= highest, qPrintable(line->controls.join(' ')));
    }
    // "Exact": a frame's room for a wider substitute font ends at the page's edge, where a
    // reader would move the whole frame back onto the page, line and all.
    void exactFramesEndAtThePageEdge()
    {
        const QString pdf = m_dir.filePath("wide-line.pdf");
        const std::string line =
            "A line of plain text that runs across nearly the whole width of a letter page";
        fixtures::writeFile(pdf.toStdString(),
                            docfix::pagePdf(fixtures::text("F1", 12, 72, 700, line), ""));
        const QByteArray written = exactRtf(pdf);
        QVERIFY(!written.isEmpty());
        const docfix::RtfDocument rtf = docfix::parseRtf(written);
        int x = -1, width = -1;
        for (const docfix::RtfParagraph &p : rtf.paragraphs)
            if (p.text.contains("nearly the whole width"))
                for (const QString &c : p.controls) {
                    if (c.startsWith("posx"))
                        x = c.mid(4).toInt();
                    if (c.startsWith("absw"))
                        width = c.mid(4).toInt();
                }
        QCOMPARE(x, 72 * 20);
        QVERIFY2(width > 440 * 20 && x + width <= 612 * 20, qPrintable(QString::number(width)));
    }

    // What the lines' layout says about their text: a centred title and a line at the right
    // edge keep their alignment, thin rules under or through words become underline and
    // strike-through (a table's long rule does not), marked lines become list items.
    void formattingFromLayout()
    {
        const QString pdf = m_dir.filePath("layout.pdf");
        std::string content = "BT /F1 14 Tf 265.9 740 Td (Centred Title) Tj ET\n"
                              "BT /F1 12 Tf 72 700 Td (Plain) Tj ET BT /F1 12 Tf 102 700 Td (underlined) Tj ET "
                              "BT /F1 12 Tf 161 700 Td (end) Tj ET 0.8 w 102 698 m 158 698 l S\n"
                              "BT /F1 12 Tf 72 670 Td (Keep) Tj ET BT /F1 12 Tf 103 670 Td (struck) Tj ET "
                              "BT /F1 12 Tf 138 670 Td (out) Tj ET 0.8 w 103 673.6 m 135 673.6 l S\n"
                              "BT /F1 12 Tf 72 640 Td (Wide rule below) Tj ET 0.8 w 72 637 m 540 637 l S\n"
                              "BT /F1 12 Tf 72 600 Td (\\225 First point) Tj 0 -15 Td (\\225 Second point) Tj ET\n"
                              "BT /F1 12 Tf 72 555 Td (1. Step one) Tj 0 -15 Td (2. Step two) Tj ET\n"
                              "BT /F1 12 Tf 512 500 Td (Right) Tj ET\n";
        fixtures::writeFile(pdf.toStdString(), docfix::pagePdf(content, ""));

        const QString doc = m_dir.filePath("layout.doc");
        QCOMPARE(runConverter(ConverterArgs("WORD", pdf, doc)).exitCode, 0);
        const QByteArray rtf = readAll(doc);
        const docfix::RtfDocument parsed = docfix::parseRtf(rtf);
        QVERIFY(parsed.valid);
        auto paragraph = [&](const QString &text) -> const docfix::RtfParagraph * {
            for (const docfix::RtfParagraph &p : parsed.paragraphs)
                if (p.text.contains(text))
                    return &p;
            return nullptr;
        };
        QVERIFY(paragraph("Centred Title") && paragraph("Centred Title")->hasControl("qc"));
        QVERIFY(paragraph("Right") && paragraph("Right")->hasControl("qr"));
        QVERIFY(paragraph("Plain") && !paragraph("Plain")->hasControl("qc"));
        QVERIFY2(QRegularExpression("\\\\ul\\\\cf\\d+ underlined\\}").match(QString::fromLatin1(rtf)).hasMatch(),
                 rtf.constData());
        QVERIFY(QRegularExpression("\\\\strike\\\\cf\\d+ struck\\}").match(QString::fromLatin1(rtf)).hasMatch());
        QVERIFY(!QRegularExpression("\\\\ul[^ ]* [^}]*(Plain|end|Wide)").match(QString::fromLatin1(rtf)).hasMatch());
        // Bullets in one list, the numbered items in another that starts at 1.
        QCOMPARE(rtf.count("\\ls1\\ilvl0"), 2);
        QCOMPARE(rtf.count("\\ls2\\ilvl0"), 2);
        QVERIFY(rtf.contains("\\levelnfc0\\leveljc0\\levelfollow0\\levelstartat1"));
        const docfix::RtfParagraph *second = paragraph("Second point");
        QVERIFY(second && !second->text.contains("First"));

        const QString html = m_dir.filePath("layout.html");
        QCOMPARE(runConverter(ConverterArgs("HTML", pdf, html)).exitCode, 0);
        const QString page = QString::fromUtf8(readAll(html));
        QVERIFY2(page.contains(QRegularExpression("<h\\d style=\"text-align:center\">[^\\n]*Centred Title"))
                     || page.contains(QRegularExpression("<p style=\"text-align:center\">[^\\n]*Centred Title")),
                 qPrintable(page));
        QVERIFY(page.contains("<u>underlined</u>") && page.contains("<s>struck</s>"));
        QVERIFY(!page.contains("<u>Wide"));
        QVERIFY2(page.contains(QRegularExpression(QString::fromUtf8("<ul[^>]*>\\n<li>\u2022 <[^\\n]*>First point<[^\\n]*\\n"
                                                                    "<li>\u2022 <[^\\n]*>Second point<"))),
                 qPrintable(page));
        QVERIFY(page.contains(QRegularExpression("<ol[^>]*>\\n<li value=\"1\">1\\. <[^\\n]*>Step one<")));
    }
    // Web and mail links become links; scripts, launched files and other schemes never do.
    void links()
    {
        const QString pdf = m_dir.filePath("links.pdf");
        const char *lines[] = {"Visit the site", "Write to us", "Run the script", "Open the file", "Also a script"};
        const char *actions[] = {"/S /URI /URI (https://example.com/a?b=1&c=2)",
                                 "/S /URI /URI (mailto:team@example.com)",
                                 "/S /URI /URI (javascript:alert\\(1\\))",
                                 "/S /Launch /F (evil.exe)",
                                 "/S /JavaScript /JS (app.alert\\(2\\))"};
        std::string content, annots;
        std::vector<docfix::PdfObject> objects;
        for (int i = 0; i < 5; ++i) {
            const int y = 700 - 30 * i;
            content += fixtures::text("F1", 12, 72, y, lines[i]);
            annots += std::to_string(6 + i) + " 0 R ";
            objects.push_back({"<< /Type /Annot /Subtype /Link /Border [0 0 0] /Rect [70 " + std::to_string(y - 3)
                                   + " 220 " + std::to_string(y + 12) + "] /A << " + actions[i] + " >> >>",
                               ""});
        }
        fixtures::writeFile(pdf.toStdString(), docfix::pagePdf(content, annots, objects));

        const QString html = m_dir.filePath("links.html");
        QCOMPARE(runConverter(ConverterArgs("HTML", pdf, html)).exitCode, 0);
        const QString page = QString::fromUtf8(readAll(html));
        QVERIFY2(QRegularExpression("<a href=\"https://example.com/a\\?b=1&amp;c=2\">[^\\n]*Visit the site</a>")
                     .match(page).hasMatch(), qPrintable(page));
        QVERIFY(page.contains("<a href=\"mailto:team@example.com\">Write to us</a>"));
        QCOMPARE(page.count("<a "), 2);
        for (const char *bad : {"javascript", "evil.exe", "alert"})
            QVERIFY2(!page.contains(bad, Qt::CaseInsensitive), bad);
        QVERIFY(docfix::inOrder(docfix::htmlText(page), {"Visit the site", "Write to us", "Run the script",
                                                         "Open the file", "Also a script"}));

        const QString doc = m_dir.filePath("links.doc");
        QCOMPARE(runConverter(ConverterArgs("WORD", pdf, doc)).exitCode, 0);
        const QByteArray rtf = readAll(doc);
        QVERIFY(rtf.contains("HYPERLINK \"https://example.com/a?b=1&c=2\"}{\\fldrslt"));
        QVERIFY(rtf.contains("HYPERLINK \"mailto:team@example.com\""));
        QCOMPARE(rtf.count("HYPERLINK"), 2);
        for (const char *bad : {"javascript", "evil.exe", "alert"})
            QVERIFY2(!rtf.contains(bad), bad);
        const docfix::RtfDocument parsed = docfix::parseRtf(rtf);
        QVERIFY(parsed.valid);
        QVERIFY(docfix::inOrder(parsed.allText(), {"Visit the site", "Write to us", "Run the script"}));
    }
    // Fonts are classed by their names before their flags and named by a family every reader
    // has or maps to a metric-compatible one, of the same class; the PDF's own family stays only
    // for symbols. Bold and italic come from the font or from its name, however it says them.
    void fontFamilies_data()
    {
        QTest::addColumn<QByteArray>("baseFont");
        QTest::addColumn<int>("flags");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("alternative");
        QTest::addColumn<QString>("style"); // "b", "i", "bi" or ""
        QTest::newRow("Arial flagged serif") << QByteArray("Arial") << 34 << "fswiss" << "Arial" << "Liberation Sans" << "";
        QTest::newRow("Helvetica") << QByteArray("Helvetica-Bold") << 32 << "fswiss" << "Arial" << "Liberation Sans" << "b";
        QTest::newRow("URW Times") << QByteArray("NimbusRomNo9L-Regu") << 32 << "froman" << "Times New Roman"
                                   << "Liberation Serif" << "";
        QTest::newRow("URW Times, bold italic") << QByteArray("NimbusRomNo9L-MediItal") << 32 << "froman"
                                                << "Times New Roman" << "Liberation Serif" << "bi";
        QTest::newRow("Courier New") << QByteArray("CourierNewPSMT") << 32 << "fmodern" << "Courier New"
                                     << "Liberation Mono" << "";
        QTest::newRow("Calibri") << QByteArray("ABCDEF+Calibri") << 32 << "fswiss" << "Calibri" << "Carlito" << "";
        QTest::newRow("unknown sans") << QByteArray("Vegur-Regular") << 34 << "fswiss" << "Arial" << "Liberation Sans" << "";
        QTest::newRow("unknown, serif flag") << QByteArray("Quirky") << 34 << "froman" << "Times New Roman"
                                             << "Liberation Serif" << "";
        QTest::newRow("semibold italic, short") << QByteArray("MinionPro-SemiboldIt") << 32 << "froman"
                                                << "Times New Roman" << "Liberation Serif" << "bi";
        QTest::newRow("TeX roman") << QByteArray("CMR10") << 32 << "froman" << "Times New Roman" << "Liberation Serif" << "";
        QTest::newRow("TeX bold") << QByteArray("ABCDEF+CMBX12") << 32 << "froman" << "Times New Roman"
                                  << "Liberation Serif" << "b";
        QTest::newRow("TeX italic") << QByteArray("CMTI10") << 32 << "froman" << "Times New Roman" << "Liberation Serif" << "i";
        QTest::newRow("TeX typewriter") << QByteArray("CMTT10") << 32 << "fmodern" << "Courier New" << "Liberation Mono" << "";
        QTest::newRow("TeX typewriter, T1") << QByteArray("SFTT1000") << 32 << "fmodern" << "Courier New"
                                            << "Liberation Mono" << "";
        QTest::newRow("Latin Modern") << QByteArray("LMRoman10-Regular") << 32 << "froman" << "Times New Roman"
                                      << "Liberation Serif" << "";
        QTest::newRow("dingbats") << QByteArray("ZapfDingbats") << 4 << "ftech" << "ZapfDingbats" << "" << "";
    }

    void fontFamilies()
    {
        QFETCH(QByteArray, baseFont);
        QFETCH(int, flags);
        QFETCH(QString, kind);
        QFETCH(QString, family);
        QFETCH(QString, alternative);
        QFETCH(QString, style);
        const QString pdf = m_dir.filePath("font.pdf");
        const std::string name = baseFont.toStdString();
        // StemV and ItalicAngle are the same in every row and no font file is embedded, so bold
        // and italic can only come from the name.
        fixtures::writeFile(pdf.toStdString(),
            fixtures::rawPdf({
                "<< /Type /Catalog /Pages 2 0 R >>",
                "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                "/Resources << /Font << /F1 5 0 R >> >> >>",
                fixtures::streamObject("BT /F1 12 Tf 72 700 Td (abc) Tj ET\n"),
                "<< /Type /Font /Subtype /TrueType /BaseFont /" + name + " /FirstChar 97 /LastChar 99 "
                "/Widths [500 500 500] /FontDescriptor 6 0 R >>",
                "<< /Type /FontDescriptor /FontName /" + name + " /Flags " + std::to_string(flags)
                    + " /FontBBox [0 -200 1000 900] /ItalicAngle 0 /Ascent 900 /Descent -200 /CapHeight 700 "
                      "/StemV 80 >>",
            }));
        const QString doc = m_dir.filePath("font.doc");
        QCOMPARE(runConverter(ConverterArgs("WORD", pdf, doc)).exitCode, 0);
        const QString rtf = QString::fromLatin1(readAll(doc));
        // Matches the first entry of the font table, such as {\f0\fswiss\fcharset0 Arial{\*\falt
        // Liberation Sans};}. The falt group is optional; without it the third capture is empty,
        // as the dingbats row expects.
        const auto m = QRegularExpression("\\{\\\\f0\\\\(f[a-z]+)\\\\fcharset0 ([^;{]*)(?:\\{\\\\\\*\\\\falt ([^}]*)\\})?;\\}")
                           .match(rtf);
        QVERIFY2(m.hasMatch(), qPrintable(rtf.left(300)));
        QCOMPARE(m.captured(1), kind);
        QCOMPARE(m.captured(2), family);
        QCOMPARE(m.captured(3), alternative);
        const docfix::RtfDocument parsed = docfix::parseRtf(rtf.toLatin1());
        // first() needs a list that is not empty, so both lists are checked before they are read.
        QVERIFY(!parsed.paragraphs.isEmpty() && !parsed.paragraphs.first().runs.isEmpty());
        const docfix::RtfRun &run = parsed.paragraphs.first().runs.first();
        QCOMPARE(QString(run.bold ? "b" : "") + (run.italic ? "i" : ""), style);
    }

    // Letters made bold by an outline stay bold, and raised ones (a note's number) keep their
    // rise, in every Word layout.
    void boldOutlinesAndRaisedLetters_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::newRow("Exact") << "Exact";
        QTest::newRow("Flowing") << "Flowing";
    }
    void boldOutlinesAndRaisedLetters()
    {
        QFETCH(QString, layout);
        const QString pdf = m_dir.filePath("styled.pdf");
        docfix::writeStyledLine(pdf);
        const QString doc = m_dir.filePath("styled.doc");
        ConverterArgs args("WORD", pdf, doc);
        args.set(6, layout);
        QCOMPARE(runConverter(args).exitCode, 0);
        const docfix::RtfDocument rtf = docfix::parseRtf(readAll(doc));
        // Runs are found by their trimmed text; if a text occurs twice, the later run replaces the
        // earlier.
        QMap<QString, docfix::RtfRun> runs;
        for (const docfix::RtfParagraph &p : rtf.paragraphs)
            for (const docfix::RtfRun &r : p.runs)
                runs[r.text.trimmed()] = r;
        // operator[] on the map would insert an empty run for a missing key, so these are checked
        // first and the failure shows the text instead.
        QVERIFY2(runs.contains("Heavy") && runs.contains("12") && runs.contains("after"), qPrintable(rtf.allText()));
        QVERIFY(runs["Heavy"].bold);
        QVERIFY(!runs["Plain"].bold && !runs["text"].bold);
        // Only the raised letters: not the blank the gap after them becomes.
        QCOMPARE(runs["12"].up, 8);
        // Here the text is compared untrimmed, so a raised run "12 " with the blank inside fails,
        // which the lookup above would not notice.
        for (const docfix::RtfParagraph &p : rtf.paragraphs)
            for (const docfix::RtfRun &r : p.runs)
                QVERIFY2(r.up == 0 || r.text == "12", qPrintable("'" + r.text + "' raised"));
    }

    // What the reader cannot show as the PDF does is never written as text: text drawn
    // invisibly is left out (a line shows once, in "Exact" and in HTML), glyphs without a
    // Unicode mapping never become "?" marks, and in "Exact" they and a strip of dingbats are
    // drawn in the page's picture, where they stand.
    void exactShowsOnlyWhatThePageShows_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("left");  // a pattern of what must not be written
        QTest::addColumn<QPointF>("drawn"); // the picture shows it right of there (points, y down); null: none
        const QByteArray shown = "BT /F1 12 Tf 72 700 Td (Shown once) Tj ET\n";
        QTest::newRow("invisible text") << shown + "BT 3 Tr /F1 12 Tf 72 650 Td (Hidden words) Tj ET\n"
                                        << "Hidden" << QPointF();
        QTest::newRow("no Unicode mapping") << shown + "BT /F2 24 Tf 72 600 Td <0024002500260027> Tj ET\n"
                                            << QString::fromUtf8("\uFFFD") << QPointF(72, 185);
        QTest::newRow("dingbats") << shown + "BT /F3 20 Tf 72 600 Td (\\060\\061\\062\\063\\064\\065\\066) Tj ET\n"
                                  << QString::fromUtf8("[\u2700-\u27BF]|i") << QPointF(72, 185);
    }
    void exactShowsOnlyWhatThePageShows()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, left);
        QFETCH(QPointF, drawn);
        const QString pdf = m_dir.filePath("shows.pdf");
        fixtures::writeFile(pdf.toStdString(), docfix::fontsPdf(content.toStdString()));
        const QRegularExpression leftOut(left);

        const QByteArray rtf = exactRtf(pdf);
        QVERIFY(!rtf.isEmpty());
        const docfix::RtfDocument parsed = docfix::parseRtf(rtf);
        QCOMPARE(parsed.allText().count("Shown once"), 1);
        QVERIFY2(!parsed.allText().contains(leftOut), qPrintable(parsed.allText()));
        QCOMPARE(parsed.pictures.size(), drawn.isNull() ? 0 : 1);
        if (!drawn.isNull()) {
            const auto shape = QRegularExpression("\\\\shpleft(\\d+)\\\\shptop(\\d+)\\\\shpright(\\d+)")
                                   .match(QString::fromLatin1(rtf));
            QVERIFY(shape.hasMatch());
            const QImage page = QImage::fromData(parsed.pictures.first().data);
            const double x0 = shape.captured(1).toInt() / 20.0, y0 = shape.captured(2).toInt() / 20.0;
            const double scale = page.width() / (shape.captured(3).toInt() / 20.0 - x0);
            // Ink along the glyphs' middle, 50 points long.
            int ink = 255;
            for (double x = drawn.x(); x < drawn.x() + 50; x += 0.5) {
                const QPoint at(int((x - x0) * scale), int((drawn.y() - y0) * scale));
                if (page.rect().contains(at))
                    ink = std::min(ink, qGray(page.pixel(at)));
            }
            QVERIFY(ink < 100);
        }

        const QString html = m_dir.filePath("shows.html");
        QCOMPARE(runConverter(ConverterArgs("HTML", pdf, html)).exitCode, 0);
        const QString text = docfix::htmlText(QString::fromUtf8(readAll(html)));
        QCOMPARE(text.count("Shown once"), 1);
        QVERIFY2(!text.contains(QChar(0xFFFD)), qPrintable(text));
        if (drawn.isNull())
            QVERIFY2(!text.contains(leftOut), qPrintable(text));
    }

};

// The test needs no window system: QImage reads and decodes pictures with a plain core
// application.
QTEST_GUILESS_MAIN(TestConvertAppearance)
#include "tst_convert_appearance.moc"
