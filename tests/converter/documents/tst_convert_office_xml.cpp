// WORD as .docx and EXCEL as .xlsx end to end: the real Convert.dll writes PDFs made here, and
// the packages are read back by python-docx and openpyxl (Debian's python3-docx and
// python3-openpyxl), after every XML part of them has been parsed on its own.
#include "AppearanceFixtures.h"
#include "ConverterRun.h"
#include "DocumentFixtures.h"
#include "PdfFixtures.h"
#include "StructureFixtures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace fixtures;

namespace {

QJsonArray array(const QJsonObject &o, const char *key) { return o.value(key).toArray(); }

// The text of a document's paragraphs and table cells, in order.
QString allText(const QJsonObject &doc)
{
    QStringList parts;
    for (const QJsonValue &p : array(doc, "text"))
        parts << p.toString();
    return parts.join('\n');
}

QJsonObject paragraphWith(const QJsonObject &doc, const QString &text)
{
    for (const QJsonValue &p : array(doc, "paragraphs"))
        if (p.toObject().value("text").toString().contains(text))
            return p.toObject();
    return {};
}

} // namespace

class TestConvertOfficeXml : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_report;
    int m_runs = 0;
    QMap<QString, structfix::Fixture> m_structure; // made once for the formats that read them

    // Reads a package with the readers people use; an empty object when they cannot.
    QJsonObject read(const QString &path)
    {
        QProcess p;
        p.start("/usr/bin/python3", {QStringLiteral(OFFICE_READER), path});
        if (!p.waitForFinished(120000))
            p.kill();
        const QByteArray err = p.readAllStandardError();
        if (p.exitCode() != 0)
            qWarning().noquote() << err;
        const QJsonObject o = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
        if (!array(o, "malformed").isEmpty())
            qWarning() << "ill-formed parts:" << array(o, "malformed");
        return array(o, "malformed").isEmpty() ? o : QJsonObject();
    }

    QJsonObject word(const QString &pdf, const QString &mode)
    {
        const QString out = m_dir.filePath(QString("doc%1.docx").arg(++m_runs));
        ConverterArgs args("WORD", pdf, out);
        args.set(6, mode);
        args.values << "WordFileFormat=docx";
        const ConverterResult r = runConverter(args);
        if (r.exitCode != 0) {
            qWarning() << r.err;
            return {};
        }
        return read(out);
    }

    QString workbook(const QString &pdf, const QString &extension, const QStringList &changes = {})
    {
        const QString out = m_dir.filePath(QString("book%1.%2").arg(++m_runs).arg(extension));
        ConverterArgs args("EXCEL", pdf, out);
        for (int i = 0; i + 1 < changes.size(); i += 2)
            args.set(changes[i].toInt(), changes[i + 1]);
        if (extension == "xlsx")
            args.values << "ExcelFileFormat=xlsx";
        const ConverterResult r = runConverter(args);
        if (r.exitCode != 0)
            qWarning() << r.err;
        return r.exitCode == 0 ? out : QString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_report = m_dir.filePath("report.pdf");
        docfix::writeReport(m_report);
    }

    void everyModeKeepsTextFormattingAndPictures_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("frames");
        QTest::newRow("Flowing") << "Flowing" << false;
        QTest::newRow("Continuous") << "Continuous" << false;
        QTest::newRow("Exact") << "Exact" << true;
    }
    // Text in reading order with its non-ASCII letters and markup characters, bold, italic and
    // sizes, the picture at its size on the page, the page size; "Exact" puts every line in a
    // frame and anchors the picture where the page has it.
    void everyModeKeepsTextFormattingAndPictures()
    {
        QFETCH(QString, mode);
        QFETCH(bool, frames);
        const QJsonObject doc = word(m_report, mode);
        QVERIFY(!doc.isEmpty());
        const QString text = allText(doc);
        QVERIFY2(docfix::inOrder(text, {"Quarterly Report", "The first paragraph", "Some words are",
                                        "Z\u00FCrich & Gen\u00E8ve are <rising>", "Item", "Quantity",
                                        "Apples", "Cherries", "Second Section", "Times text", "Third page text."}),
                 qPrintable(text));
        bool bold = false, italic = false, heading = false;
        for (const QJsonValue &pv : array(doc, "paragraphs")) {
            const QJsonObject p = pv.toObject();
            if (!p.value("text").toString().trimmed().isEmpty())
                QCOMPARE(p.value("frame").toBool(), frames);
            for (const QJsonValue &rv : array(p, "runs")) {
                const QJsonObject r = rv.toObject();
                const QString t = r.value("text").toString();
                bold = bold || (t.contains("bold") && r.value("bold").toBool() && !r.value("italic").toBool());
                italic = italic || (t.contains("italic") && r.value("italic").toBool() && !r.value("bold").toBool());
                heading = heading || (t.contains("Quarterly Report") && r.value("halfPoints").toInt() == 48);
            }
        }
        QVERIFY(bold && italic && heading);
        if (mode == "Flowing")
            QCOMPARE(paragraphWith(doc, "Quarterly Report").value("style").toString(), QString("Heading1"));
        QCOMPARE(doc.value("pageWidth").toDouble(), 612.0);
        QCOMPARE(doc.value("pageHeight").toDouble(), 792.0);
        if (frames) {
            QVERIFY(doc.value("anchored").toInt() >= 1);
        } else {
            const QJsonArray pictures = array(doc, "pictures");
            QCOMPARE(pictures.size(), 1);
            QCOMPARE(pictures[0].toObject().value("width").toDouble(), 128.0);
            QCOMPARE(pictures[0].toObject().value("height").toDouble(), 96.0);
        }
        QCOMPARE(doc.value("sections").toInt(), mode == "Flowing" ? 1 : 3);
    }

    // "Exact": the plain paths are DrawingML lines and rectangles anchored to the page behind the
    // text, at their places (a line down the page as a line across turned a quarter), widths and
    // colours, over the page's picture (which holds a curve and a rule clipped by a triangle), in
    // the order the page paints them.
    void exactPlainPathsAreShapes()
    {
        const QString pdf = m_dir.filePath("rules.pdf");
        docfix::writeRulesPage(pdf);
        const QJsonObject doc = word(pdf, "Exact");
        QVERIFY(!doc.isEmpty());
        const QJsonArray shapes = array(doc, "shapes");
        QCOMPARE(shapes.size(), 8);
        QCOMPARE(doc.value("anchored").toInt(), 9); // and the picture
        struct Expected {
            const char *kind;
            double x, y, width, height;
            const char *fill, *line;
            double lineWidth;
        };
        const Expected expected[] = {
            {"line", 72, 92, 468, 0, "", "000000", 0.5},
            {"line", 71.6, 112, 200.8, 0, "", "000000", 0.8},
            {"line", 272, 111.6, 0, 40.8, "", "000000", 0.8},
            {"rect", 72, 291, 300, 1, "808080", "", 0},
            {"rect", 72, 362, 100, 30, "E61A1A", "", 0},
            {"line", 56.7, 204.7, 0, 180.05, "", "000000", 0.75},
        };
        for (const Expected &e : expected) {
            bool found = false;
            for (const QJsonValue &v : shapes) {
                const QJsonObject s = v.toObject();
                auto near = [&](const char *key, double want) {
                    return qAbs(s.value(key).toDouble() - want) < 0.05;
                };
                found = found ||
                        (s.value("kind").toString() == e.kind && near("x", e.x) && near("y", e.y) &&
                         near("width", e.width) && near("height", e.height) &&
                         near("lineWidth", e.lineWidth) && s.value("fill").toString() == e.fill &&
                         s.value("line").toString() == e.line && s.value("behind").toBool());
            }
            QVERIFY2(found, qPrintable(QString("%1 at %2,%3").arg(e.kind).arg(e.x).arg(e.y)));
        }
        // Painted in this order: the rule, the box's sides, the bar, the red area.
        int last = 0;
        for (const QJsonValue &v : shapes) {
            QVERIFY(v.toObject().value("order").toInt() > last);
            last = v.toObject().value("order").toInt();
        }
    }

    // A ruled table with a cell spanning two rows and one spanning two columns, its rules as
    // borders and its shaded header, and an unruled one: every cell where the PDF has it.
    void tablesKeepSpansBordersAndShading()
    {
        const QString pdf = m_dir.filePath("tables.pdf");
        docfix::writeTables(pdf);
        const QJsonObject doc = word(pdf, "Flowing");
        QVERIFY(!doc.isEmpty());
        const QJsonArray tables = array(doc, "tables");
        QCOMPARE(tables.size(), 2);
        const QJsonArray ruled = tables[0].toArray();
        const QJsonObject station = ruled[0].toArray()[0].toObject();
        QCOMPARE(station.value("text").toString(), QString("Station"));
        QCOMPARE(station.value("merge").toString(), QString("restart"));
        QVERIFY(!station.value("fill").toString().isEmpty());
        QVERIFY(station.value("borders").toArray().contains(QJsonValue("top")));
        const QJsonObject counts = ruled[0].toArray()[1].toObject();
        QCOMPARE(counts.value("text").toString(), QString("Counts"));
        QCOMPARE(counts.value("span").toInt(), 2);
        QCOMPARE(ruled[1].toArray()[0].toObject().value("merge").toString(), QString("continue"));
        // python-docx's own table view: the merged cells read as the cell they belong to.
        const QJsonArray view = array(doc, "docxTables")[0].toArray();
        QCOMPARE(view[1].toArray()[0].toString(), QString("Station"));
        QCOMPARE(view[0].toArray()[2].toString(), QString("Counts"));
        QCOMPARE(view[3].toArray()[2].toString(), QString("(300)"));
        const QJsonArray unruled = tables[1].toArray();
        QCOMPARE(unruled[1].toArray()[0].toObject().value("text").toString(), QString("Carbon dioxide (CO2)"));
        QVERIFY2(docfix::inOrder(allText(doc), {"Stations and their counts follow.", "Figures are rounded."}),
                 qPrintable(allText(doc)));
    }

    // Flowing: lists through the numbering part, links as relationships (web and mail only),
    // and the line that comes back on every page as the header, its page number a PAGE field.
    void listsLinksAndRunningLines()
    {
        const QString pdf = m_dir.filePath("running.pdf");
        std::vector<std::string> objects{"<< /Type /Catalog /Pages 2 0 R >>",
                                         "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>"};
        for (int i = 0; i < 2; ++i)
            objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " + std::to_string(5 + i)
                              + " 0 R /Resources << /Font << /F1 7 0 R >> >>" + (i == 0 ? " /Annots [8 0 R 9 0 R 10 0 R]" : "")
                              + " >>");
        objects.push_back(streamObject(
            text("F1", 9, 72, 760, "Annual Report 2026") + text("F1", 9, 280, 40, "Page 1 of 2")
            + "BT /F1 12 Tf 72 700 Td (\\225 First point) Tj 0 -15 Td (\\225 Second point) Tj ET\n"
            + "BT /F1 12 Tf 72 640 Td (0. Step zero) Tj 0 -15 Td (1. Step one) Tj ET\n"
            + text("F1", 12, 72, 560, "Visit the site") + text("F1", 12, 72, 530, "Write to us")
            + text("F1", 12, 72, 500, "Run the script")));
        objects.push_back(streamObject(text("F1", 9, 72, 760, "Annual Report 2026") + text("F1", 9, 280, 40, "Page 2 of 2")
                                       + text("F1", 11, 72, 700, "Body text of page two.")));
        objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
        const char *actions[] = {"/S /URI /URI (https://example.com/a?b=1&c=2)", "/S /URI /URI (mailto:team@example.com)",
                                 "/S /URI /URI (javascript:alert\\(1\\))"};
        for (int i = 0; i < 3; ++i) {
            const int y = 560 - 30 * i;
            objects.push_back("<< /Type /Annot /Subtype /Link /Border [0 0 0] /Rect [70 " + std::to_string(y - 3) + " 220 "
                              + std::to_string(y + 12) + "] /A << " + actions[i] + " >> >>");
        }
        writeFile(pdf.toStdString(), rawPdf(objects));

        const QJsonObject doc = word(pdf, "Flowing");
        QVERIFY(!doc.isEmpty());
        const QString text = allText(doc);
        QVERIFY2(!text.contains("Annual Report") && !text.contains(" of 2"), qPrintable(text));
        QVERIFY(docfix::inOrder(text, {"First point", "Second point", "Step zero", "Step one", "Body text of page two."}));
        const QJsonArray header = array(doc, "header"), footer = array(doc, "footer");
        QCOMPARE(header.size(), 1);
        QCOMPARE(header[0].toObject().value("text").toString(), QString("Annual Report 2026"));
        QCOMPARE(footer.size(), 1);
        QCOMPARE(array(footer[0].toObject(), "fields"), QJsonArray({"PAGE"}));
        QVERIFY(footer[0].toObject().value("text").toString().startsWith("Page "));
        QVERIFY(footer[0].toObject().value("text").toString().endsWith(" of 2"));

        // Bullets in one list, the numbered items in another that starts at their first number,
        // 0 included.
        const int bullets = paragraphWith(doc, "First point").value("list").toInt();
        const int steps = paragraphWith(doc, "Step zero").value("list").toInt();
        QVERIFY(bullets > 0 && steps > 0 && bullets != steps);
        QCOMPARE(paragraphWith(doc, "Second point").value("list").toInt(), bullets);
        QCOMPARE(paragraphWith(doc, "Step one").value("list").toInt(), steps);
        QVERIFY(!paragraphWith(doc, "Second point").value("text").toString().contains(u'\u2022'));
        const QJsonArray numbering = array(doc, "numbering");
        QCOMPARE(numbering[bullets - 1].toObject().value("format").toString(), QString("bullet"));
        QCOMPARE(numbering[steps - 1].toObject().value("format").toString(), QString("decimal"));
        QCOMPARE(numbering[steps - 1].toObject().value("start").toInt(), 0);

        QStringList links;
        for (const QJsonValue &p : array(doc, "paragraphs"))
            for (const QJsonValue &l : array(p.toObject(), "links"))
                links << l.toObject().value("text").toString() + " -> " + l.toObject().value("url").toString();
        QCOMPARE(links, (QStringList{"Visit the site -> https://example.com/a?b=1&c=2",
                                     "Write to us -> mailto:team@example.com"}));
        QVERIFY(paragraphWith(doc, "Run the script").value("links").toArray().isEmpty());
    }

    // The page's structure in the reflowing outputs, read back as readers read them: each column
    // top to bottom, then the next, a sidebar as a block of its own, statements side by side
    // each whole, an index's entries column by column under their letters, a form's check boxes on
    // their labels' lines before the footer, a sheet of labels label by label, drawings and a title
    // drawn as paths as pictures where they stand.
    void pageStructureInReadingOrder_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("format");
        for (const char *fixture : {"columns", "statements", "index", "form", "labels", "drawing"})
            for (const char *format : {"docx", "html"})
                QTest::addRow("%s %s", fixture, format) << fixture << format;
    }
    void pageStructureInReadingOrder()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, format);
        if (!m_structure.contains(fixture)) {
            const QString dir = m_dir.filePath(fixture);
            QVERIFY(QDir().mkpath(dir));
            m_structure[fixture] = fixture == "columns"      ? structfix::columnsWithSidebar(dir)
                                   : fixture == "statements" ? structfix::sideBySideStatements(dir)
                                   : fixture == "index"  ? structfix::indexWithLetterHeadings(dir)
                                   : fixture == "form"   ? structfix::formWithCheckBoxes(dir)
                                   : fixture == "labels" ? structfix::labelSheet(dir)
                                                         : structfix::drawingAndPathTitle(dir);
        }
        const structfix::Fixture &f = m_structure[fixture];
        QVERIFY2(f.error.isEmpty(), qPrintable(f.error));
        QStringList flow;
        if (format == "docx") {
            const QJsonObject doc = word(f.pdf, "Flowing");
            QVERIFY(!doc.isEmpty());
            for (const QJsonValue &v : array(doc, "flow"))
                flow << v.toString();
        } else {
            const QString out = m_dir.filePath(fixture + ".html");
            ConverterArgs args("HTML", f.pdf, out);
            args.set(12, "PreserveImages").set(13, "IncludeImagesInHTML");
            QCOMPARE(runConverter(args).exitCode, 0);
            QFile file(out);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QString html = QString::fromUtf8(file.readAll());
            flow << docfix::htmlText(html.replace(QRegularExpression("<img[^>]*>"), " [picture] "));
        }
        const QString text = flow.join('\n').simplified();
        QVERIFY2(docfix::inOrder(text, f.words), qPrintable(text));
        for (const QString &absent : f.absent)
            QVERIFY2(!text.contains(absent), qPrintable(text));
        QCOMPARE(text.count("[picture]"), f.words.count("[picture]"));
    }

    // Right-to-left lines are right-to-left paragraphs with right-to-left runs, in logical
    // order, in the flowing text and in frames.
    void rightToLeft()
    {
        const QString pdf = m_dir.filePath("rtl.pdf");
        docfix::writeRightToLeft(pdf);
        for (const char *mode : {"Flowing", "Exact"}) {
            const QJsonObject doc = word(pdf, mode);
            QVERIFY(!doc.isEmpty());
            for (const char *line : {docfix::hebrewLine, docfix::arabicLine}) {
                const QJsonObject p = paragraphWith(doc, QString::fromUtf8(line));
                QVERIFY2(!p.isEmpty(), qPrintable(allText(doc)));
                QVERIFY(p.value("bidi").toBool());
                QVERIFY(array(p, "runs")[0].toObject().value("rtl").toBool());
            }
            const QJsonObject latin = paragraphWith(doc, "Left to right line.");
            QVERIFY(!latin.value("bidi").toBool());
        }
    }

    // Font names and text holding markup and control characters come out escaped, so that the
    // package stays well-formed; the names (a symbol font's, which keeps its own) keep their
    // markup characters.
    void markupAndControlCharactersEscaped()
    {
        const QString pdf = m_dir.filePath("names.pdf");
        writeFile(pdf.toStdString(),
                  rawPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                          "/Resources << /Font << /F1 5 0 R /F9 6 0 R >> >> >>",
                          streamObject("BT /F1 12 Tf 72 700 Td (Plain line) Tj ET "
                                       "BT /F1 12 Tf 72 670 Td (Bell\\007and\\033escape <tag> & co) Tj ET "
                                       "BT /F9 12 Tf 72 640 Td (Odd font) Tj ET"),
                          "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
                          "<< /Type /Font /Subtype /Type1 /BaseFont /Odd#3C#26#3E#22Symbols /Encoding /WinAnsiEncoding >>"}));
        for (const char *mode : {"Flowing", "Exact"}) {
            const QJsonObject doc = word(pdf, mode);
            QVERIFY(!doc.isEmpty());
            QVERIFY2(allText(doc).contains("escape <tag> & co"), qPrintable(allText(doc)));
            QStringList fonts;
            for (const QJsonValue &f : array(doc, "fonts"))
                fonts << f.toObject().value("name").toString();
            // "Exact" draws a symbol font's marks in the page's picture.
            if (QString(mode) == "Flowing")
                QVERIFY2(fonts.contains("Odd<&>\"Symbols"), qPrintable(fonts.join(", ")));
        }
    }
    // The .docx runs keep the bold of outlined letters and the rise of raised ones, and every
    // family named is one of the class the reader has.
    void boldOutlinesAndRaisedLetters()
    {
        const QString pdf = m_dir.filePath("styled.pdf");
        docfix::writeStyledLine(pdf);
        for (const char *mode : {"Flowing", "Exact"}) {
            const QJsonObject doc = word(pdf, mode);
            QVERIFY(!doc.isEmpty());
            QMap<QString, QJsonObject> runs;
            for (const QJsonValue &p : array(doc, "paragraphs"))
                for (const QJsonValue &r : array(p.toObject(), "runs"))
                    runs[r.toObject().value("text").toString().trimmed()] = r.toObject();
            QVERIFY2(runs.contains("Heavy") && runs.contains("12"), qPrintable(allText(doc)));
            QVERIFY(runs["Heavy"].value("bold").toBool());
            QCOMPARE(runs["Heavy"].value("position").toInt(), 0);
            QCOMPARE(runs["12"].value("position").toInt(), 8);
            QCOMPARE(runs["12"].value("font").toString(), QString("Arial"));
        }
    }


    // Numbers as numbers with their format, merged ranges and the formatting option as in the
    // older workbook, read back by openpyxl against xlrd's reading of the .xls.
    void workbookMatchesTheOlderFormat_data()
    {
        QTest::addColumn<QString>("renderMode");
        QTest::addColumn<QString>("sheet");
        QTest::newRow("with formatting") << "WithFormatting" << "NotSingleSheet";
        QTest::newRow("without formatting") << "WithoutFormatting" << "NotSingleSheet";
        QTest::newRow("single sheet") << "WithFormatting" << "SingleSheet";
    }
    void workbookMatchesTheOlderFormat()
    {
        QFETCH(QString, renderMode);
        QFETCH(QString, sheet);
        const QString pdf = m_dir.filePath("tables.pdf");
        docfix::writeTables(pdf);
        const QStringList changes{"9", renderMode, "10", sheet};
        const QString xls = workbook(pdf, "xls", changes);
        const QString xlsx = workbook(pdf, "xlsx", changes);
        QVERIFY(!xls.isEmpty() && !xlsx.isEmpty());
        QString error;
        const QList<docfix::XlsSheet> older = docfix::readXls(xls, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const QJsonArray sheets = array(read(xlsx), "sheets");
        QCOMPARE(sheets.size(), older.size());
        for (qsizetype i = 0; i < older.size(); ++i) {
            const QJsonObject s = sheets[i].toObject();
            QCOMPARE(s.value("name").toString(), older[i].name);
            const QJsonArray cells = array(s, "cells");
            QCOMPARE(cells.size(), older[i].cells.size());
            for (const QJsonValue &cv : cells) {
                const QJsonObject c = cv.toObject();
                const docfix::XlsCell *o = older[i].at(c.value("row").toInt(), c.value("column").toInt());
                QVERIFY(o);
                QCOMPARE(c.value("number").toBool(), o->isNumber);
                QCOMPARE(c.value("bold").toBool(), o->bold);
                if (o->isNumber)
                    QCOMPARE(c.value("value").toDouble(), o->number);
                else
                    QCOMPARE(c.value("value").toString(), o->text);
            }
            QList<docfix::XlsMerged> merged;
            for (const QJsonValue &m : array(s, "merged")) {
                const QJsonArray a = m.toArray();
                merged.append({a[0].toInt(), a[1].toInt(), a[2].toInt(), a[3].toInt()});
            }
            auto order = [](const docfix::XlsMerged &a, const docfix::XlsMerged &b) {
                return std::tie(a.firstRow, a.firstColumn) < std::tie(b.firstRow, b.firstColumn);
            };
            QList<docfix::XlsMerged> expected = older[i].merged;
            std::sort(merged.begin(), merged.end(), order);
            std::sort(expected.begin(), expected.end(), order);
            QCOMPARE(merged, expected);
            if (renderMode == "WithFormatting")
                QVERIFY(!merged.isEmpty());
        }
        // A grouped number keeps its shown form.
        bool grouped = false;
        for (const QJsonValue &cv : array(sheets[0].toObject(), "cells"))
            grouped = grouped || (cv.toObject().value("value").toDouble() == 1505 && cv.toObject().value("format").toString() == "#,##0");
        QVERIFY(grouped);
    }

    // The older format stops at 65536 rows and goes on in another sheet; .xlsx has room.
    void rowsBeyondTheOlderLimit()
    {
        const QStringList changes{"8", "65530"};
        const QString xls = workbook(m_report, "xls", changes);
        const QString xlsx = workbook(m_report, "xlsx", changes);
        QString error;
        const QList<docfix::XlsSheet> older = docfix::readXls(xls, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(older.size() > 3); // pages went on in more sheets
        const QJsonArray sheets = array(read(xlsx), "sheets");
        QCOMPARE(sheets.size(), 3);
        QVERIFY(sheets[0].toObject().value("maxRow").toInt() > 65536);
    }

    // The .xlsx writer is a module beside the converter: without it an .xlsx run fails with its
    // reason and leaves no file; the older format needs no module.
    void workbookWithoutTheWriterModule_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("xls") << "xls" << 0;
        QTest::newRow("xlsx") << "xlsx" << 3;
    }
    void workbookWithoutTheWriterModule()
    {
        QFETCH(QString, extension);
        QFETCH(int, exitCode);
        const QString alone = m_dir.filePath("alone");
        QVERIFY(QDir().mkpath(alone));
        QFile::remove(alone + "/Convert.dll");
        QVERIFY(QFile::copy(converterPath(), alone + "/Convert.dll"));
        const QString out = m_dir.filePath("alone-book." + extension);
        ConverterArgs args("EXCEL", m_report, out);
        if (extension == "xlsx")
            args.values << "ExcelFileFormat=xlsx";
        const QByteArray binDir = qgetenv("PDFBATCH_BIN_DIR");
        qputenv("PDFBATCH_BIN_DIR", alone.toLocal8Bit());
        const ConverterResult r = runConverter(args);
        qputenv("PDFBATCH_BIN_DIR", binDir);
        QCOMPARE(r.exitCode, exitCode);
        QCOMPARE(QFile::exists(out), exitCode == 0);
        if (exitCode != 0) {
            QCOMPARE(r.errorLines().size(), 1);
            QVERIFY2(r.errorLines().first().contains(".xlsx writer could not be loaded"),
                     r.err.constData());
        }
    }
};

QTEST_GUILESS_MAIN(TestConvertOfficeXml)
#include "tst_convert_office_xml.moc"
