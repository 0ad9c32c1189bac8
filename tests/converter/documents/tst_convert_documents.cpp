// What the three document modes share: a piece that cannot be read costs only that piece, and
// a run that converts no page leaves nothing behind.
#include "ConverterRun.h"
#include "DocumentFixtures.h"
#include "PdfFixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace fixtures;

class TestConvertDocuments : public QObject {
    Q_OBJECT

private slots:
    void brokenImageCostsOnlyTheImage_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("extension");
        QTest::newRow("word") << "WORD" << "doc";
        QTest::newRow("html") << "HTML" << "html";
    }
    void brokenImageCostsOnlyTheImage()
    {
        QFETCH(QString, mode);
        QFETCH(QString, extension);
        QTemporaryDir dir;
        const QString pdf = dir.filePath("broken.pdf");
        docfix::writeBrokenImage(pdf);
        const QString out = dir.filePath("out." + extension);
        const ConverterResult r = runConverter(ConverterArgs(mode, pdf, out), {"PDFBATCH_MEMORY_MB=256"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.warningLines().size(), 1);
        QVERIFY2(r.warningLines().first().startsWith("warning: page 1: image"), r.err.constData());
        QFile f(out);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().contains("Text beside a broken image."));
    }

    // A page tree that gives no page while the file holds page objects: the pages are found all
    // the same, in the order of the file, with what they inherit from a parent they name.
    void pagesFoundWithoutPageTree_data()
    {
        QTest::addColumn<QByteArray>("catalog");
        QTest::addColumn<QByteArray>("pages");
        QTest::newRow("kids not an array") << QByteArray("<< /Type /Catalog /Pages 2 0 R >>")
                                           << QByteArray("<< /Type /Pages /Kids 99 0 R /Count 0 >>");
        QTest::newRow("count of zero") << QByteArray("<< /Type /Catalog /Pages 2 0 R >>")
                                       << QByteArray("<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 0 "
                                                     "/MediaBox [0 0 612 792] >>");
        QTest::newRow("catalog without pages") << QByteArray("<< /Type /Catalog >>")
                                               << QByteArray("<< /MediaBox [0 0 612 792] >>");
        QTest::newRow("no catalog") << QByteArray("42") << QByteArray("<< /MediaBox [0 0 612 792] >>");
    }
    void pagesFoundWithoutPageTree()
    {
        QFETCH(QByteArray, catalog);
        QFETCH(QByteArray, pages);
        QTemporaryDir dir;
        const QString pdf = dir.filePath("tree.pdf");
        std::vector<std::string> objects{catalog.toStdString(), pages.toStdString()};
        for (int i = 0; i < 3; ++i) // objects 3-5, their contents 6-8; /F1 is object 9
            objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents "
                              + std::to_string(6 + i) + " 0 R /Resources << /Font << /F1 9 0 R >> >> >>");
        for (int i = 0; i < 3; ++i)
            objects.push_back(streamObject(text("F1", 12, 72, 700, "Text of page " + std::to_string(i + 1))));
        objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
        writeFile(pdf.toStdString(), rawPdf(objects));

        const QString out = dir.filePath("out.html");
        const ConverterResult r = runConverter(ConverterArgs("HTML", pdf, out));
        QVERIFY2(r.exitCode == 0, r.err.constData());
        QFile f(out);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(f.readAll());
        QVERIFY2(docfix::inOrder(docfix::htmlText(html), {"Text of page 1", "Text of page 2", "Text of page 3"}),
                 qPrintable(html));
    }

    void noPageConvertedLeavesNothing_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("extension");
        QTest::newRow("word") << "WORD" << "doc";
        QTest::newRow("excel") << "EXCEL" << "xls";
        QTest::newRow("html") << "HTML" << "html";
    }
    void noPageConvertedLeavesNothing()
    {
        QFETCH(QString, mode);
        QFETCH(QString, extension);
        QTemporaryDir dir;
        const QString pdf = dir.filePath("unreadable.pdf");
        docfix::writeUnreadablePage(pdf);
        const QString out = dir.filePath("out/result." + extension);
        const ConverterResult r = runConverter(ConverterArgs(mode, pdf, out));
        QVERIFY(!r.crashed);
        QCOMPARE(r.exitCode, 3);
        QCOMPARE(r.errorLines().size(), 1);
        QVERIFY(!r.warningLines().isEmpty());
        QVERIFY(!QFile::exists(out));
        QStringList left = listTree(dir.path());
        left.removeAll("unreadable.pdf");
        left.removeAll("out");
        QVERIFY2(left.isEmpty(), qPrintable(left.join(", ")));
    }
};

QTEST_GUILESS_MAIN(TestConvertDocuments)
#include "tst_convert_documents.moc"
