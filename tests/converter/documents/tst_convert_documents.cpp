// What the three document modes share: a piece that cannot be read costs only that piece, and
// a run that converts no page leaves nothing behind.
#include "ConverterRun.h"
#include "DocumentFixtures.h"
#include "PdfFixtures.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace fixtures;

// Builds small PDFs whose contents are known, hands them to the converter in a run of its own and
// judges the exit code, the warnings and the written output. Each case makes its own
// QTemporaryDir, so the cases share no state and can run in any order. A slot ending in _data
// fills the rows that the slot of the same name fetches with QFETCH, one converter run per row.
// The cases that expect output read it back as text, so they check content and order, not exact
// bytes.
class TestConvertDocuments : public QObject {
    Q_OBJECT

private slots:
    // Justified prose in two columns, every word placed on its own and the blanks stretched to
    // the measure (some wider than an em, as in a narrow column): its lines are paragraphs, never
    // rows of a table nor tab text; a paragraph goes on across the column break; a word
    // hyphenated at a line end is joined.
    void justifiedProseIsParagraphs_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("extension");
        // The test body looks for "continuous" in the row's tag to choose argument 6, so these
        // tags are input, not just labels: renaming them can change the mode that is run.
        QTest::newRow("word flowing") << "WORD" << "doc";
        QTest::newRow("word continuous") << "WORD" << "doc";
        QTest::newRow("html") << "HTML" << "html";
    }
    void justifiedProseIsParagraphs()
    {
        QFETCH(QString, mode);
        QFETCH(QString, extension);
        // Helvetica's advances (thousandths of an em) of the letters used.
        auto advance = [](char c) {
            // Letters without a case get 556, which is right for a, b, d, e, g, h, n, o, p, q and
            // u. A new word with another capital or a digit needs its advance checked here, or its
            // line no longer fills the measure exactly.
            switch (c) {
            case 'f': case 't': return 278;
            case 'i': case 'j': case 'l': return 222;
            case 'c': case 'k': case 's': case 'v': case 'x': case 'y': case 'z': return 500;
            case 'm': return 833;
            case 'r': case '-': return 333;
            case 'w': return 722;
            case '.': case ',': return 278;
            case 'L': return 556;
            default: return 556;
            }
        };
        // Width in points at the 10 point size that setLine draws with: "adip-" is 5.56 + 5.56 +
        // 2.22 + 5.56 + 3.33 = 22.23.
        auto width = [&](const std::string &w) {
            double x = 0;
            for (char c : w)
                x += advance(c) * 10.0 / 1000;
            return x;
        };
        const QStringList vocabulary = QString("measurement of the distribution and considerable in experimental a "
                                               "representation to interpretation is demonstrated it characteristic as "
                                               "particularly on nevertheless by consequently or independent at the "
                                               "relationship with environmental for temperature observations procedure "
                                               "was laboratory be hypothesis an comparison").split(' ');
        // Paragraph one: eight lines down the left column, five down the right one; paragraph two
        // after a blank line. The third line ends in "adip-", the fourth starts with "iscing".
        const double columns[2] = {72, 324}, measure = 216;
        std::string content;
        double widest = 0;
        // Index into the vocabulary, shared by all lines, so that the prose runs on from line to
        // line and from paragraph one into paragraph two.
        int next = 0;
        // Draws each word with a text call of its own and no blank characters, so the converter
        // has to infer the blanks from positions. A justified line shares the room left over among
        // its gaps and therefore needs at least two words; one word would divide by zero. The last
        // line uses 2.78, the natural Helvetica blank at 10 points.
        auto setLine = [&](std::vector<std::string> words, double x, double y, bool last) {
            double used = 0;
            for (const std::string &w : words)
                used += width(w);
            const double gap = last ? 2.78 : (measure - used) / double(words.size() - 1);
            // The last line counts as 0, since its blanks are not stretched.
            widest = std::max(widest, last ? 0 : gap);
            for (const std::string &w : words) {
                content += fixtures::text("F1", 10, x, y, w);
                x += width(w) + gap;
            }
        };
        // Fills a line greedily after the given first words. Six points are reckoned per blank, so
        // n words satisfy widths + 6 * (n - 1) <= room and the stretched gaps never fall below 6
        // points.
        auto words = [&](double room, std::vector<std::string> start) {
            double used = 0;
            for (const std::string &w : start)
                used += width(w) + 6;
            while (true) {
                const std::string w = vocabulary[next % vocabulary.size()].toStdString();
                // The word that does not fit is not consumed: next moves on only when a word is
                // taken, so this one opens the following line.
                if (used + width(w) > room)
                    return start;
                start.push_back(w);
                used += width(w) + 6;
                ++next;
            }
        };
        for (int i = 0; i < 13; ++i) {
            const int column = i < 8 ? 0 : 1;
            const double y = 720 - 12 * (column == 0 ? i : i - 8);
            // The third line keeps room for the fragment appended below: 216 - 22.23 - 6 = 187.77
            // points for its other words.
            std::vector<std::string> line = words(i == 2 ? measure - width("adip-") - 6 : measure,
                                                  i == 0 ? std::vector<std::string>{"Lorem"} : i == 3 ? std::vector<std::string>{"iscing"} : std::vector<std::string>{});
            if (i == 2)
                line.push_back("adip-");
            setLine(line, columns[column], y, false);
        }
        // Paragraph two stands at y 648, 636 and 624. The right column's line at 660 stays empty,
        // and that gap is what parts the paragraphs.
        for (int i = 0; i < 3; ++i)
            setLine(i == 2 ? std::vector<std::string>{"Lorem", "ends", "here."} : words(measure, {i == 0 ? "Lorem" : "of"}),
                    columns[1], 720 - 12 * (6 + i), i == 2);
        // Checks the fixture itself before converting: an em is 10 points here, and without such
        // wide blanks the test would no longer cover gaps that look like column gaps.
        QVERIFY2(widest > 10, "some blanks wider than an em");

        QTemporaryDir dir;
        const QString pdf = dir.filePath("prose.pdf");
        fixtures::Page page;
        page.content = content;
        fixtures::writePdf(pdf.toStdString(), {page});
        const QString out = dir.filePath("prose." + extension);
        ConverterArgs args(mode, pdf, out);
        if (mode == "WORD")
            args.set(6, QString(QTest::currentDataTag()).contains("continuous") ? "Continuous" : "Flowing");
        QCOMPARE(runConverter(args).exitCode, 0);
        QFile f(out);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QStringList paragraphs;
        if (mode == "WORD") {
            const docfix::RtfDocument doc = docfix::parseRtf(f.readAll());
            QVERIFY(doc.valid);
            QVERIFY(doc.rows.isEmpty());
            // Blank paragraphs are dropped, so an empty one that only makes space does not disturb
            // the count below.
            for (const docfix::RtfParagraph &p : doc.paragraphs)
                if (!p.text.trimmed().isEmpty())
                    paragraphs << p.text;
        } else {
            const QString html = QString::fromUtf8(f.readAll());
            QVERIFY(!html.contains("<table"));
            // The dot does not match a line break, so a paragraph is captured only when its
            // element stands on one line of the HTML.
            auto it = QRegularExpression("<p[^>]*>(.*?)</p>").globalMatch(html);
            while (it.hasNext())
                paragraphs << docfix::htmlText(it.next().captured(1));
        }
        // Two means both that the column break did not split paragraph one and that the empty line
        // did split off paragraph two.
        QCOMPARE(paragraphs.size(), 2);
        QVERIFY2(!paragraphs.join('\n').contains('\t'), qPrintable(paragraphs.join('\n')));
        // The blanks on both sides matter: they show that the hyphen went and that the joined word
        // did not run into its neighbours.
        QVERIFY2(paragraphs[0].contains(" adipiscing "), qPrintable(paragraphs[0]));
        QVERIFY(paragraphs[0].startsWith("Lorem measurement of the"));
        QVERIFY(paragraphs[1].startsWith("Lorem") && paragraphs[1].endsWith("Lorem ends here."));
    }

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
        // The raw bytes are searched for both formats, so the sentence must come out unbroken,
        // with no formatting code inside it.
        QVERIFY(f.readAll().contains("Text beside a broken image."));
    }

    // A page tree that gives no page while the file holds page objects: the pages are found all
    // the same, in the order of the file, with what they inherit from a parent they name.
    void pagesFoundWithoutPageTree_data()
    {
        QTest::addColumn<QByteArray>("catalog");
        QTest::addColumn<QByteArray>("pages");
        // Only nine objects are written, so the reference to object 99 leads nowhere.
        QTest::newRow("kids not an array") << QByteArray("<< /Type /Catalog /Pages 2 0 R >>")
                                           << QByteArray("<< /Type /Pages /Kids 99 0 R /Count 0 >>");
        // The kids are listed correctly here; only the count denies them.
        QTest::newRow("count of zero") << QByteArray("<< /Type /Catalog /Pages 2 0 R >>")
                                       << QByteArray("<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 0 "
                                                     "/MediaBox [0 0 612 792] >>");
        QTest::newRow("catalog without pages") << QByteArray("<< /Type /Catalog >>")
                                               << QByteArray("<< /MediaBox [0 0 612 792] >>");
        // Object 1 is a bare number, so there is no catalog dictionary to start from.
        QTest::newRow("no catalog") << QByteArray("42") << QByteArray("<< /MediaBox [0 0 612 792] >>");
    }
    void pagesFoundWithoutPageTree()
    {
        QFETCH(QByteArray, catalog);
        QFETCH(QByteArray, pages);
        QTemporaryDir dir;
        const QString pdf = dir.filePath("tree.pdf");
        // The position in this vector gives the object number: the catalog is 1 and the would-be
        // page tree 2. The references written below depend on that order.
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
        // Object order and page order agree (object 3 draws "Text of page 1", object 5 "Text of
        // page 3"), so pages taken in another order fail here.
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
        // The test does not create the folder "out", so the run also has to cope with an output
        // folder that does not exist yet.
        const QString out = dir.filePath("out/result." + extension);
        const ConverterResult r = runConverter(ConverterArgs(mode, pdf, out));
        QVERIFY(!r.crashed);
        QCOMPARE(r.exitCode, 3);
        QCOMPARE(r.errorLines().size(), 1);
        QVERIFY(!r.warningLines().isEmpty());
        QVERIFY(!QFile::exists(out));
        // Only the input and the bare folder "out" may remain. The names are removed by exact
        // match, so a partial or temporary file inside "out" still shows up as left over.
        QStringList left = listTree(dir.path());
        left.removeAll("unreadable.pdf");
        left.removeAll("out");
        QVERIFY2(left.isEmpty(), qPrintable(left.join(", ")));
    }
};

QTEST_GUILESS_MAIN(TestConvertDocuments)
#include "tst_convert_documents.moc"
