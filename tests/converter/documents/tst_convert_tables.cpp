// Tables end to end: a ruled table with cells spanning rows and columns and an unruled one
// whose columns stand as close as words, converted by the real Convert.dll into Excel (read
// back by xlrd), Word (RTF table rows) and HTML.
#include "ConverterRun.h"
#include "DocumentFixtures.h"
#include "PdfFixtures.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace fixtures;
using docfix::XlsMerged;
using docfix::XlsSheet;

class TestConvertTables : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_pdf;
    int m_runs = 0;

    QString convert(const QString &mode, const QString &extension, const QString &wordMode = "Flowing")
    {
        const QString out = m_dir.filePath(QString("out%1.%2").arg(++m_runs).arg(extension));
        ConverterArgs args(mode, m_pdf, out);
        args.set(6, wordMode);
        const ConverterResult r = runConverter(args);
        return r.exitCode == 0 ? out : QString();
    }

    static QByteArray contents(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The body of a .docx, unpacked by Python's zipfile.
    static QString documentXml(const QString &docx)
    {
        QProcess p;
        p.start("/usr/bin/python3", {"-c", "import sys, zipfile; "
                                           "sys.stdout.write(zipfile.ZipFile(sys.argv[1]).read('word/document.xml').decode())",
                                     docx});
        p.waitForFinished(60000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    static const docfix::RtfTableRow *rowWith(const docfix::RtfDocument &doc, const QString &first)
    {
        for (const docfix::RtfTableRow &r : doc.rows)
            if (!r.cells.isEmpty() && r.cells.first() == first)
                return &r;
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_pdf = m_dir.filePath("tables.pdf");
        docfix::writeTables(m_pdf);
    }

    // Every cell of the ruled table in a cell of its own, in the grid of the rules; the header
    // cells that span rows and columns are merged ranges; numbers stay numbers.
    void excelRuledTable()
    {
        const QString out = convert("EXCEL", "xls");
        QVERIFY(!out.isEmpty());
        QString error;
        const QList<XlsSheet> sheets = docfix::readXls(out, &error);
        QVERIFY2(sheets.size() == 1, qPrintable(error));
        const XlsSheet &s = sheets[0];
        const docfix::XlsCell *station = s.find("Station");
        QVERIFY(station);
        const int r = station->row, c = station->column;
        QVERIFY(s.find("Stations and their counts follow.")->row < r);
        QVERIFY(s.at(r, c + 1) && s.at(r, c + 1)->text == "Counts");
        QVERIFY(s.merged.contains(XlsMerged{r, r + 1, c, c}));
        QVERIFY(s.merged.contains(XlsMerged{r, r, c + 1, c + 2}));
        QCOMPARE(s.at(r + 1, c + 1)->text, QString("Spring"));
        QCOMPARE(s.at(r + 1, c + 2)->text, QString("Autumn"));
        QCOMPARE(s.at(r + 2, c)->text, QString("Harbour"));
        QCOMPARE(s.at(r + 2, c + 1)->number, 1505.0);
        QCOMPARE(s.at(r + 2, c + 2)->number, 2250.5);
        QCOMPARE(s.at(r + 3, c)->text, QString("Server closets"));
        QCOMPARE(s.at(r + 3, c + 2)->number, -300.0);
        QVERIFY(s.at(r, c)->bold);
    }

    // Without formatting a row's cells follow one another from the first column: the row under
    // the spanning header starts with "Spring", and nothing is merged.
    void excelRuledTableWithoutFormatting()
    {
        const QString out = m_dir.filePath("plain.xls");
        ConverterArgs args("EXCEL", m_pdf, out);
        args.set(9, "WithoutFormatting");
        QCOMPARE(runConverter(args).exitCode, 0);
        QString error;
        const QList<XlsSheet> sheets = docfix::readXls(out, &error);
        QVERIFY2(sheets.size() == 1, qPrintable(error));
        const XlsSheet &s = sheets[0];
        const docfix::XlsCell *station = s.find("Station");
        QVERIFY(station);
        const int r = station->row;
        QCOMPARE(s.at(r, 1)->text, QString("Counts"));
        QCOMPARE(s.at(r + 1, 0)->text, QString("Spring"));
        QCOMPARE(s.at(r + 1, 1)->text, QString("Autumn"));
        QVERIFY(!s.at(r + 1, 2));
        QVERIFY(s.merged.isEmpty());
    }

    // The unruled table: columns two thirds of an em apart are still columns, each value in
    // its own cell under its header.
    void excelUnruledTable()
    {
        const QString out = convert("EXCEL", "xls");
        QString error;
        const QList<XlsSheet> sheets = docfix::readXls(out, &error);
        QVERIFY2(sheets.size() == 1, qPrintable(error));
        const XlsSheet &s = sheets[0];
        const docfix::XlsCell *gas = s.find("Carbon dioxide (CO2)");
        QVERIFY(gas);
        const int r = gas->row, c = gas->column;
        QCOMPARE(s.at(r - 1, c)->text, QString("Gas"));
        QCOMPARE(s.at(r, c + 1)->text, QString("100 million"));
        QCOMPARE(s.at(r - 1, c + 1)->text, QString("Amount"));
        QCOMPARE(s.at(r, c + 2)->text, QString("-"));
        QCOMPARE(s.at(r, c + 3)->text, QString("-"));
        QCOMPARE(s.at(r + 1, c + 3)->number, 1200.0);
        QCOMPARE(s.at(r + 2, c + 2)->number, 0.8);
        QCOMPARE(s.at(r - 1, c + 3)->text, QString("Total"));
    }

    // Word gets real tables in both flowing modes, between the paragraphs around them.
    void wordTables_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("Flowing") << "Flowing";
        QTest::newRow("Continuous") << "Continuous";
    }
    void wordTables()
    {
        QFETCH(QString, mode);
        const docfix::RtfDocument doc = docfix::parseRtf(contents(convert("WORD", "doc", mode)));
        QVERIFY(doc.valid);
        // The ruled table: "Counts" one cell over two columns, "Station" over two rows, the
        // rules as borders and the fill as shading.
        const docfix::RtfTableRow *head = rowWith(doc, "Station");
        QVERIFY(head);
        QCOMPARE(head->cells, (QStringList{"Station", "Counts"}));
        QVERIFY(head->controls.contains("clvmgf"));
        QVERIFY(head->controls.contains("clbrdrt"));
        QVERIFY(head->controls.join(" ").contains("clcbpat"));
        const int row = int(head - doc.rows.data());
        const docfix::RtfTableRow &second = doc.rows[row + 1];
        QCOMPARE(second.cells, (QStringList{"", "Spring", "Autumn"}));
        QVERIFY(second.controls.contains("clvmrg"));
        QCOMPARE(head->cellx().last(), second.cellx().last());
        QCOMPARE(doc.rows[row + 3].cells, (QStringList{"Server closets", "12", "(300)"}));
        // The unruled table.
        const docfix::RtfTableRow *gas = rowWith(doc, "Carbon dioxide (CO2)");
        QVERIFY(gas);
        QCOMPARE(gas->cells, (QStringList{"Carbon dioxide (CO2)", "100 million", "-", "-"}));
        QVERIFY(!gas->controls.join(' ').contains("clbrdr"));
        // The paragraphs stay paragraphs, in order around the tables.
        QStringList order;
        for (const docfix::RtfParagraph &p : doc.paragraphs)
            if (!p.text.trimmed().isEmpty())
                order << p.text.section('\t', 0, 0);
        QCOMPARE(order.first(), QString("Stations and their counts follow."));
        QCOMPARE(order.last(), QString("Figures are rounded."));
        QVERIFY(order.indexOf("Station") < order.indexOf("Gas"));
    }

    // Text items the page shows apart stay apart, in Excel cells and in Word's table cells: a
    // form's line numbers in a column ruled only at its ends, numbers set one point before the
    // next column's text, and labels with their numbers ("Row 1") are never glued nor cut.
    void itemsStayApart_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("rows"); // the first rows' cells, "|" between them

        auto text = [](double x, double y, const std::string &s) { return fixtures::text("F1", 9, x, y, s); };
        auto right = [&](double x, double y, const std::string &s) { return text(x - 5.004 * double(s.size()), y, s); };
        std::string form = "0 G 0.6 w 72 700 m 540 700 l S 72 480 m 540 480 l S\n";
        for (int x : {72, 96, 420, 540})
            form += std::to_string(x) + " 480 m " + std::to_string(x) + " 700 l S\n";
        for (int i = 1; i <= 10; ++i) {
            const int y = 700 - 22 * i;
            form += "420 " + std::to_string(y) + " m 540 " + std::to_string(y) + " l S\n";
            form += text(80, y + 7, std::to_string(i)) + text(100, y + 7, "Income item " + std::to_string(i))
                    + right(536, y + 7, std::to_string(1000 + 7 * i));
        }
        QTest::newRow("line numbers of a form")
            << QByteArray::fromStdString(form) << QStringList{"1|Income item 1|1007", "2|Income item 2|1014"};

        // Digits are 5.004 points wide at 9 points: each number ends at 200, its neighbour starts at 201.
        std::string close;
        const char *loans[4][3] = {{"Term loan", "3533692", "1 year"}, {"Bond", "2468083", "41 years"},
                                   {"Credit line", "12004", "5 years"}, {"Lease", "987654", "12 years"}};
        for (int i = 0; i < 4; ++i)
            close += text(72, 700 - 14 * i, loans[i][0]) + right(200, 700 - 14 * i, loans[i][1])
                     + text(201, 700 - 14 * i, loans[i][2]);
        QTest::newRow("numbers set close to the next column")
            << QByteArray::fromStdString(close) << QStringList{"Term loan|3533692|1 year", "Bond|2468083|41 years"};

        std::string labels;
        for (int i = 1; i <= 5; ++i)
            labels += text(72, 700 - 14 * i, "Row " + std::to_string(i)) + right(160, 700 - 14 * i, std::to_string(100 * i))
                      + right(200, 700 - 14 * i, std::to_string(7 * i));
        QTest::newRow("labels with their numbers")
            << QByteArray::fromStdString(labels) << QStringList{"Row 1|100|7", "Row 2|200|14"};
    }
    void itemsStayApart()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, rows);
        const QString pdf = m_dir.filePath(QString("apart-%1.pdf").arg(QTest::currentDataTag()).replace(' ', '-'));
        fixtures::Page page;
        page.content = content.toStdString();
        fixtures::writePdf(pdf.toStdString(), {page});

        const QString xls = m_dir.filePath(QFileInfo(pdf).completeBaseName() + ".xls");
        QCOMPARE(runConverter(ConverterArgs("EXCEL", pdf, xls)).exitCode, 0);
        QString error;
        const QList<XlsSheet> sheets = docfix::readXls(xls, &error);
        QVERIFY2(sheets.size() == 1, qPrintable(error));
        QMap<int, QStringList> sheetRows;
        for (const docfix::XlsCell &c : sheets[0].cells)
            sheetRows[c.row] << (c.isNumber ? QString::number(c.number, 'f', 0) : c.text);
        QCOMPARE(sheetRows.values().mid(0, rows.size()), [&] {
            QList<QStringList> expected;
            for (const QString &r : rows)
                expected << r.split('|');
            return expected;
        }());

        const QString doc = m_dir.filePath(QFileInfo(pdf).completeBaseName() + ".doc");
        ConverterArgs word("WORD", pdf, doc);
        word.set(6, "Flowing");
        QCOMPARE(runConverter(word).exitCode, 0);
        const docfix::RtfDocument rtf = docfix::parseRtf(contents(doc));
        QVERIFY(rtf.valid);
        for (const QString &r : rows) {
            const QStringList cells = r.split('|');
            const docfix::RtfTableRow *row = rowWith(rtf, cells.first());
            QVERIFY2(row, qPrintable(r));
            QCOMPARE(row->cells, cells);
        }
    }

    // A ruled table over two pages, its header repeated at the top of the second: Word has one
    // table whose header row repeats on each page (the header is no running line), Excel's one
    // worksheet goes on without the repeated header or a blank row, HTML keeps each page's part
    // with its header.
    void tableOverPages()
    {
        auto pageOf = [](int first, int last) {
            const std::vector<int> xs{72, 200, 320, 450};
            std::string c = "0 G 0.5 w\n";
            const int rows = last - first + 2;
            const int top = 760, bottom = top - 20 * rows;
            for (int x : xs)
                c += std::to_string(x) + ' ' + std::to_string(bottom) + " m " + std::to_string(x) + ' '
                     + std::to_string(top) + " l S\n";
            for (int r = 0; r <= rows; ++r)
                c += "72 " + std::to_string(top - 20 * r) + " m 450 " + std::to_string(top - 20 * r) + " l S\n";
            const std::vector<std::string> header{"Name", "Amount", "Remark"};
            for (int k = 0; k < 3; ++k)
                c += fixtures::text("F2", 10, xs[size_t(k)] + 4, top - 14, header[size_t(k)]);
            for (int i = first; i <= last; ++i) {
                const int y = top - 20 * (i - first + 1) - 14;
                c += fixtures::text("F1", 10, 76, y, "Item " + std::to_string(i))
                     + fixtures::text("F1", 10, 204, y, std::to_string(i * 37))
                     + fixtures::text("F1", 10, 324, y, "Note " + std::to_string(i));
            }
            fixtures::Page page;
            page.content = c;
            return page;
        };
        const QString pdf = m_dir.filePath("over-pages.pdf");
        fixtures::writePdf(pdf.toStdString(), {pageOf(1, 20), pageOf(21, 30)});

        for (const QString format : {"doc", "docx"}) {
            const QString out = m_dir.filePath("over-pages." + format);
            ConverterArgs word("WORD", pdf, out);
            word.set(6, "Flowing");
            QCOMPARE(runConverter(word.values + QStringList{"WordFileFormat=" + format}).exitCode, 0);
            if (format == "docx") {
                const QString xml = documentXml(out);
                QCOMPARE(xml.count("<w:tbl>"), 1);
                QCOMPARE(xml.count("<w:tblHeader/>"), 1);
                QCOMPARE(xml.count(">Name<"), 1);
                continue;
            }
            const QByteArray raw = contents(out);
            const docfix::RtfDocument rtf = docfix::parseRtf(raw);
            QCOMPARE(rtf.rows.size(), 31);
            QCOMPARE(rtf.rows.first().cells, (QStringList{"Name", "Amount", "Remark"}));
            QVERIFY(rtf.rows.first().controls.contains("trhdr"));
            QCOMPARE(raw.count("\\trhdr"), 1);
            QCOMPARE(rtf.rows.last().cells, (QStringList{"Item 30", "1110", "Note 30"}));
        }

        const QString xls = m_dir.filePath("over-pages.xls");
        ConverterArgs excel("EXCEL", pdf, xls);
        excel.set(10, "SingleSheet");
        QCOMPARE(runConverter(excel).exitCode, 0);
        QString error;
        const QList<XlsSheet> sheets = docfix::readXls(xls, &error);
        QVERIFY2(sheets.size() == 1, qPrintable(error));
        QMap<int, QString> first; // each row's first cell
        for (const docfix::XlsCell &c : sheets[0].cells)
            if (c.column == 0)
                first[c.row] = c.text;
        QCOMPARE(first.values().count("Name"), 1);
        QCOMPARE(first.key("Item 21"), first.key("Item 20") + 1);

        const QString html = m_dir.filePath("over-pages.html");
        QCOMPARE(runConverter(ConverterArgs("HTML", pdf, html)).exitCode, 0);
        QCOMPARE(docfix::htmlText(QString::fromUtf8(contents(html))).count("Name"), 2);
    }

    // HTML: colspan and rowspan for the spanning cells, the rules and the fill as CSS.
    void htmlTables()
    {
        const QString html = QString::fromUtf8(contents(convert("HTML", "html")));
        QVERIFY(!html.isEmpty());
        QCOMPARE(html.count("<table"), 2);
        const auto counts = QRegularExpression("<td ([^>]*)>(?:<[^>]*>)*Counts").match(html);
        QVERIFY(counts.hasMatch());
        QVERIFY(counts.captured(1).contains("colspan=\"2\""));
        QVERIFY(counts.captured(1).contains("border-top:1px solid"));
        QVERIFY(counts.captured(1).contains("background:#ccd9e6"));
        QVERIFY(QRegularExpression("<td rowspan=\"2\"[^>]*>(?:<[^>]*>)*Station").match(html).hasMatch());
        const auto gas = QRegularExpression("<tr>(.*Carbon dioxide.*)</tr>").match(html);
        QVERIFY(gas.hasMatch());
        QCOMPARE(gas.captured(1).count("<td"), 4);
        QVERIFY(!gas.captured(1).contains("border"));
        QVERIFY(docfix::inOrder(docfix::htmlText(html), {"Stations and their counts follow.", "Station", "Counts",
                                                         "Spring", "Harbour", "Gas", "Methane", "Figures are rounded."}));
    }
};

QTEST_GUILESS_MAIN(TestConvertTables)
#include "tst_convert_tables.moc"
