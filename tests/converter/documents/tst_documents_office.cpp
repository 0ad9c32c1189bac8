// The .doc, .docx, .xls and .xlsx outputs opened by LibreOffice, the reader our users open them in: converted
// by soffice --headless to text, PDF or CSV, they must hold the document's text and the table's
// values. The setup script installs LibreOffice; without it these tests fail.
#include "AppearanceFixtures.h"
#include "ConverterRun.h"
#include "DocumentFixtures.h"
#include "PdfFixtures.h"
#include "StructureFixtures.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

using namespace fixtures;

namespace {

// WORD in `layout`, written as `format` ("doc" or "docx").
ConverterArgs wordArgs(const QString &pdf, const QString &doc, const QString &layout, const QString &format)
{
    ConverterArgs args("WORD", pdf, doc);
    args.set(6, layout);
    args.values << "WordFileFormat=" + format;
    return args;
}

} // namespace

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

    // Each line of a PDF's first page (its text) and the fonts its letters are printed in, as
    // MuPDF's structured text reads them.
    static QMap<QString, QStringList> fontsByLine(const QString &pdf)
    {
        QProcess p;
        p.start("mutool", {"draw", "-F", "stext", "-o", "-", pdf, "1"});
        if (!p.waitForFinished(60000))
            p.kill();
        QMap<QString, QStringList> lines;
        QXmlStreamReader xml(p.readAllStandardOutput());
        QString text, font;
        QStringList fonts;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == u"line") {
                text.clear();
                fonts.clear();
            } else if (xml.isStartElement() && xml.name() == u"font") {
                font = xml.attributes().value("name").toString();
            } else if (xml.isStartElement() && xml.name() == u"char") {
                const QString c = xml.attributes().value("c").toString();
                text += c;
                if (!c.trimmed().isEmpty() && !fonts.contains(font))
                    fonts << font;
            } else if (xml.isEndElement() && xml.name() == u"line") {
                lines[text.trimmed()] += fonts;
            }
        }
        return lines;
    }

    static QString fontClassOf(const QString &printedFont)
    {
        const QString f = printedFont.toLower();
        if (f.contains("mono") || f.contains("courier"))
            return "mono";
        if ((f.contains("serif") && !f.contains("sans")) || f.contains("times") || f.contains("roman"))
            return "serif";
        return "sans";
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
        QCOMPARE(runConverter(wordArgs(m_pdf, doc, mode, format)).exitCode, 0);
        const QString text = (throughPdf ? textThroughPdf(doc)
                                         : officeConvert(doc, "txt:Text (encoded):UTF8", "txt")).simplified();
        QVERIFY2(docfix::inOrder(text, {"Quarterly Report", "Some words are bold",
                                        "Z\u00FCrich & Gen\u00E8ve", "Second Section", "Third page text."}),
                 qPrintable(text));
    }

    // "Exact" printed by LibreOffice: every line in a font of its PDF font's class (serif, sans,
    // typewriter), whether or not the reader has the PDF's font, bold kept.
    void exactLinesKeepTheirFontClass_data()
    {
        QTest::addColumn<QString>("format");
        QTest::newRow("doc") << "doc";
        QTest::newRow("docx") << "docx";
    }
    void exactLinesKeepTheirFontClass()
    {
        QFETCH(QString, format);
        struct Sample {
            const char *font;
            int flags;
            const char *text;
            const char *cls;
            bool bold;
        };
        const Sample samples[] = {
            {"CMR10", 34, "Roman words of a paper", "serif", false},
            {"CMTT10", 33, "typewriter_code(x);", "mono", false},
            {"CMSS10", 32, "Sans serif words", "sans", false},
            {"LMRoman10-Bold", 34, "Bold roman heading", "serif", true},
            {"Palatino-Roman", 34, "Palatino book text", "serif", false},
            {"Verdana", 32, "Verdana screen text", "sans", false},
            {"Courier", 33, "Courier listing", "mono", false},
        };
        std::string content;
        std::vector<docfix::NamedFont> fonts;
        for (size_t i = 0; i < std::size(samples); ++i) {
            fonts.push_back({samples[i].font, samples[i].flags});
            content += fixtures::text("F" + std::to_string(i + 4), 12, 72, 700 - 30 * double(i), samples[i].text);
        }
        const QString pdf = m_dir.filePath("classes.pdf");
        fixtures::writeFile(pdf.toStdString(), docfix::fontsPdf(content, fonts));
        const QString doc = m_dir.filePath("classes." + format);
        QCOMPARE(runConverter(wordArgs(pdf, doc, "Exact", format)).exitCode, 0);
        officeConvert(doc, "pdf:writer_pdf_Export", "pdf");
        const QMap<QString, QStringList> printed = fontsByLine(m_dir.filePath("office/classes.pdf"));
        for (const Sample &s : samples) {
            QVERIFY2(printed.contains(s.text), qPrintable(QStringList(printed.keys()).join(" | ")));
            for (const QString &font : printed[s.text]) {
                QVERIFY2(fontClassOf(font) == s.cls, qPrintable(QString(s.text) + ": " + font));
                QVERIFY2(font.contains("Bold") == s.bold, qPrintable(QString(s.text) + ": " + font));
            }
        }
    }

    // "Exact" printed by LibreOffice: its thin rules and boxes print as dark as the PDF's own at a
    // low resolution (drawn as lines, not as pixels of a picture printed again), and the picture
    // behind them still shows what only it holds.
    void exactRulesPrintAsInThePdf_data()
    {
        QTest::addColumn<QString>("format");
        QTest::newRow("doc") << "doc";
        QTest::newRow("docx") << "docx";
    }
    void exactRulesPrintAsInThePdf()
    {
        QFETCH(QString, format);
        const QString pdf = m_dir.filePath("rules.pdf");
        docfix::writeRulesPage(pdf);
        const QString doc = m_dir.filePath("rules." + format);
        QCOMPARE(runConverter(wordArgs(pdf, doc, "Exact", format)).exitCode, 0);
        officeConvert(doc, "pdf:writer_pdf_Export", "pdf");
        // Both pages drawn in grey at 50 dpi, as a reader's screen shows a page.
        auto drawn = [&](const QString &file, const QString &name) {
            const QString png = m_dir.filePath(name + ".png");
            QProcess p;
            p.start("mutool", {"draw", "-q", "-r", "50", "-c", "gray", "-o", png, file, "1"});
            if (!p.waitForFinished(60000))
                p.kill();
            return QImage(png);
        };
        const QImage original = drawn(pdf, "rules-original"),
                     printed = drawn(m_dir.filePath("office/rules.pdf"), "rules-" + format);
        QVERIFY(!printed.isNull() && printed.size() == original.size());
        // How dark a rule shows (page points, y down): the mean over points along it of the
        // darkest grey within a pixel.
        auto shade = [](const QImage &page, QPointF from, QPointF to) {
            const double scale = 50.0 / 72;
            double sum = 0;
            int all = 0;
            for (double t = 0; t <= 1; t += 0.01, ++all) {
                const QPointF at = (from + (to - from) * t) * scale;
                int best = 255;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        best = std::min(best, qGray(page.pixel(
                                                  qBound(0, int(at.x()) + dx, page.width() - 1),
                                                  qBound(0, int(at.y()) + dy, page.height() - 1))));
                sum += best;
            }
            return sum / all;
        };
        const QPair<QPointF, QPointF> rules[] = {
            {{80, 92}, {530, 92}},       // 0.5 pt
            {{80, 112}, {265, 112}},     // the box's top, 0.8 pt
            {{272, 118}, {272, 146}},    // its right side
            {{56.7, 210}, {56.7, 380}},  // the rule down
            {{80, 291.5}, {365, 291.5}}, // the grey bar
            {{370, 192}, {370, 192}},    // the circle, in the picture
        };
        for (const auto &r : rules) {
            const double want = shade(original, r.first, r.second),
                         got = shade(printed, r.first, r.second);
            QVERIFY2(want < 200 && got < want + 20,
                     qPrintable(QString("at %1,%2: %3 printed, %4 in the PDF")
                                    .arg(r.first.x())
                                    .arg(r.first.y())
                                    .arg(got)
                                    .arg(want)));
        }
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
        QCOMPARE(runConverter(wordArgs(pdf, doc, "Flowing", word)).exitCode, 0);
        const QString text = officeConvert(doc, "txt:Text (encoded):UTF8", "txt");
        QVERIFY2(docfix::inOrder(text, {"Stations and their counts follow.", "Station", "Counts", "Spring",
                                        "Autumn", "Server closets", "(300)", "Carbon dioxide (CO2)",
                                        "100 million", "Nitrous oxide", "310", "Figures are rounded."}),
                 qPrintable(text));
    }

    // A sheet of labels in Word and HTML, one label a cell: LibreOffice shows each label's lines
    // on lines of their own, label by label.
    void labelSheetOpens_data()
    {
        QTest::addColumn<QString>("format");
        QTest::newRow("doc") << "doc";
        QTest::newRow("docx") << "docx";
        QTest::newRow("html") << "html";
    }
    void labelSheetOpens()
    {
        QFETCH(QString, format);
        const structfix::Fixture f = structfix::labelSheet(m_dir.path());
        QVERIFY2(f.error.isEmpty(), qPrintable(f.error));
        const QString doc = m_dir.filePath("labels." + format);
        ConverterArgs args(format == "html" ? "HTML" : "WORD", f.pdf, doc);
        args.set(6, "Flowing");
        if (format != "html")
            args.values << "WordFileFormat=" + format;
        QCOMPARE(runConverter(args).exitCode, 0);
        QStringList lines;
        for (const QString &line : officeConvert(doc, "txt:Text (encoded):UTF8", "txt").split('\n'))
            if (!line.trimmed().isEmpty())
                lines << line.trimmed().remove(QChar(0xFEFF));
        QCOMPARE(lines, f.words);
    }
};

QTEST_GUILESS_MAIN(TestDocumentsOffice)
#include "tst_documents_office.moc"
