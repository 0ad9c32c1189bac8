// WORD mode end to end: the real Convert.dll turns the known document into RTF, which is read
// back for its text, formatting groups, pictures and page layout.
#include "ConverterRun.h"
#include "DocumentFixtures.h"

#include <QFile>
#include <QColor>
#include <QImage>
#include "PdfFixtures.h"
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QtTest>

using namespace fixtures;

// Runs the converter on generated PDFs and checks the RTF that comes back, mainly by comparing the
// Flowing, Continuous and Exact render modes on one report. initTestCase() writes that report
// once, and the slots that go through convert() share it by way of m_pdf. convert() runs the
// program, parses its output and returns a document whose valid flag those slots check before
// anything else; paragraphWith() then picks out single paragraphs for closer checks. The running
// header and image orientation tests build PDFs of their own and call the converter directly.
class TestConvertWord : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Path of the shared report. Qt Test runs initTestCase() before the other slots, so convert()
    // can count on it being set.
    QString m_pdf;

    // Takes the page range as strings because they go straight into the argument list. With "-1"
    // for both ends the text of all three pages is expected back; "2" and "2" give the second page
    // alone.
    docfix::RtfDocument convert(const QString &renderMode, const QString &first = "-1",
                                const QString &last = "-1")
    {
        // The name is built from the arguments, for example "Flowing-1-1.doc" or "Flowing22.doc".
        // Two slots asking for the same mode and range therefore write to the same path, one after
        // the other.
        const QString out = m_dir.filePath(renderMode + first + last + ".doc");
        ConverterArgs args("WORD", m_pdf, out);
        // Positions in the converter's argument list: 4 is the first page, 5 the last page and 6
        // the render mode.
        args.set(4, first).set(5, last).set(6, renderMode);
        const ConverterResult r = runConverter(args);
        if (r.exitCode != 0)
            qWarning() << r.err;
        QFile f(out);
        // A failed run and an unreadable output both end as a default document, so the caller's
        // own check reports the failure; the warning above keeps the converter's error text for
        // the log.
        if (r.exitCode != 0 || !f.open(QIODevice::ReadOnly))
            return {};
        return docfix::parseRtf(f.readAll());
    }

    // Returns the first paragraph that contains the text, case-sensitively, or nullptr if none
    // does. The pointer leads into doc.paragraphs, so the document must outlive it: keep the
    // result of convert() in a variable and don't pass the call in directly.
    static const docfix::RtfParagraph *paragraphWith(const docfix::RtfDocument &doc, const QString &text)
    {
        for (const docfix::RtfParagraph &p : doc.paragraphs)
            if (p.text.contains(text))
                return &p;
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        // Comes before the report is written, since every path in the shared directory depends on
        // it. A failure here makes Qt Test skip the test slots.
        QVERIFY(m_dir.isValid());
        m_pdf = m_dir.filePath("report.pdf");
        docfix::writeReport(m_pdf);
    }

    // What every render mode keeps: all text in reading order with its non-ASCII letters, bold
    // and italic runs, font sizes, the picture, and the PDF's page size.
    void everyModeKeepsTextAndFormatting_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("Flowing") << "Flowing";
        QTest::newRow("Continuous") << "Continuous";
        QTest::newRow("Exact") << "Exact";
    }
    void everyModeKeepsTextAndFormatting()
    {
        QFETCH(QString, mode);
        const docfix::RtfDocument doc = convert(mode);
        QVERIFY(doc.valid);
        const QString text = doc.allText();
        QVERIFY2(docfix::inOrder(text, {"Quarterly Report", "The first paragraph", "Some words are",
                                        "Z\u00FCrich & Gen\u00E8ve are <rising>", "Item", "Quantity",
                                        "Price", "Apples", "Cherries", "This closing paragraph",
                                        "Second Section", "Times text", "Third page text."}),
                 qPrintable(text));

        // Each flag is raised by a single run that meets all its conditions at once, so bold text
        // in one run and the right size in another don't add up to a heading. Sizes are in half
        // points: 48 is 24 pt and 22 is 11 pt.
        bool bold = false, italic = false, heading = false, plainBody = false;
        for (const docfix::RtfParagraph &p : doc.paragraphs)
            for (const docfix::RtfRun &r : p.runs) {
                bold = bold || (r.text.contains("bold") && r.bold && !r.italic);
                italic = italic || (r.text.contains("italic") && r.italic && !r.bold);
                heading = heading || (r.text.contains("Quarterly Report") && r.bold && r.halfPoints == 48);
                plainBody = plainBody || (r.text.contains("Some words are") && !r.bold && r.halfPoints == 22);
            }
        QVERIFY(bold);
        QVERIFY(italic);
        QVERIFY(heading);
        QVERIFY(plainBody);

        QCOMPARE(doc.pictures.size(), 1);
        const docfix::RtfPicture &pic = doc.pictures.first();
        QVERIFY(pic.blip == "pngblip" || pic.blip == "jpegblip");
        // The goal size is in twips, 20 to a point: 128 x 96 points on the page become 2560 x
        // 1920. It is separate from the pixel size checked below, which stays 64 x 48.
        QCOMPARE(pic.widthGoal, 128 * 20);
        QCOMPARE(pic.heightGoal, 96 * 20);
        const QImage image = QImage::fromData(pic.data);
        QCOMPARE(image.size(), QSize(64, 48));
        // The page is 612 x 792 points, in twips 12240 x 15840. The size may stand as a
        // document-wide control or as a section's own.
        QVERIFY(doc.headerControls.contains("paperw12240") || doc.headerControls.contains("pgwsxn12240"));
        QVERIFY(doc.headerControls.contains("paperh15840") || doc.headerControls.contains("pghsxn15840"));
    }

    // Flowing reflows: lines of a paragraph joined, the hyphen that split a word removed, a
    // paragraph broken by the page end joined again, headings marked, no page breaks.
    void flowingReflowsParagraphs()
    {
        const docfix::RtfDocument doc = convert("Flowing");
        QVERIFY(doc.valid);
        // One search string across several source lines: it is found only if the lines were joined
        // with single spaces and the word split by a hyphen was made whole.
        QVERIFY(paragraphWith(doc, "the quarter in some detail and runs over several lines, so that it has to be "
                                   "joined back into one paragraph by the converter; the word continues on the next line."));
        QVERIFY(paragraphWith(doc, "near the end of the first page and then it continues on the second page"));
        const docfix::RtfParagraph *h = paragraphWith(doc, "Quarterly Report");
        QVERIFY(h && h->hasControl("outlinelevel0"));
        const docfix::RtfParagraph *h2 = paragraphWith(doc, "Second Section");
        // The second heading may rank below the title or level with it; what matters is that it is
        // marked as a heading.
        QVERIFY(h2 && (h2->hasControl("outlinelevel1") || h2->hasControl("outlinelevel0")));
        // The table is a Word table, row by row, its empty cell kept.
        QCOMPARE(doc.rows.size(), 5);
        QCOMPARE(doc.rows[0].cells, (QStringList{"Item", "Quantity", "Price"}));
        // The empty string in the middle holds the place of the missing quantity. Without it
        // "0.99" would move under the wrong header.
        QCOMPARE(doc.rows[3].cells, (QStringList{"Bananas", "", "0.99"}));
        QCOMPARE(doc.rows[0].cellx().size(), 3);
        const docfix::RtfParagraph *apples = paragraphWith(doc, "Apples");
        QVERIFY(apples && apples->inTable);
        // A paragraph that ends its page with a full stop is not joined with the next page.
        const docfix::RtfParagraph *third = paragraphWith(doc, "Third page text.");
        // Compares the whole text, because a search alone would also succeed if the paragraph had
        // been glued to the one before it.
        QVERIFY(third && third->text == "Third page text.");
        QCOMPARE(doc.sections, 1);
        QVERIFY(!doc.headerControls.contains("page"));
    }

    // Flowing: a heading and a page number that come back on every page go into the document's
    // header and footer (the number as a page number field), not into the text between pages.
    void runningHeaderAndFooter()
    {
        const QString pdf = m_dir.filePath("running.pdf");
        // The objects refer to one another by number, counted from 1 in the order they are added:
        // catalog 1, page tree 2, pages 3 to 5, contents 6 to 8, font 9. Adding or moving one
        // means changing the references too.
        std::vector<std::string> objects{"<< /Type /Catalog /Pages 2 0 R >>",
                                         "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>"};
        for (int i = 0; i < 3; ++i)
            objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents "
                              + std::to_string(6 + i) + " 0 R /Resources << /Font << /F1 9 0 R >> >> >>");
        for (int i = 0; i < 3; ++i) {
            const std::string n = std::to_string(i + 1);
            // Only the digit differs between the footers. At 9 pt the line is about 46 points
            // wide, so starting at 280 puts its middle near 303, close to the page's centre at
            // 306; hence the centred footer expected below.
            objects.push_back(fixtures::streamObject(
                fixtures::text("F1", 9, 72, 760, "Annual Report 2026")
                + fixtures::text("F1", 11, 72, 700, "Body text of page " + n + " ends here.")
                + fixtures::text("F1", 9, 280, 40, "Page " + n + " of 3")));
        }
        objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
        fixtures::writeFile(pdf.toStdString(), fixtures::rawPdf(objects));

        const QString out = m_dir.filePath("running.doc");
        ConverterArgs args("WORD", pdf, out);
        args.set(6, "Flowing");
        QCOMPARE(runConverter(args).exitCode, 0);
        QFile f(out);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Latin-1 maps each byte to one character, so the raw RTF can be searched as a string and
        // turned back into the same bytes for the parser.
        const QString rtf = QString::fromLatin1(f.readAll());
        QVERIFY2(QRegularExpression("\\{\\\\header [^\\n]*Annual Report 2026[^\\n]*\\\\par\\}").match(rtf).hasMatch(),
                 qPrintable(rtf));
        // The words around the number stay plain text while the number becomes a PAGE field, with
        // 1 as its stored result.
        QVERIFY(QRegularExpression("\\{\\\\footer \\\\pard\\\\plain\\\\qc [^\\n]*Page \\{\\\\field\\{\\\\\\*\\\\fldinst PAGE\\}\\{\\\\fldrslt 1\\}\\} of 3")
                    .match(rtf).hasMatch());
        // Counted over the whole file, so the one hit is the header itself and a copy left in the
        // body would fail. The body lines say "of page", which keeps them out of the " of 3"
        // count.
        QCOMPARE(rtf.count("Annual Report"), 1);
        QCOMPARE(rtf.count(" of 3"), 1);
        const docfix::RtfDocument doc = docfix::parseRtf(rtf.toLatin1());
        QVERIFY(docfix::inOrder(doc.allText(), {"Body text of page 1", "Body text of page 2", "Body text of page 3"}));
    }

    // Continuous keeps paragraphs as text but each PDF page on its own page, with the vertical
    // gaps as spacing.
    void continuousKeepsPagesAndSpacing()
    {
        const docfix::RtfDocument doc = convert("Continuous");
        QVERIFY(doc.valid);
        // One section for each PDF page, where Flowing has a single one.
        QCOMPARE(doc.sections, 3);
        QVERIFY(paragraphWith(doc, "the word continues on the next line."));
        const docfix::RtfParagraph *closing = paragraphWith(doc, "This closing paragraph");
        // The sentence that Flowing joins across the page end has to stay split here.
        QVERIFY(closing && !closing->text.contains("continues on the second page"));
        const docfix::RtfParagraph *second = paragraphWith(doc, "Second Section");
        QVERIFY(second);
        bool spaced = false;
        // Other controls also begin with "sb", such as "sbkpage"; their remainder is no number,
        // toInt() gives 0 and they don't count as spacing.
        for (const QString &c : second->controls)
            spaced = spaced || (c.startsWith("sb") && c.mid(2).toInt() > 0);
        QVERIFY(spaced);
    }

    // Exact puts every line in a frame at its place on the page.
    void exactPositionsEveryLine()
    {
        const docfix::RtfDocument doc = convert("Exact");
        QVERIFY(doc.valid);
        QCOMPARE(doc.sections, 3);
        const docfix::RtfParagraph *title = paragraphWith(doc, "Quarterly Report");
        // Both controls measure the frame's position from the page edge rather than from the
        // margin or the text. posx1440 is then 72 points from the left edge.
        QVERIFY(title && title->hasControl("pvpg") && title->hasControl("phpg"));
        QVERIFY(title->hasControl("posx1440"));
        // Table cells are separate frames at their columns (x = 250 pt = 5000 twips).
        const docfix::RtfParagraph *qty = paragraphWith(doc, "Quantity");
        QVERIFY(qty && qty->text == "Quantity" && qty->hasControl("posx5000"));
        // Line order down the page: y of "Apples" below y of "Item".
        auto posy = [](const docfix::RtfParagraph *p) {
            for (const QString &c : p->controls)
                if (c.startsWith("posy"))
                    return c.mid(4).toInt();
            return -1;
        };
        const docfix::RtfParagraph *item = paragraphWith(doc, "Item");
        const docfix::RtfParagraph *apples = paragraphWith(doc, "Apples");
        QVERIFY(item && apples);
        // The rows lie 18 points apart, 360 twips; one twip is left for rounding.
        QVERIFY(qAbs(posy(apples) - posy(item) - 18 * 20) <= 1);
    }

    // An image drawn mirrored or turned is embedded the way the page shows it. The test image
    // is a 64 x 48 gradient: red grows to the right, green downwards.
    void imagesKeepTheirOrientation_data()
    {
        QTest::addColumn<QString>("matrix");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QColor>("topLeft");
        QTest::addColumn<QColor>("topRight");
        QTest::addColumn<QColor>("bottomLeft");
        // The six numbers are the PDF matrix that places the unit square on the page. Corner
        // colours are those seen on the page, so this row gives the image's own corners and the
        // others move them around.
        QTest::newRow("upright") << "128 0 0 96 72 450" << QSize(64, 48) << QColor(0, 0, 255)
                                 << QColor(252, 0, 129) << QColor(0, 235, 255);
        QTest::newRow("mirrored") << "-128 0 0 96 200 450" << QSize(64, 48) << QColor(252, 0, 129)
                                  << QColor(0, 0, 255) << QColor(252, 235, 129);
        QTest::newRow("upside down") << "128 0 0 -96 72 546" << QSize(64, 48) << QColor(0, 235, 255)
                                     << QColor(252, 235, 129) << QColor(0, 0, 255);
        // Here x = 300 - 96v and y = 400 + 128u, with u running right and v up in the image. The
        // page's top left, (204, 528), is u = 1, v = 1: the image's top right corner, red 252 and
        // green 0. Width and height change places, giving 48 x 64.
        QTest::newRow("quarter turn") << "0 128 -96 0 300 400" << QSize(48, 64) << QColor(252, 0, 129)
                                      << QColor(252, 235, 129) << QColor(0, 0, 255);
    }
    void imagesKeepTheirOrientation()
    {
        QFETCH(QString, matrix);
        QFETCH(QSize, size);
        // A directory for each data row, so the fixed file names below never meet an earlier row's
        // output.
        QTemporaryDir dir;
        fixtures::Page page;
        page.withImage = true;
        page.content = fixtures::text("F1", 12, 72, 700, "Image below.") + "q " + matrix.toStdString()
                       + " cm /Im1 Do Q\n";
        const QString pdf = dir.filePath("turned.pdf");
        fixtures::writePdf(pdf.toStdString(), {page});
        const QString out = dir.filePath("turned.doc");
        QCOMPARE(runConverter(ConverterArgs("WORD", pdf, out)).exitCode, 0);
        QFile f(out);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const docfix::RtfDocument doc = docfix::parseRtf(f.readAll());
        QCOMPARE(doc.pictures.size(), 1);
        const QImage image = QImage::fromData(doc.pictures.first().data);
        // Also catches a picture that can't be decoded, whose size is empty, before its pixels are
        // read.
        QCOMPARE(image.size(), size);
        // Allows 8 levels per channel, which leaves room for small losses in encoding. The corner
        // colours differ by more than 100 in at least one channel, so no two can be confused.
        auto near = [](QColor a, QColor b) {
            return qAbs(a.red() - b.red()) <= 8 && qAbs(a.green() - b.green()) <= 8
                   && qAbs(a.blue() - b.blue()) <= 8;
        };
        const QColor tl = image.pixelColor(0, 0);
        const QColor tr = image.pixelColor(size.width() - 1, 0);
        const QColor bl = image.pixelColor(0, size.height() - 1);
        QFETCH(QColor, topLeft);
        QFETCH(QColor, topRight);
        QFETCH(QColor, bottomLeft);
        QVERIFY2(near(tl, topLeft), qPrintable(tl.name()));
        QVERIFY2(near(tr, topRight), qPrintable(tr.name()));
        QVERIFY2(near(bl, bottomLeft), qPrintable(bl.name()));
    }

    void pageRangeLimitsTheText()
    {
        // The range includes both ends and counts from 1, so text from the pages on either side
        // must be gone.
        const docfix::RtfDocument doc = convert("Flowing", "2", "2");
        QVERIFY(doc.valid);
        const QString text = doc.allText();
        QVERIFY(text.contains("Second Section"));
        QVERIFY(!text.contains("Quarterly Report"));
        QVERIFY(!text.contains("Third page text."));
    }
};

// No GUI application is started; QImage and QColor work without one.
QTEST_GUILESS_MAIN(TestConvertWord)
#include "tst_convert_word.moc"
