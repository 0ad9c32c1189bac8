// What the three document modes share: a piece that cannot be read costs only that piece, and
// a run that converts no page leaves nothing behind.
#include "ConverterRun.h"
#include "DocumentFixtures.h"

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
