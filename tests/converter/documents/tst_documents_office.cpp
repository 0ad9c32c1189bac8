// The .doc and .xls outputs opened by LibreOffice (when installed): converted to text and CSV
// by soffice --headless, they must hold the document's text and the table's values.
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
        QProcess p;
        p.setWorkingDirectory(m_dir.path());
        p.start(m_soffice, {"-env:UserInstallation=file://" + m_dir.filePath("profile"), "--headless",
                            "--convert-to", filter, "--outdir", m_dir.filePath("office"), file});
        if (!p.waitForFinished(180000))
            p.kill();
        QFile f(m_dir.filePath("office/" + QFileInfo(file).completeBaseName() + "." + extension));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private slots:
    void initTestCase()
    {
        m_soffice = QStandardPaths::findExecutable("soffice");
        if (m_soffice.isEmpty())
            QSKIP("LibreOffice (soffice) is not installed");
        QVERIFY(m_dir.isValid());
        m_pdf = m_dir.filePath("report.pdf");
        docfix::writeReport(m_pdf);
    }

    void wordDocumentOpens_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("Flowing") << "Flowing";
        QTest::newRow("Continuous") << "Continuous";
        QTest::newRow("Exact") << "Exact";
    }
    // The text LibreOffice prints: its plain-text export leaves out the frames "Exact" is made of.
    void wordDocumentOpens()
    {
        QFETCH(QString, mode);
        const QString doc = m_dir.filePath("report-" + mode + ".doc");
        ConverterArgs args("WORD", m_pdf, doc);
        args.set(6, mode);
        QCOMPARE(runConverter(args).exitCode, 0);
        QVERIFY(!officeConvert(doc, "pdf", "pdf").isEmpty());
        QProcess extract;
        extract.start("mutool", {"draw", "-q", "-F", "txt", "-o", "-",
                                 m_dir.filePath("office/report-" + mode + ".pdf")});
        QVERIFY(extract.waitForFinished(60000));
        const QString text = QString::fromUtf8(extract.readAllStandardOutput()).simplified();
        QVERIFY2(docfix::inOrder(text, {"Quarterly Report", "Some words are bold",
                                        "Z\u00FCrich & Gen\u00E8ve", "Second Section", "Third page text."}),
                 qPrintable(text));
    }

    void workbookOpens()
    {
        const QString xls = m_dir.filePath("report.xls");
        ConverterArgs args("EXCEL", m_pdf, xls);
        args.set(10, "SingleSheet");
        QCOMPARE(runConverter(args).exitCode, 0);
        const QString csv = officeConvert(xls, "csv", "csv");
        QVERIFY2(csv.contains("Item,Quantity,Price"), qPrintable(csv));
        QVERIFY2(csv.contains("Apples,1250,3.5") || csv.contains("Apples,\"1,250\",3.50"), qPrintable(csv));
    }
};

QTEST_GUILESS_MAIN(TestDocumentsOffice)
#include "tst_documents_office.moc"
