// Scanned pages end to end: image-only pages made in the test (text drawn into an image, worn
// like a real scan) go through the real Convert.dll, and the words must come back as text in
// Word, HTML and Excel.
#include "ConverterRun.h"
#include "DocumentFixtures.h"
#include "ScanFixtures.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

using namespace fixtures;

class TestConvertScans : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    static QString readText(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // The text of an output, whatever its mode.
    static QString outputText(const QString &mode, const QString &path)
    {
        if (mode == "HTML")
            return docfix::htmlText(readText(path));
        if (mode == "EXCEL") {
            QString error;
            QStringList cells;
            for (const docfix::XlsSheet &sheet : docfix::readXls(path, &error))
                for (const docfix::XlsCell &c : sheet.cells)
                    cells << (c.isNumber ? QString::number(c.number) : c.text);
            return cells.join(' ');
        }
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return docfix::parseRtf(f.readAll()).allText();
    }

    // Share of the expected words found among the output's words (any order).
    static double wordShare(const QStringList &expected, const QString &text)
    {
        QMap<QString, int> have;
        for (const QString &w : text.split(QRegularExpression("[^\\w]+"), Qt::SkipEmptyParts))
            ++have[w];
        int found = 0;
        for (QString w : expected) {
            w.remove(QRegularExpression("[^\\w]"));
            if (have.value(w) > 0) {
                --have[w];
                ++found;
            }
        }
        return double(found) / double(expected.size());
    }

    // Recognition takes a few seconds of CPU a page; a machine busy with other work must not
    // turn that into a page over its budget.
    static ConverterResult run(const QStringList &args, const QStringList &env = {})
    {
        return runConverter(args, QStringList{"PDFBATCH_PAGE_SECONDS=600"} + env);
    }

    static QString extensionOf(const QString &mode) { return mode == "WORD" ? "doc" : mode == "EXCEL" ? "xls" : "html"; }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // A clean 300 dpi scan and a worn 200 dpi one (turned a degree, blurred, speckled, darker
    // on one side): every mode holds the words, Word's paragraphs in the page's order.
    void wordsInEveryMode_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("wordMode");
        QTest::addColumn<bool>("worn");
        for (const bool worn : {false, true})
            for (const char *mode : {"WORD", "HTML", "EXCEL"})
                QTest::newRow(qPrintable(QString("%1 %2").arg(mode, worn ? "worn" : "clean")))
                    << QString(mode) << QString("Flowing") << worn;
        QTest::newRow("WORD Exact clean") << "WORD" << "Exact" << false;
    }
    void wordsInEveryMode()
    {
        QFETCH(QString, mode);
        QFETCH(QString, wordMode);
        QFETCH(bool, worn);
        const QString pdf = m_dir.filePath(worn ? "worn.pdf" : "clean.pdf");
        if (!QFile::exists(pdf))
            scanfix::writeScan(pdf, {scanfix::letterPage()},
                               worn ? scanfix::ScanLook{200, 1.0, true, false} : scanfix::ScanLook{});
        const QString out = m_dir.filePath(QString("%1-%2-%3.%4").arg(mode, wordMode).arg(worn).arg(extensionOf(mode)));
        ConverterArgs args(mode, pdf, out);
        args.set(6, wordMode);
        const ConverterResult r = run(args.values);
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.warningLines().isEmpty(), r.err.constData());
        QVERIFY(r.out.contains("recognizing: 1/1"));
        const QString text = outputText(mode, out);
        const double share = wordShare(scanfix::letterWords(), text);
        QVERIFY2(share >= (worn ? 0.9 : 0.97), qPrintable(QString::number(share) + ": " + text));
        if (mode == "WORD")
            QVERIFY(docfix::inOrder(text, {"Delivery", "Thank you", "shipment", "Monday", "payment"}));
    }

    // Pages of little and of much text, recognised on one thread and on two: a page of more text
    // waiting is recognised first, yet the pages are written, and counted done, in their order.
    void pagesKeepTheirOrder_data()
    {
        QTest::addColumn<int>("threads");
        QTest::newRow("one thread") << 1;
        QTest::newRow("two threads") << 2;
    }
    void pagesKeepTheirOrder()
    {
        QFETCH(int, threads);
        const QString pdf = m_dir.filePath("four.pdf");
        if (!QFile::exists(pdf)) {
            fixtures::Page minutes;
            minutes.content = fixtures::text("F2", 18, 72, 700, "Minutes of the meeting");
            scanfix::writeScan(pdf, {scanfix::letterPage(), scanfix::ruledTablePage(), minutes, scanfix::contentsPage()}, {});
        }
        const QString out = m_dir.filePath(QString("four-%1.doc").arg(threads));
        const ConverterResult r = run(ConverterArgs("WORD", pdf, out).values, {QString("PDFBATCH_THREADS=%1").arg(threads)});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.warningLines().isEmpty(), r.err.constData());
        const QString text = outputText("WORD", out);
        QVERIFY2(docfix::inOrder(text, {"Delivery", "Cherries", "Minutes", "Tables"}), qPrintable(text));
        // Progress is told at most every tenth of a second, the last page always.
        QList<int> done;
        for (const QByteArray &line : r.out.split('\n'))
            if (line.startsWith("progress:"))
                done << line.mid(9, line.indexOf('/') - 9).trimmed().toInt();
        QVERIFY2(!done.isEmpty() && done.last() == 4 && std::is_sorted(done.begin(), done.end()), r.out.constData());
    }

    // Specks all over a page of mostly paper: the page is read, well within its budget, not
    // left to recognition's layout analysis counting specks.
    void dustyPageIsRead()
    {
        const QString pdf = m_dir.filePath("dusty.pdf");
        const QStringList lines{"Dear Madam Chair, the last general meeting was more than a year ago.",
                                "I would like to remind you that our articles ask for one every six months."};
        fixtures::Page page;
        for (int i = 0; i < lines.size(); ++i)
            page.content += fixtures::text("F1", 12, 72, 600 - 20 * i, lines[i].toStdString());
        scanfix::ScanLook look{200, 0, false, false};
        look.dusty = true;
        scanfix::writeScan(pdf, {page}, look);
        const QString out = m_dir.filePath("dusty.html");
        const ConverterResult r = run(ConverterArgs("HTML", pdf, out).values);
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.warningLines().isEmpty(), r.err.constData());
        const QString text = outputText("HTML", out);
        // Left to count specks, the page came out with no words at all; read, it gives most of
        // them (a few glued or misread on so dusty a page).
        const double share = wordShare(lines.join(' ').split(' '), text);
        QVERIFY2(share >= 0.8, qPrintable(QString::number(share) + ": " + text));
    }

    // A list of tables (a black title bar, dot leaders), clean and worn: every title and page
    // number is read. Words glued to a leader's dots are read with low confidence, and the worn
    // page's faint strokes were washed out by evening its light.
    void contentsPageIsRead_data()
    {
        QTest::addColumn<bool>("worn");
        QTest::newRow("clean") << false;
        QTest::newRow("worn") << true;
    }
    void contentsPageIsRead()
    {
        QFETCH(bool, worn);
        const QString pdf = m_dir.filePath(QString("contents%1.pdf").arg(worn));
        scanfix::writeScan(pdf, {scanfix::contentsPage()}, worn ? scanfix::ScanLook{200, 1.0, true, false} : scanfix::ScanLook{});
        const QString out = m_dir.filePath(QString("contents%1.html").arg(worn));
        const ConverterResult r = run(ConverterArgs("HTML", pdf, out).values);
        QCOMPARE(r.exitCode, 0);
        const QString text = outputText("HTML", out);
        const double share = wordShare(scanfix::contentsWords(), text);
        QVERIFY2(share >= 0.95, qPrintable(QString::number(share) + ": " + text));
    }

    // Pages lying on their side or upside down are read upright.
    void turnedPages_data()
    {
        QTest::addColumn<double>("degrees");
        QTest::newRow("quarter turn") << 90.0;
        QTest::newRow("upside down") << 180.0;
        QTest::newRow("three quarters") << 270.0;
    }
    void turnedPages()
    {
        QFETCH(double, degrees);
        const QString pdf = m_dir.filePath(QString("turned%1.pdf").arg(degrees));
        scanfix::writeScan(pdf, {scanfix::letterPage()}, {300, degrees, false, false});
        const QString out = m_dir.filePath(QString("turned%1.html").arg(degrees));
        const ConverterResult r = run(ConverterArgs("HTML", pdf, out).values);
        QCOMPARE(r.exitCode, 0);
        const QString text = outputText("HTML", out);
        QVERIFY2(wordShare(scanfix::letterWords(), text) >= 0.95, qPrintable(text));
    }

    // The lines of a ruled table found in the raster make Excel's grid: one cell a value. A
    // table on its side is turned upright first: read as it lay, it gave no cells.
    void ruledTableGivesCells_data()
    {
        QTest::addColumn<double>("degrees");
        QTest::newRow("upright") << 0.0;
        QTest::newRow("on its side") << 90.0;
        QTest::newRow("on its other side") << 270.0;
    }
    void ruledTableGivesCells()
    {
        QFETCH(double, degrees);
        const QString pdf = m_dir.filePath(QString("table%1.pdf").arg(degrees));
        scanfix::writeScan(pdf, {scanfix::ruledTablePage()}, {300, degrees, false, false});
        const QString out = m_dir.filePath(QString("table%1.xls").arg(degrees));
        const ConverterResult r = run(ConverterArgs("EXCEL", pdf, out).values);
        QCOMPARE(r.exitCode, 0);
        QString error;
        const QList<docfix::XlsSheet> sheets = docfix::readXls(out, &error);
        QVERIFY2(sheets.size() == 1, qPrintable(error));
        const docfix::XlsSheet &s = sheets.first();
        const docfix::XlsCell *item = s.find("Item");
        QVERIFY2(item, qPrintable(outputText("EXCEL", out)));
        const docfix::XlsCell *cherries = s.find("Cherries");
        QVERIFY(cherries);
        QCOMPARE(cherries->column, item->column);
        const docfix::XlsCell *price = s.at(cherries->row, item->column + 2);
        QVERIFY(price);
        QVERIFY(price->isNumber);
        QCOMPARE(price->number, 1024.75);
        QVERIFY(s.at(item->row, item->column + 1) && s.at(item->row, item->column + 1)->text == "Quantity");
    }

    // A scan carrying its own hidden text layer: that layer is the text, never recognised again,
    // and it shows once (not drawn over the scan as well).
    void hiddenTextLayerIsUsed_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("wordMode");
        QTest::newRow("Exact") << "WORD" << "Exact";
        QTest::newRow("Flowing") << "WORD" << "Flowing";
        QTest::newRow("HTML") << "HTML" << "Continuous";
    }
    void hiddenTextLayerIsUsed()
    {
        QFETCH(QString, mode);
        QFETCH(QString, wordMode);
        const QString pdf = m_dir.filePath("layer.pdf");
        if (!QFile::exists(pdf))
            scanfix::writeScan(pdf, {scanfix::letterPage()}, {200, 0.0, false, true});
        const QString out = m_dir.filePath("layer-" + wordMode + "." + extensionOf(mode));
        ConverterArgs args(mode, pdf, out);
        args.set(6, wordMode).set(13, "IncludeImagesInHTML");
        const ConverterResult r = run(args.values);
        QCOMPARE(r.exitCode, 0);
        QVERIFY(!r.out.contains("recognizing:"));
        const QString text = outputText(mode, out);
        QCOMPARE(text.count("the second part of the shipment"), 1);
        QCOMPARE(wordShare(scanfix::letterWords(), text), 1.0);
        const QString raw = readText(out);
        if (mode == "HTML") // the page's scan is not shown beside its text
            QVERIFY(!raw.contains("<img"));
        if (wordMode == "Exact") { // the scan is behind the frames, its words painted over
            QFile f(out);
            f.open(QIODevice::ReadOnly);
            QCOMPARE(docfix::parseRtf(f.readAll()).pictures.size(), 1);
        }
    }

    // Blank paper, a recognition that runs out of time, a language without data and a
    // converter installed without its recognition module: the file still converts, with the
    // scan kept as it is and one clear warning where something failed.
    void pagesKeptAsPictures_data()
    {
        QTest::addColumn<bool>("blank");
        QTest::addColumn<bool>("withoutModule");
        QTest::addColumn<QStringList>("extraArgs");
        QTest::addColumn<QStringList>("env");
        QTest::addColumn<QString>("warning"); // empty: none
        QTest::newRow("blank") << true << false << QStringList{} << QStringList{} << QString();
        // A fifth of a second is far less than the recognition needs, even on a fast machine.
        // Loading recognition is not the page's work and may take seconds where malloc is slow
        // (instrumented builds): the document's limit, a few page budgets, is not what this is about.
        QTest::newRow("page budget") << false << false << QStringList{}
                                     << QStringList{"PDFBATCH_PAGE_SECONDS=0.2", "PDFBATCH_DOCUMENT_SECONDS=120"}
                                     << "abandoned after 200 ms";
        QTest::newRow("memory cap") << false << false << QStringList{} << QStringList{"PDFBATCH_MEMORY_MB=40"}
                                    << "memory limit";
        QTest::newRow("missing language") << false << false << QStringList{"RecognitionLanguages=eng+xqz"}
                                          << QStringList{} << "language data for text recognition is not installed (xqz)";
        QTest::newRow("missing module") << false << true << QStringList{} << QStringList{}
                                        << "text recognition could not be loaded";
        QTest::newRow("recognition off") << false << false << QStringList{"RecognizeText=0"} << QStringList{}
                                         << QString();
    }
    void pagesKeptAsPictures()
    {
        QFETCH(bool, blank);
        QFETCH(bool, withoutModule);
        QFETCH(QStringList, extraArgs);
        QFETCH(QStringList, env);
        QFETCH(QString, warning);
        const QString pdf = m_dir.filePath(blank ? "blank.pdf" : "kept.pdf");
        if (!QFile::exists(pdf))
            scanfix::writeScan(pdf, {blank ? fixtures::Page{} : scanfix::letterPage()}, {});
        const QString out = m_dir.filePath(QString(QTest::currentDataTag()) + ".html");
        const QByteArray binDir = qgetenv("PDFBATCH_BIN_DIR");
        const QString alone = m_dir.filePath("alone");
        if (withoutModule) { // the converter by itself in a folder
            QVERIFY(QDir().mkpath(alone));
            QFile::remove(alone + "/Convert.dll");
            QVERIFY(QFile::copy(converterPath(), alone + "/Convert.dll"));
            qputenv("PDFBATCH_BIN_DIR", alone.toLocal8Bit());
        }
        const ConverterResult r = run(ConverterArgs("HTML", pdf, out).values + extraArgs, env);
        qputenv("PDFBATCH_BIN_DIR", binDir);
        QCOMPARE(r.exitCode, 0);
        const QStringList warnings = r.warningLines();
        if (warning.isEmpty()) {
            QVERIFY2(warnings.isEmpty(), r.err.constData());
        } else {
            QCOMPARE(warnings.size(), 1);
            QVERIFY2(warnings.first().contains(warning), r.err.constData());
        }
        const QString text = outputText("HTML", out);
        QCOMPARE(wordShare({"Delivery", "office", "chairs"}, text), 0.0);
        if (!blank) // the scan is still there to read
            QVERIFY(readText(out).contains("<img"));
    }
};

QTEST_GUILESS_MAIN(TestConvertScans)
#include "tst_convert_scans.moc"
