// HTML mode end to end: title, text, styles and the three ways of handling images, read back
// from what the real Convert.dll writes.
#include "ConverterRun.h"
#include "DocumentFixtures.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace fixtures;

// Converts one shared report PDF again and again with different arguments and inspects the HTML
// and image files that result. initTestCase writes the report into m_dir before the other slots
// run, and those only read it, so their order does not matter. Outputs go to names or temporary
// folders of their own. The usual path is runConverter, then readText, then imageSources or a
// regular expression on the text.
class TestConvertHtml : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_pdf;

    // Gives an empty string when the file cannot be opened, the same as for an empty file, so
    // callers check the exit code first.
    static QString readText(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // Finds sources in double quotes only and undoes the HTML escaping, so callers compare the
    // address itself.
    static QStringList imageSources(const QString &html)
    {
        QStringList sources;
        auto it = QRegularExpression("<img[^>]*\\bsrc=\"([^\"]*)\"").globalMatch(html);
        while (it.hasNext())
            sources << docfix::htmlUnescape(it.next().captured(1));
        return sources;
    }

private slots:
    // Qt Test calls this slot first and skips the tests if it fails, so the others can rely on
    // m_pdf.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_pdf = m_dir.filePath("report.pdf");
        docfix::writeReport(m_pdf);
    }

    // Title from position 15 and every text from the PDF escaped; text in reading order with
    // headings, bold and italic; the hyphenated word joined.
    void titleTextAndStyles()
    {
        const QString out = m_dir.filePath("text.html");
        const QString title = "Q3 <draft> & \"final\" 'notes'";
        ConverterArgs args("HTML", m_pdf, out);
        args.set(12, "NotPreserveImages").set(15, title);
        const ConverterResult r = runConverter(args);
        QCOMPARE(r.exitCode, 0);
        const QString html = readText(out);
        QVERIFY(html.startsWith("<!DOCTYPE html>"));
        const auto m = QRegularExpression("<title>([^<]*)</title>").match(html);
        QVERIFY(m.hasMatch());
        QCOMPARE(docfix::htmlUnescape(m.captured(1)), title);

        // Nothing from the PDF becomes markup.
        QVERIFY(!html.contains("<rising>"));
        QVERIFY(html.contains("&lt;rising&gt;"));
        const QString text = docfix::htmlText(html);
        QVERIFY2(docfix::inOrder(text, {"Quarterly Report", "the word continues on the next line.",
                                        "Some words are", "bold", "italic",
                                        "Z\u00FCrich & Gen\u00E8ve are <rising> today.", "Item",
                                        "Apples", "Second Section", "Times text", "Third page text."}),
                 qPrintable(text));
        // Other tags may stand between the heading tag and its text, but only on the same line.
        QVERIFY(QRegularExpression("<h1>[^\\n]*Quarterly Report").match(html).hasMatch());
        QVERIFY(QRegularExpression("<b>bold</b>").match(html).hasMatch());
        QVERIFY(QRegularExpression("<i>italic</i>").match(html).hasMatch());
        QVERIFY(html.contains("font-size:11pt"));
        QVERIFY(html.contains("Helvetica"));
        QVERIFY(html.contains("Times"));
        QCOMPARE(html.count("class=\"page\""), 3);
        // The table's rows are rows of cells.
        const auto table = QRegularExpression("<table[^>]*>\\n((?:<tr>.*</tr>\\n)+)</table>").match(html);
        // The pattern matches only if the table holds nothing but lines that are each a whole row,
        // which is why splitting at line breaks gives exactly one entry per row.
        QVERIFY(table.hasMatch());
        const QStringList rows = table.captured(1).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(rows.size(), 5);
        auto cells = [](const QString &row) {
            QStringList texts;
            auto it = QRegularExpression("<td[^>]*>(.*?)</td>").globalMatch(row);
            while (it.hasNext())
                texts << docfix::htmlText(it.next().captured(1));
            return texts;
        };
        QCOMPARE(cells(rows[0]), (QStringList{"Item", "Quantity", "Price"}));
        QCOMPARE(cells(rows[1]), (QStringList{"Apples", "1,250", "3.50"}));
        QVERIFY(imageSources(html).isEmpty());
        QVERIFY(!QDir(m_dir.filePath("text_files")).exists());
    }

    // NotPreserveImages: none; IncludeImagesInHTML: data URIs; otherwise files in
    // <base>_files/ beside the HTML, linked relatively.
    void images_data()
    {
        QTest::addColumn<QString>("preserve");
        QTest::addColumn<QString>("include");
        QTest::addColumn<QString>("how");
        // Embedding is asked for here as well, to show that leaving images out takes precedence.
        QTest::newRow("left out") << "NotPreserveImages" << "IncludeImagesInHTML" << "none";
        QTest::newRow("embedded") << "PreserveImages" << "IncludeImagesInHTML" << "data";
        QTest::newRow("linked files") << "PreserveImages" << "NotIncludeImagesInHTML" << "files";
    }
    void images()
    {
        QFETCH(QString, preserve);
        QFETCH(QString, include);
        QFETCH(QString, how);
        QTemporaryDir dir;
        // The blank and the "#" are deliberate: in a link they must be percent-encoded, while the
        // folder on disk keeps them as they are.
        const QString out = dir.filePath("my report #1.html");
        ConverterArgs args("HTML", m_pdf, out);
        args.set(12, preserve).set(13, include);
        QCOMPARE(runConverter(args).exitCode, 0);
        const QString html = readText(out);
        const QStringList sources = imageSources(html);
        const QDir folder(dir.filePath("my report #1_files"));
        if (how == "none") {
            QVERIFY(sources.isEmpty());
            QVERIFY(!folder.exists());
            return;
        }
        QCOMPARE(sources.size(), 1);
        QImage image;
        if (how == "data") {
            const auto m = QRegularExpression("^data:(image/(?:png|jpeg));base64,([A-Za-z0-9+/=]+)$")
                               .match(sources.first());
            QVERIFY2(m.hasMatch(), qPrintable(sources.first().left(80)));
            image = QImage::fromData(QByteArray::fromBase64(m.captured(2).toLatin1()));
            QVERIFY(!folder.exists());
        } else {
            // An unencoded "#" would start a fragment, and a browser would look for a file named
            // "my report ".
            QVERIFY2(sources.first().startsWith("my%20report%20%231_files/"), qPrintable(sources.first()));
            const QString name = QUrl::fromPercentEncoding(sources.first().toLatin1()).section('/', 1);
            // The folder must hold exactly the linked file, under its decoded name.
            QCOMPARE(folder.entryList(QDir::Files), QStringList{name});
            image = QImage(folder.filePath(name));
        }
        QCOMPARE(image.size(), QSize(64, 48));
        // Only the output and its folder: nothing staged is left behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(),
                 how == "files" ? 2 : 1);
    }

    // HTMLQuality is the JPEG quality of photographic images; out-of-range values are clamped.
    void qualityControlsJpegSize()
    {
        // Returns the decoded JPEG, or an empty array on failure: QVERIFY and QCOMPARE leave with
        // a plain return, which a lambda that returns a value cannot use. The check for empty
        // arrays below catches those failures.
        auto imageBytes = [&](const QString &quality) {
            QTemporaryDir dir;
            const QString out = dir.filePath("q.html");
            ConverterArgs args("HTML", m_pdf, out);
            args.set(13, "IncludeImagesInHTML").set(14, quality);
            if (runConverter(args).exitCode != 0)
                return QByteArray();
            const QStringList sources = imageSources(readText(out));
            // Any other image type counts as a failure, because the comparison of sizes is about
            // JPEG quality.
            if (sources.size() != 1 || !sources.first().startsWith("data:image/jpeg;base64,"))
                return QByteArray();
            return QByteArray::fromBase64(sources.first().section(',', 1).toLatin1());
        };
        const QByteArray low = imageBytes("10");
        const QByteArray high = imageBytes("100");
        const QByteArray belowRange = imageBytes("-5");
        QVERIFY(!low.isEmpty() && !high.isEmpty() && !belowRange.isEmpty());
        QVERIFY(low.size() < high.size());
        // Without clamping to the low end, -5 could fail or fall back to a better quality and give
        // a larger image than 10 does.
        QVERIFY(belowRange.size() <= low.size());
        QVERIFY(!QImage::fromData(low).isNull());
    }
};

// QImage decodes without a QGuiApplication, so the main function without a GUI is enough.
QTEST_GUILESS_MAIN(TestConvertHtml)
#include "tst_convert_html.moc"
