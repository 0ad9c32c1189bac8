// EXCEL mode end to end: the known document converted by the real Convert.dll and read back
// by xlrd, an independent reader of .xls files.
#include "ConverterRun.h"
#include "DocumentFixtures.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace fixtures;
using docfix::XlsCell;
using docfix::XlsSheet;

class TestConvertExcel : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_pdf;
    int m_runs = 0;

    QList<XlsSheet> convert(const QString &renderMode, int left, int top, bool single, int spacing)
    {
        const QString out = m_dir.filePath(QString("book%1.xls").arg(++m_runs));
        ConverterArgs args("EXCEL", m_pdf, out);
        args.set(7, QString::number(left)).set(8, QString::number(top)).set(9, renderMode);
        args.set(10, single ? "SingleSheet" : "NotSingleSheet").set(11, QString::number(spacing));
        const ConverterResult r = runConverter(args);
        if (r.exitCode != 0) {
            qWarning() << r.err;
            return {};
        }
        QString error;
        QList<XlsSheet> sheets = docfix::readXls(out, &error);
        if (!error.isEmpty())
            qWarning() << error;
        return sheets;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(docfix::haveXlrd(), "python3-xlrd is missing: run scripts/setup.sh");
        QVERIFY(m_dir.isValid());
        m_pdf = m_dir.filePath("report.pdf");
        docfix::writeReport(m_pdf);
    }

    // The table of page 1 in both render modes, with indents: header and values in the same
    // columns, numbers as numbers, bold header, text as strings. Without formatting, a row's
    // cells follow one another from the first column, so the missing quantity of "Bananas"
    // pulls its price one column left.
    void tableCells_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("bananaPriceColumn"); // relative to "Bananas"
        QTest::newRow("with formatting") << "WithFormatting" << 0 << 0 << 2;
        QTest::newRow("with formatting, indents") << "WithFormatting" << 2 << 3 << 2;
        QTest::newRow("without formatting") << "WithoutFormatting" << 0 << 0 << 1;
        QTest::newRow("without formatting, indents") << "WithoutFormatting" << 1 << 5 << 1;
    }
    void tableCells()
    {
        QFETCH(QString, mode);
        QFETCH(int, left);
        QFETCH(int, top);
        QFETCH(int, bananaPriceColumn);
        const QList<XlsSheet> sheets = convert(mode, left, top, false, 1);
        QCOMPARE(sheets.size(), 3);
        QCOMPARE(sheets[0].name, QString("Page 1"));
        QCOMPARE(sheets[1].name, QString("Page 2"));
        QCOMPARE(sheets[2].name, QString("Page 3"));
        const XlsSheet &s = sheets[0];

        // The indents are empty: the first content sits at (top, left).
        int minRow = 1 << 30, minColumn = 1 << 30;
        for (const XlsCell &c : s.cells) {
            minRow = qMin(minRow, c.row);
            minColumn = qMin(minColumn, c.column);
        }
        QCOMPARE(minRow, top);
        QCOMPARE(minColumn, left);
        QVERIFY(s.at(top, left) && s.at(top, left)->text == "Quarterly Report");

        const XlsCell *item = s.find("Item");
        QVERIFY(item);
        QVERIFY(item->bold);
        const int r = item->row, c = item->column;
        QCOMPARE(c, left);
        QVERIFY(s.at(r, c + 1) && s.at(r, c + 1)->text == "Quantity" && s.at(r, c + 1)->bold);
        QVERIFY(s.at(r, c + 2) && s.at(r, c + 2)->text == "Price");
        const XlsCell *apples = s.at(r + 1, c);
        QVERIFY(apples && apples->text == "Apples" && !apples->bold);
        QVERIFY(s.at(r + 1, c + 1) && s.at(r + 1, c + 1)->isNumber);
        QCOMPARE(s.at(r + 1, c + 1)->number, 1250.0);
        QCOMPARE(s.at(r + 1, c + 2)->number, 3.5);
        QVERIFY(s.at(r + 3, c) && s.at(r + 3, c)->text == "Bananas");
        const XlsCell *banana = s.at(r + 3, c + bananaPriceColumn);
        QVERIFY(banana && banana->isNumber);
        QCOMPARE(banana->number, 0.99);
        QVERIFY(s.at(r + 4, c + 2) && s.at(r + 4, c + 2)->number == 1024.75);

        // Widths fit the table's cells; long text alone on its row does not widen its column.
        QVERIFY(s.columnWidths.value(c + 1) >= QString("Quantity").size());
        QVERIFY(s.columnWidths.value(c + 2) >= QString("1,024.75").size());
        QVERIFY2(s.columnWidths.value(c) < 20, qPrintable(QString::number(s.columnWidths.value(c))));

        // Text with non-ASCII letters comes through as a string.
        QVERIFY(s.find("Prices in Z\u00FCrich & Gen\u00E8ve are <rising> today."));
    }

    // Page 3 writes its numbers with a decimal comma and dot thousands.
    void decimalCommaPage()
    {
        const QList<XlsSheet> sheets = convert("WithFormatting", 0, 0, false, 1);
        QCOMPARE(sheets.size(), 3);
        const XlsSheet &s = sheets[2];
        const XlsCell *total = s.find("Total");
        QVERIFY(total);
        QVERIFY(s.at(total->row, total->column + 1)->isNumber);
        QCOMPARE(s.at(total->row, total->column + 1)->number, 1234.5);
        QCOMPARE(s.at(total->row + 1, total->column + 1)->number, 12.5);
    }

    // One worksheet: the pages one below the other, `spacing` empty rows between them.
    void singleSheet_data()
    {
        QTest::addColumn<int>("spacing");
        QTest::newRow("no spacing") << 0;
        QTest::newRow("three rows") << 3;
    }
    void singleSheet()
    {
        QFETCH(int, spacing);
        const QList<XlsSheet> sheets = convert("WithFormatting", 0, 1, true, spacing);
        QCOMPARE(sheets.size(), 1);
        const XlsSheet &s = sheets[0];
        const XlsCell *lastOfPage1 = s.find("then it");
        const XlsCell *firstOfPage2 = s.find("continues on the second page without any break.");
        const XlsCell *lastOfPage2 = s.find("and ends here.");
        const XlsCell *firstOfPage3 = s.find("Third page text.");
        QVERIFY(lastOfPage1 && firstOfPage2 && lastOfPage2 && firstOfPage3);
        QCOMPARE(firstOfPage2->row, lastOfPage1->row + 1 + spacing);
        QCOMPARE(firstOfPage3->row, lastOfPage2->row + 1 + spacing);
        QCOMPARE(s.find("Quarterly Report")->row, 1);
    }

    void pageRangeMakesOnlyThoseSheets()
    {
        const QString out = m_dir.filePath("range.xls");
        ConverterArgs args("EXCEL", m_pdf, out);
        args.set(4, "2").set(5, "3");
        QCOMPARE(runConverter(args).exitCode, 0);
        QString error;
        const QList<XlsSheet> sheets = docfix::readXls(out, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(sheets.size(), 2);
        QCOMPARE(sheets[0].name, QString("Page 2"));
        QVERIFY(sheets[0].find("Second Section"));
    }
};

QTEST_GUILESS_MAIN(TestConvertExcel)
#include "tst_convert_excel.moc"
