// The .doc, .docx, .xls and .xlsx outputs opened by LibreOffice, the reader our users open them in: converted
// by soffice --headless to text, PDF or CSV, they must hold the document's text and the table's
// values. The setup script installs LibreOffice; without it these tests fail.
#include "ConverterRun.h"
#include "DocumentFixtures.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace fixtures;

class TestDocumentsOffice : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_pdf;
    QString m_soffice;

    // Converts `file` with soffice into `filter` in the test folder; returns the new file's text.
    QString officeConvert(const QString &file, const QString &filter, const QString &extension)
    {
        // .doc and .docx of one name convert to one name: never read the other's.
        const QString target = m_dir.filePath("office/" + QFileInfo(file).completeBaseName() + "." + extension);
        QFile::remove(target);
        QProcess p;
        p.setWorkingDirectory(m_dir.path());
        p.start(m_soffice, {"-env:UserInstallation=file://" + m_dir.filePath("profile"), "--headless",
                            "--convert-to", filter, "--outdir", m_dir.filePath("office"), file});
        if (!p.waitForFinished(180000))
            p.kill();
        QFile f(target);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // Text in frames, as "Exact" places every line, is left out of LibreOffice's plain-text
    // export; its PDF export shows what a reader sees, and that text is what counts.
    QString textThroughPdf(const QString &doc)
    {
        officeConvert(doc, "pdf:writer_pdf_Export", "pdf");
        const QString pdf = m_dir.filePath("office/" + QFileInfo(doc).completeBaseName() + ".pdf");
        if (!QFile::exists(pdf))
            return {};
        QProcess p;
        p.start("pdftotext", {"-enc", "UTF-8", pdf, "-"});
        if (!p.waitForFinished(60000))
            p.kill();
        return QString::fromUtf8(p.readAllStandardOutput());
    }

private slots:
    void initTestCase()
    {
        m_soffice = QStandardPaths::findExecutable("soffice");
        QVERIFY2(!m_soffice.isEmpty(), "LibreOffice (soffice) is missing: run scripts/setup.sh");
        QVERIFY(m_dir.isValid());
        m_pdf = m_dir.filePath("report.pdf");
        docfix::writeReport(m_pdf);
    }

    void wordDocumentOpens_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("throughPdf");
        QTest::addColumn<QString>("format");
        for (const char *format : {"doc", "docx"}) {
            QTest::addRow("Flowing, %s", format) << "Flowing" << false << format;
            QTest::addRow("Continuous, %s", format) << "Continuous" << false << format;
            QTest::addRow("Exact, %s", format) << "Exact" << true << format;
        }
    }
    // The text LibreOffice prints: its plain-text export leaves out the frames "Exact" is made of.
    void wordDocumentOpens()
    {
        QFETCH(QString, mode);
        QFETCH(bool, throughPdf);
        QFETCH(QString, format);
        const QString doc = m_dir.filePath("report-" + mode + "." + format);
        ConverterArgs args("WORD", m_pdf, doc);
        args.set(6, mode);
        args.values << "WordFileFormat=" + format;
        QCOMPARE(runConverter(args).exitCode, 0);
        const QString text = (throughPdf ? textThroughPdf(doc)
                                         : officeConvert(doc, "txt:Text (encoded):UTF8", "txt")).simplified();
        QVERIFY2(docfix::inOrder(text, {"Quarterly Report", "Some words are bold",
                                        "Z\u00FCrich & Gen\u00E8ve", "Second Section", "Third page text."}),
                 qPrintable(text));
    }

    void workbookOpens_data()
    {
        QTest::addColumn<QString>("format");
        QTest::newRow("xls") << "xls";
        QTest::newRow("xlsx") << "xlsx";
    }
    void workbookOpens()
    {
        QFETCH(QString, format);
        const QString xls = m_dir.filePath("report." + format);
        ConverterArgs args("EXCEL", m_pdf, xls);
        args.set(10, "SingleSheet");
        args.values << "ExcelFileFormat=" + format;
        QCOMPARE(runConverter(args).exitCode, 0);
        const QString csv = officeConvert(xls, "csv", "csv");
        QVERIFY2(csv.contains("Item,Quantity,Price"), qPrintable(csv));
        QVERIFY2(csv.contains("Apples,1250,3.5") || csv.contains("Apples,\"1,250\",3.50"), qPrintable(csv));
    }

    // Tables with merged cells (Excel) and Word tables with spanning, bordered and shaded
    // cells open in LibreOffice with every cell in its place.
    void tablesOpen_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("excel");
        QTest::newRow("older formats") << "doc" << "xls";
        QTest::newRow("Office Open XML") << "docx" << "xlsx";
    }
    void tablesOpen()
    {
        QFETCH(QString, word);
        QFETCH(QString, excel);
        const QString pdf = m_dir.filePath("tables.pdf");
        docfix::writeTables(pdf);
        const QString xls = m_dir.filePath("tables." + excel);
        ConverterArgs book("EXCEL", pdf, xls);
        book.values << "ExcelFileFormat=" + excel;
        QCOMPARE(runConverter(book).exitCode, 0);
        const QString csv = officeConvert(xls, "csv", "csv");
        QVERIFY2(csv.contains("Station,Counts,"), qPrintable(csv));
        QVERIFY2(csv.contains(",Spring,Autumn"), qPrintable(csv));
        QVERIFY2(csv.contains("Carbon dioxide (CO2),100 million,-,-"), qPrintable(csv));
        QVERIFY2(csv.contains("Methane,25,3.5,\"1,200\"") || csv.contains("Methane,25,3.5,1200"), qPrintable(csv));
        const QString doc = m_dir.filePath("tables." + word);
        ConverterArgs args("WORD", pdf, doc);
        args.set(6, "Flowing");
        args.values << "WordFileFormat=" + word;
        QCOMPARE(runConverter(args).exitCode, 0);
        const QString text = officeConvert(doc, "txt:Text (encoded):UTF8", "txt");
        QVERIFY2(docfix::inOrder(text, {"Stations and their counts follow.", "Station", "Counts", "Spring",
                                        "Autumn", "Server closets", "(300)", "Carbon dioxide (CO2)",
                                        "100 million", "Nitrous oxide", "310", "Figures are rounded."}),
                 qPrintable(text));
    }
};

QTEST_GUILESS_MAIN(TestDocumentsOffice)
#include "tst_documents_office.moc"
