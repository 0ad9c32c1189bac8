// The layout rules of the document modes on hand-made page models: numbers, joining lines,
// paragraphs, table grids, RTF escaping, and workbooks read back by xlrd.
#include "write/Biff8Workbook.h"
#include "write/CompoundFile.h"
#include "DocumentFixtures.h"
#include "layout/ExcelSheets.h"
#include "layout/FigureFinder.h"
#include "layout/NumberParser.h"
#include "read/PageReader.h"
#include "layout/PageLayout.h"
#include "write/RtfWriter.h"
#include "tables/CellSplitter.h"
#include "tables/TableBuilder.h"
#include "layout/TextFlow.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace conv::doc;

namespace {

// A line of evenly spaced glyphs: each character `advance` wide, starting at x.
Line makeLine(const std::string &utf8, float x, float baseline, float size = 10, bool bold = false)
{
    // The text must hold at least one character, because the box below is taken from the first and
    // the last glyph.
    Line line;
    Span span;
    span.style.family = "Helvetica";
    span.style.size = size;
    span.style.bold = bold;
    // Half the size for each character, whatever the letter, so edges can be worked out by hand:
    // "Results" at size 20 starting at 72 has seven glyphs of 10 and ends at 142.
    const float advance = size * 0.5f;
    for (char32_t c : decodeUtf8(utf8)) {
        // A blank's box sits inside its advance, as in a real font.
        if (c == ' ')
            span.glyphs.push_back({c, x + 0.05f * advance, x + 0.95f * advance});
        else
            span.glyphs.push_back({c, x, x + advance});
        // The parameter x serves as the pen position, so after the loop it no longer holds the
        // start of the line; the box takes that from the first glyph.
        x += advance;
    }
    line.spans.push_back(span);
    line.baseline = baseline;
    // The box reaches one size above the baseline and a fifth below it: size 10 on baseline 100
    // gives 90 to 102. A test that needs another width changes bbox afterwards and leaves the
    // glyphs alone.
    line.bbox = {span.glyphs.front().x0, baseline - size, span.glyphs.back().x1, baseline + size * 0.2f};
    return line;
}

// Wraps lines as one text block whose box is the union of their boxes. The block and its text
// carry the same box, so both have to be set.
Block textBlock(std::vector<Line> lines)
{
    Block b;
    b.kind = Block::Text;
    for (const Line &l : lines)
        b.bbox.unite(l.bbox);
    b.text.bbox = b.bbox;
    // The move comes last, because the loop above still reads the lines.
    b.text.lines = std::move(lines);
    return b;
}

// Joins the runs with nothing between them, so blanks and tabs in an expected text must come from
// the runs themselves. Differences of style are not visible in the result.
std::string paragraphText(const Paragraph &p)
{
    std::string s;
    for (const Run &r : p.runs)
        s += r.text;
    return s;
}

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data fills a table first,
// and the slot of the same name without that ending then runs once for each row, reading the
// columns by name with QFETCH or QTEST.
class TestDocumentLayout : public QObject {
    Q_OBJECT

private slots:
    // The decimal mark is an input here, not something the parser finds out. For rows that are not
    // numbers the last three columns are fillers that the test does not read.
    void parseNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("commaDecimal");
        QTest::addColumn<bool>("isNumber");
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<bool>("grouped");

        QTest::newRow("integer") << "42" << false << true << 42.0 << 0 << false;
        QTest::newRow("dot decimal, comma thousands") << "1,234.50" << false << true << 1234.5 << 2 << true;
        QTest::newRow("comma decimal, dot thousands") << "1.234,50" << true << true << 1234.5 << 2 << true;
        QTest::newRow("blank thousands") << "12 345 678" << false << true << 12345678.0 << 0 << true;
        QTest::newRow("no-break space thousands") << "12\u00A0345,5" << true << true << 12345.5 << 1 << true;
        // This row and the next parse the same text. With a dot as decimal mark the comma groups
        // thousands and gives 1250; with a comma as decimal mark it gives 1.25 with three decimals
        // and no grouping.
        QTest::newRow("comma is thousands under dot decimal") << "1,250" << false << true << 1250.0 << 0 << true;
        QTest::newRow("comma is decimal under comma decimal") << "1,250" << true << true << 1.25 << 3 << false;
        QTest::newRow("negative") << "-3.5" << false << true << -3.5 << 1 << false;
        QTest::newRow("unicode minus") << "\u22127" << false << true << -7.0 << 0 << false;
        QTest::newRow("parentheses negative") << "(1,000)" << false << true << -1000.0 << 0 << true;
        // The value is divided by 100, but decimals still counts the digits as printed: 12.5 %
        // gives 0.125 with one decimal.
        QTest::newRow("percent") << "12.5 %" << false << true << 0.125 << 1 << false;
        QTest::newRow("zero") << "0" << false << true << 0.0 << 0 << false;
        QTest::newRow("zero point five") << "0.5" << false << true << 0.5 << 1 << false;
        QTest::newRow("surrounding blanks") << "  17  " << false << true << 17.0 << 0 << false;
        // As a number this would turn into 7 and lose its zeros, so it has to stay text. A single
        // "0" and the zero of "0.5" are still numbers.
        QTest::newRow("leading zeros are a code") << "007" << false << false << 0.0 << 0 << false;
        // Sixteen digits are one more than the fifteen that a double is sure to keep.
        QTest::newRow("too many digits for a double") << "1234567890123456" << false << false << 0.0 << 0 << false;
        // The middle group has two digits where a thousands group needs three, so the text is
        // refused as a whole and not read in part.
        QTest::newRow("bad grouping") << "1,23,456" << false << false << 0.0 << 0 << false;
        QTest::newRow("group after decimal") << "1.234.5" << false << false << 0.0 << 0 << false;
        QTest::newRow("trailing mark") << "12." << false << false << 0.0 << 0 << false;
        QTest::newRow("word") << "Apples" << false << false << 0.0 << 0 << false;
        QTest::newRow("date") << "2024-01-31" << false << false << 0.0 << 0 << false;
        QTest::newRow("currency stays text") << "$5" << false << false << 0.0 << 0 << false;
        QTest::newRow("empty") << "" << false << false << 0.0 << 0 << false;
        QTest::newRow("sign alone") << "-" << false << false << 0.0 << 0 << false;
    }
    void parseNumber()
    {
        QFETCH(QString, text);
        QFETCH(bool, commaDecimal);
        QFETCH(bool, isNumber);
        // The namespace is spelled out because the slot has the same name as the function under
        // test and would hide it. Other slots below do the same.
        auto n = conv::doc::parseNumber(text.toStdString(), commaDecimal ? DecimalMark::Comma : DecimalMark::Dot);
        QCOMPARE(n.has_value(), isNumber);
        // A refused text has no value to look at, so the test ends here once the refusal itself
        // has been checked.
        if (!n)
            return;
        QTEST(n->value, "value");
        QTEST(n->decimals, "decimals");
        QTEST(n->grouped, "grouped");
    }

    // The mark is decided from a set of texts together, and the test only sees whether the answer
    // is the comma.
    void detectDecimalMark_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<bool>("comma");
        // "1,250" can be read both ways and the others hold no mark, so nothing settles the
        // question and the dot is the default.
        QTest::newRow("nothing decides") << QStringList{"1,250", "Apples", "17"} << false;
        // "3.50" has two digits after its dot, which cannot be a thousands group. That settles the
        // dot, and "1,250" must then be grouped.
        QTest::newRow("dot decimals") << QStringList{"3.50", "1,250"} << false;
        QTest::newRow("comma decimals") << QStringList{"12,5", "1.234,50", "7"} << true;
        // A decimal mark can occur only once in a number, so two dots must be grouping and the
        // decimal mark is the comma. The next row is the mirror image.
        QTest::newRow("dot groups") << QStringList{"1.234.567"} << true;
        QTest::newRow("comma groups") << QStringList{"1,234,567"} << false;
    }
    void detectDecimalMark()
    {
        QFETCH(QStringList, texts);
        std::vector<std::string> v;
        for (const QString &t : texts)
            v.push_back(t.toStdString());
        QTEST(conv::doc::detectDecimalMark(v) == DecimalMark::Comma, "comma");
    }

    // Each row gives the end of one line, the start of the next and the text they should make.
    // Between them the rows cover dropping a hyphen, keeping it, and adding a blank or not.
    void joinLines_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("joined");
        QTest::newRow("words") << "end of" << "line" << "end of line";
        QTest::newRow("hyphenated word") << "the word con-" << "tinues" << "the word continues";
        QTest::newRow("hyphenated non-ASCII word") << "gro\u00DF-" << "\u00E4rtig" << "gro\u00DF\u00E4rtig";
        // Before a capital or a digit the hyphen belongs to the text: it stays and no blank is
        // added, unlike "con-" before a small letter.
        QTest::newRow("compound before a capital") << "Jean-" << "Paul" << "Jean-Paul";
        QTest::newRow("number range") << "1990-" << "2000" << "1990-2000";
        // The blank before the dash shows that it does not break a word, so it is kept and a blank
        // follows it.
        QTest::newRow("spaced dash") << "this -" << "that" << "this - that";
        // A soft hyphen marks only a possible break, so it goes even before a capital, where a
        // plain hyphen would stay.
        QTest::newRow("soft hyphen") << "exam\u00AD" << "Ple" << "examPle";
        QTest::newRow("trailing blank") << "end " << "next" << "end next";
    }
    void joinLines()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        std::string a = first.toStdString();
        Join j = conv::doc::joinLines(a, second.toStdString());
        // dropTail counts bytes of UTF-8, not characters. A plain hyphen is one byte, but the soft
        // hyphen is two, so "exam" plus soft hyphen must shrink from six bytes to four. The cut
        // comes before the blank is added, or it would remove that blank.
        a.resize(a.size() - j.dropTail);
        if (j.addSpace)
            a += ' ';
        QTEST(QString::fromStdString(a + second.toStdString()), "joined");
    }

    void flowPageMakesParagraphsAndHeadings()
    {
        Page page;
        page.width = 612;
        page.height = 792;
        page.blocks.push_back(textBlock({makeLine("Results", 72, 100, 20)}));
        // Lines of one paragraph are 12 apart. The step from 164 to 190 is 26 and starts a new
        // paragraph. "Short line." ends at 127 while the widest lines reach 327, and it closes a
        // sentence, so the line at 214 starts another paragraph although its step is 12 again.
        page.blocks.push_back(textBlock({
            makeLine("The first paragraph runs over several lines and the", 72, 140),
            makeLine("word at its end is hyphen-", 72, 152),
            makeLine("ated across the break.", 72, 164),
            makeLine("A second paragraph follows after a larger gap.", 72, 190),
            makeLine("Short line.", 72, 202),
            makeLine("New paragraph after a short line ending a sentence.", 72, 214),
        }));
        // Two lines on one baseline with a wide gap between them: they become one paragraph with a
        // tab in the gap, not two paragraphs.
        page.blocks.push_back(textBlock({makeLine("Name", 72, 250), makeLine("Amount", 300, 250)}));
        const auto items = flowPage(page, 10);
        QStringList texts;
        for (const FlowItem &i : items)
            texts << QString::fromStdString(paragraphText(i.paragraph));
        // Comparing the whole list checks number, order and text at once. A mismatch leaves the
        // test here, so the two items indexed below do exist.
        QCOMPARE(texts, (QStringList{
            "Results",
            "The first paragraph runs over several lines and the word at its end is hyphenated across the break.",
            "A second paragraph follows after a larger gap. Short line.",
            "New paragraph after a short line ending a sentence.",
            "Name\tAmount",
        }));
        // The title is set at 20 against body text of 10, twice the size, which makes it level 1.
        QCOMPARE(items[0].paragraph.headingLevel, 1);
        QCOMPARE(items[1].paragraph.headingLevel, 0);
    }

    // Alignment from where the lines sit in their column (72-540).
    void paragraphAlignment_data()
    {
        QTest::addColumn<QList<QRectF>>("lines"); // x0, x1 of each line as left, width
        QTest::addColumn<int>("align");
        // Rows are written as left and right edges, but QRectF holds a width, so x1 - x0 is stored
        // and the test gets the right edge back from right(). Lines are 14 apart and 10 high.
        auto lines = [](std::initializer_list<std::pair<float, float>> edges) {
            QList<QRectF> l;
            float y = 100;
            for (auto [x0, x1] : edges) {
                l << QRectF(x0, y, x1 - x0, 10);
                y += 14;
            }
            return l;
        };
        // The right edges 530, 501 and 519 differ too much for justified text. The last line may
        // be short in either case and says nothing.
        QTest::newRow("left, ragged") << lines({{72, 530}, {72, 501}, {72, 519}, {72, 300}}) << int(Align::Left);
        QTest::newRow("justified") << lines({{72, 540}, {72, 540}, {72, 540}, {72, 310}}) << int(Align::Justify);
        // An indent moves only the left edge of the first line, to 90. The full right edges still
        // show justified text.
        QTest::newRow("justified, first line indented")
            << lines({{90, 540}, {72, 540}, {72, 540}, {72, 200}}) << int(Align::Justify);
        // Before the short last line there is just one full line, which is too little to tell
        // justified text from a line that happens to fit.
        QTest::newRow("two full lines are left") << lines({{72, 540}, {72, 300}}) << int(Align::Left);
        // The edges differ, but the middle is 306 each time, as in (200 + 412) / 2, and that is
        // also the middle of the column, (72 + 540) / 2.
        QTest::newRow("centred") << lines({{200, 412}, {150, 462}, {250, 362}}) << int(Align::Centre);
        QTest::newRow("right") << lines({{300, 540}, {410, 540}, {350, 540}}) << int(Align::Right);
        QTest::newRow("one centred line") << lines({{250, 362}}) << int(Align::Centre);
        QTest::newRow("one short line at the left") << lines({{72, 200}}) << int(Align::Left);
        QTest::newRow("one line at the right") << lines({{420, 539}}) << int(Align::Right);
        // A line that fills the column is also centred and flush right to within a unit. Left has
        // to win, or ordinary single lines would come out centred.
        QTest::newRow("one full line") << lines({{72, 539}}) << int(Align::Left);
    }
    void paragraphAlignment()
    {
        QFETCH(QList<QRectF>, lines);
        QFETCH(int, align);
        std::vector<Rect> boxes;
        for (const QRectF &r : lines)
            boxes.push_back({float(r.left()), float(r.top()), float(r.right()), float(r.bottom())});
        // The column's box is passed in and not worked out from the lines; a single line could not
        // otherwise be told to be centred or at the right. The enum is compared as int, the type
        // of its column.
        QCOMPARE(int(alignmentOf(boxes, Rect{72, 100, 540, 700}, 10)), align);
    }

    // List markers come off the text; numbers and blanks that are not markers stay.
    void listItems_data()
    {
        // For bullets and for plain text the number stays 0. Where no marker is found, rest
        // repeats the text unchanged.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("rest");
        QTest::newRow("bullet") << QString::fromUtf8("\u2022 First point") << int(ListKind::Bullet) << 0 << "First point";
        QTest::newRow("bullet and tab") << QString::fromUtf8("\u2022\tFirst point") << int(ListKind::Bullet) << 0
                                        << "First point";
        // The blank after the dash makes it a marker; "-5 degrees" below has none and keeps its
        // minus sign.
        QTest::newRow("dash") << "- Second point" << int(ListKind::Bullet) << 0 << "Second point";
        QTest::newRow("number") << "12. Twelfth step" << int(ListKind::Number) << 12 << "Twelfth step";
        QTest::newRow("number and parenthesis") << "3) Third" << int(ListKind::Number) << 3 << "Third";
        QTest::newRow("a negative number") << "-5 degrees outside" << int(ListKind::None) << 0 << "-5 degrees outside";
        // Four digits and a dot look like a year at the start of a sentence, while the two digits
        // of "12." above are taken as an item number.
        QTest::newRow("a year") << "1990. A year" << int(ListKind::None) << 0 << "1990. A year";
        QTest::newRow("a decimal") << "3.5 kg" << int(ListKind::None) << 0 << "3.5 kg";
        // A further tab after the text shows a row of table cells, so the leading "1." is the
        // content of a cell and must not be lost.
        QTest::newRow("a row of cells") << "1.\tApples\t12" << int(ListKind::None) << 0 << "1.\tApples\t12";
        // With no text after it, taking the bullet off would leave an empty item, so it stays as
        // text.
        QTest::newRow("marker alone") << QString::fromUtf8("\u2022") << int(ListKind::None) << 0
                                      << QString::fromUtf8("\u2022");
    }
    void listItems()
    {
        QFETCH(QString, text);
        QFETCH(int, kind);
        QFETCH(int, number);
        QFETCH(QString, rest);
        Paragraph p;
        TextStyle style;
        style.family = "Helvetica";
        p.runs.push_back({style, text.toStdString()});
        // The paragraph is changed in place: kind and number are set and the marker is cut from
        // its runs, so the text is read only after this call.
        detectListItem(p);
        QCOMPARE(int(p.list), kind);
        QCOMPARE(p.number, number);
        QCOMPARE(QString::fromStdString(paragraphText(p)), rest);
    }

    // Figures: clusters of paths that are not rules, nor boxes or shading around text, nor the
    // page's background.
    void figureAreas_data()
    {
        // Rectangles are left, top, width and height. The list curved runs parallel to paths and
        // needs one entry for each of them.
        QTest::addColumn<QList<QRectF>>("paths");
        QTest::addColumn<QList<bool>>("curved");
        QTest::addColumn<QList<QRectF>>("figures");
        QTest::newRow("rules") << QList<QRectF>{{72, 100, 400, 1}, {72, 100, 1, 300}} << QList<bool>{false, false}
                               << QList<QRectF>{};
        // Unlike the rules above, which are 1 thick, these straight shapes have a body of 10 and
        // 16, so each is a figure of its own.
        QTest::newRow("check box and bar") << QList<QRectF>{{72, 200, 10, 10}, {72, 300, 300, 16}}
                                           << QList<bool>{false, false}
                                           << QList<QRectF>{{72, 200, 10, 10}, {72, 300, 300, 16}};
        // The box spans 60 to 260 by 390 to 420 and so encloses the line of text that the test
        // supplies, which makes it a frame and not a figure.
        QTest::newRow("box around text") << QList<QRectF>{{60, 390, 200, 30}} << QList<bool>{false} << QList<QRectF>{};
        // The bars lie 2 apart and the curve runs across their tops, so the four make one figure:
        // from 300 to 424 and from 494 to 600, that is 124 by 106.
        QTest::newRow("chart of touching parts")
            << QList<QRectF>{{300, 500, 40, 100}, {342, 540, 40, 60}, {384, 520, 40, 80}, {300, 494, 124, 8}}
            << QList<bool>{false, false, false, true} << QList<QRectF>{{300, 494, 124, 106}};
        // A thin straight line can join shapes but is no figure alone. The first wire links the
        // shapes at 100 and 180 into one area 90 wide; the second, at 300, touches nothing and is
        // dropped.
        QTest::newRow("parts joined by wires")
            << QList<QRectF>{{100, 600, 10, 20}, {100, 610, 80, 1}, {180, 600, 10, 20}, {300, 610, 80, 1}}
            << QList<bool>{true, false, true, false} << QList<QRectF>{{100, 600, 90, 20}};
        QTest::newRow("page background") << QList<QRectF>{{0, 0, 612, 792}} << QList<bool>{false} << QList<QRectF>{};
        QTest::newRow("a curve, however thin") << QList<QRectF>{{100, 650, 200, 2}} << QList<bool>{true}
                                               << QList<QRectF>{};
        // Gaps of 4 and 9 between the first three shapes keep them together, from 72 to 155. The
        // fourth starts 245 further on and stays separate.
        QTest::newRow("words of a title drawn as paths")
            << QList<QRectF>{{72, 30, 26, 30}, {102, 30, 20, 30}, {131, 34, 24, 26}, {400, 30, 20, 30}}
            << QList<bool>{true, true, true, true} << QList<QRectF>{{72, 30, 83, 30}, {400, 30, 20, 30}};
    }
    void figureAreas()
    {
        QFETCH(QList<QRectF>, paths);
        QFETCH(QList<bool>, curved);
        QFETCH(QList<QRectF>, figures);
        std::vector<DrawnPath> drawn;
        for (qsizetype i = 0; i < paths.size(); ++i) {
            DrawnPath p;
            const QRectF &r = paths[i];
            p.box = {float(r.left()), float(r.top()), float(r.right()), float(r.bottom())};
            // axisAligned is the reverse of the table's column: a path with curves is not made of
            // level and upright edges alone.
            p.axisAligned = !curved[i];
            drawn.push_back(p);
        }
        const std::vector<Rect> text{{70, 398, 150, 412}}; // the line inside "box around text"
        const std::vector<Rect> found = findFigures(drawn, text, 612, 792);
        // The count is checked first, so the loop below cannot index past the end of the expected
        // list. The order of the figures counts as well.
        QCOMPARE(int(found.size()), int(figures.size()));
        for (size_t i = 0; i < found.size(); ++i) {
            const QRectF &f = figures[qsizetype(i)];
            QCOMPARE(QRectF(found[i].x0, found[i].y0, found[i].width(), found[i].height()), f);
        }
    }

    // A sheet of diagrams drawn in more than 5,000 parts, with its labels all over it, is one
    // picture: none of it is lost for the text on it.
    void drawingOfManyPartsWithText()
    {
        std::vector<DrawnPath> drawn;
        // The parts form 100 columns by 60 rows, each 3 by 3, with gaps of 1 across and 2 down, so
        // that neighbours belong together. Straight and curved parts alternate.
        for (int i = 0; i < 6000; ++i) {
            DrawnPath p;
            const float x = 72 + float(i % 100) * 4, y = 100 + float(i / 100) * 5;
            p.box = {x, y, x + 3, y + 3};
            p.axisAligned = i % 2 == 0;
            drawn.push_back(p);
        }
        std::vector<Rect> text;
        for (int row = 0; row < 30; ++row)
            text.push_back({72, 100 + 10.0f * float(row), 460, 108 + 10.0f * float(row)});
        const std::vector<Rect> found = findFigures(drawn, text, 612, 792);
        QCOMPARE(int(found.size()), 1);
        // The last column starts at 72 + 99 * 4 = 468 and ends at 471, giving a width of 399. The
        // last row starts at 100 + 59 * 5 = 395 and ends at 398, giving a height of 298.
        QCOMPARE(QRectF(found[0].x0, found[0].y0, found[0].width(), found[0].height()), QRectF(72, 100, 399, 298));
    }

    // A page in two columns of prose is read column by column, below a heading across both,
    // whatever order the PDF draws them in; narrow side-by-side cells are a table.
    void columnsReadInOrder_data()
    {
        // Only the width differs between the rows. At 220 the columns span 72 to 292 and 320 to
        // 540 with a gap of 28; at 60 they leave most of the page between them empty.
        QTest::addColumn<float>("columnWidth");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("two columns") << 220.0f
                                     << QStringList{"Heading across", "Left one", "Left two", "Left three",
                                                    "Right one", "Right two", "Right three"};
        QTest::newRow("narrow cells") << 60.0f << QStringList{"Heading across", "(table)"};
    }
    void columnsReadInOrder()
    {
        QFETCH(float, columnWidth);
        QFETCH(QStringList, expected);
        auto column = [&](const char *side, float x) {
            std::vector<Line> lines;
            const char *words[] = {"one", "two", "three"};
            for (int i = 0; i < 3; ++i) {
                // Prose fills its column; a cell holds a few words.
                const std::string rest = columnWidth > 100 ? " and more words across its column" : "";
                Line l = makeLine(std::string(side) + " " + words[i] + rest + ".", x, 200 + 14 * i);
                // Only the box is set. For the wide columns the glyphs themselves run 210 to 225,
                // so without this the lines would end at different places.
                l.bbox.x1 = x + columnWidth; // a full line of its column
                lines.push_back(l);
            }
            return textBlock(lines);
        };
        Page page;
        page.width = 612;
        page.height = 792;
        Line heading = makeLine("Heading across", 72, 150, 10);
        // The fourteen letters take only 70 units. The wider box makes the heading reach across
        // both columns, so that it must come before either of them.
        heading.bbox.x1 = 540;
        page.blocks.push_back(textBlock({heading}));
        // The right column is added first on purpose: the order read has to come from the
        // positions, not from the order of the blocks.
        page.blocks.push_back(column("Right", 320));
        page.blocks.push_back(column("Left", 72));
        QStringList texts;
        for (const FlowItem &item : flowPage(page, 10)) {
            if (item.kind == FlowItem::Table)
                texts << "(table)";
            else
                texts << QString::fromStdString(paragraphText(item.paragraph)).split(". ");
        }
        // Splitting at ". " separates the sentences, so it does not matter how many paragraphs a
        // column makes. Here the last full stop and the filler words go, leaving names such as
        // "Left one".
        for (QString &t : texts)
            t.remove('.').remove(" and more words across its column");
        QCOMPARE(texts, expected);
    }

    // A list item whose marker stands at a tab stop goes on in the lines under its text; a line
    // back at the margin is a paragraph of its own.
    void listItemWrapsUnderItsText()
    {
        // Builds one line with its marker at 72 and its text at 90. Both share one span and no
        // blank lies between them, so only the empty space from 77 to 90 separates marker and
        // text.
        auto item = [](const std::string &marker, const std::string &text, float baseline) {
            Line line = makeLine(marker, 72, baseline);
            const Line rest = makeLine(text, 90, baseline);
            line.spans.front().glyphs.insert(line.spans.front().glyphs.end(), rest.spans.front().glyphs.begin(),
                                             rest.spans.front().glyphs.end());
            // The box was made for the marker alone and has to grow with the glyphs added to it.
            line.bbox.unite(rest.bbox);
            return line;
        };
        Page page;
        page.width = 612;
        page.height = 792;
        // The lines are 12 apart throughout, so spacing cannot separate the items. What tells them
        // apart is the left edge, 90 for a line that goes on and 72 for one that starts afresh,
        // and the marker.
        page.blocks.push_back(textBlock({item("\u2022", "First point that wraps", 100), makeLine("onto a second line", 90, 112),
                                         item("\u2022", "Second point", 124), makeLine("Back at the margin.", 72, 136)}));
        QStringList texts;
        for (const FlowItem &f : flowPage(page, 10))
            texts << QString::fromStdString(paragraphText(f.paragraph)) + (f.paragraph.list == ListKind::Bullet ? " [item]" : "");
        QCOMPARE(texts, (QStringList{"First point that wraps onto a second line [item]", "Second point [item]",
                                     "Back at the margin."}));
    }

    void headingLevels_data()
    {
        // Sizes are judged against a body size of 10. Five per cent larger is still body text;
        // 1.15, 1.4 and 2.4 times the size give levels 3, 2 and 1.
        QTest::addColumn<float>("size");
        QTest::addColumn<int>("level");
        QTest::newRow("body") << 10.0f << 0;
        QTest::newRow("slightly larger") << 10.5f << 0;
        QTest::newRow("level 3") << 11.5f << 3;
        QTest::newRow("level 2") << 14.0f << 2;
        QTest::newRow("level 1") << 24.0f << 1;
    }
    void headingLevels()
    {
        QFETCH(float, size);
        QTEST(conv::doc::headingLevel(size, 10, 20), "level");
    }

    void tableGridFromLayout()
    {
        // Left-aligned names, a centred header above narrow numbers, a missing middle cell,
        // a title alone on its row, and a cell on a slightly lower baseline.
        std::vector<Line> lines = {
            makeLine("Fruit sales of the whole year, by kind", 72, 80),
            makeLine("Item", 72, 100, 10, true),   makeLine("Quantity", 200, 100, 10, true),
            makeLine("Price", 320, 100, 10, true),
            makeLine("Apples", 72, 115),           makeLine("12", 215, 115),
            makeLine("3.50", 325, 115),
            makeLine("Bananas", 72, 130),          makeLine("0.99", 325, 131),
        };
        Page page;
        page.blocks.push_back(textBlock(lines));
        // The title runs from 72 to 262 and so lies across the "Quantity" column at 200 to 240. It
        // must not merge the columns below it, which are found at 72, 200 and 320.
        Table t = tableFromPage(page);
        QCOMPARE(int(t.columns.size()), 3);
        // Four rows, because the price on baseline 131 belongs with "Bananas" on 130.
        QCOMPARE(int(t.rows.size()), 4);
        // The second index counts the cells present in the row, not the columns; a cell's own
        // column number tells where it stands.
        auto cell = [&](int r, int i) { return QString::fromStdString(t.rows[r][i].text); };
        QCOMPARE(cell(0, 0), QString("Fruit sales of the whole year, by kind"));
        QCOMPARE(t.rows[0][0].column, 0);
        QCOMPARE(cell(1, 1), QString("Quantity"));
        QCOMPARE(t.rows[1][1].column, 1);
        QVERIFY(t.rows[1][1].bold);
        QCOMPARE(cell(2, 1), QString("12"));
        QCOMPARE(t.rows[2][1].column, 1);
        // A missing cell leaves no placeholder. The row has two cells, and the second one, "0.99",
        // says that it belongs in column 2.
        QCOMPARE(int(t.rows[3].size()), 2);
        QCOMPARE(cell(3, 1), QString("0.99"));
        QCOMPARE(t.rows[3][1].column, 2);
    }

    void splitLineAtWideGaps()
    {
        Line line = makeLine("Total", 72, 100);
        Line more = makeLine("two words", 150, 100);
        // Only the span is added and the line's box still ends at 97, so the second cell's left
        // edge of 150 must come from the glyphs.
        line.spans.push_back(more.spans.front());
        std::vector<TableCell> cells = splitCells(line);
        // The gap from 97 to 150 splits the line, while the single blank inside "two words" does
        // not.
        QCOMPARE(int(cells.size()), 2);
        QCOMPARE(QString::fromStdString(cells[1].text), QString("two words"));
        QCOMPARE(cells[1].bbox.x0, 150.0f);
    }

    void fontFamily_data()
    {
        QTest::addColumn<QString>("pdfName");
        QTest::addColumn<QString>("family");
        QTest::newRow("plain") << "Helvetica" << "Helvetica";
        QTest::newRow("style after a hyphen") << "Helvetica-BoldOblique" << "Helvetica";
        // Six capitals and a plus sign in front of a PDF font name mark a subset and are taken
        // off, as is the style after the comma. "ABC+Sans" further down has only three letters
        // before the plus and is kept whole.
        QTest::newRow("subset prefix") << "ABCDEF+Arial,Bold" << "Arial";
        QTest::newRow("standard name") << "Times-Roman" << "Times New Roman";
        QTest::newRow("PostScript suffix") << "TimesNewRomanPS-ItalicMT" << "Times New Roman";
        QTest::newRow("MT suffix") << "ArialMT" << "Arial";
        QTest::newRow("style without separator") << "VerdanaBold" << "Verdana";
        QTest::newRow("not a subset prefix") << "ABC+Sans" << "ABC+Sans";
        // A font without a name still needs a family, and Helvetica is the fallback.
        QTest::newRow("empty") << "" << "Helvetica";
    }
    void fontFamily()
    {
        QFETCH(QString, pdfName);
        QTEST(QString::fromStdString(conv::doc::fontFamily(pdfName.toStdString())), "family");
    }

    void rtfEscape_data()
    {
        // The expected strings are escaped twice, once for C++ and once for RTF: "\\\\" in the
        // source is the two characters that stand for one backslash in RTF.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("rtf");
        QTest::newRow("plain") << "Hello" << "Hello";
        QTest::newRow("control characters of RTF") << "a\\b{c}" << "a\\\\b\\{c\\}";
        QTest::newRow("latin letter") << "caf\u00E9s" << "caf\\'e9s";
        QTest::newRow("beyond Latin-1") << "\u20AC5" << "\\u8364\\'3f5";
        // RTF writes the number as signed 16 bits: U+FB01 is 64257, and 64257 - 65536 = -1279.
        QTest::newRow("above 32767 is negative") << "\uFB01" << "\\u-1279\\'3f";
        // U+1F600 becomes the pair D83D and DE00. Each half is written as a signed number with a
        // replacement of its own.
        QTest::newRow("outside the BMP as a surrogate pair") << QString::fromUtf8("\xF0\x9F\x98\x80")
                                                             << "\\u-10179\\'3f\\u-8704\\'3f";
        // The blank after \tab ends the control word and is not part of the text; without it the
        // word would run on as "tabb".
        QTest::newRow("tab") << "a\tb" << "a\\tab b";
        // The literal is split because \x takes as many hex digits as follow, and b is one of
        // them.
        QTest::newRow("other controls dropped") << QString("a\x01" "b") << "ab";
    }
    void rtfEscape()
    {
        QFETCH(QString, text);
        QTEST(QString::fromStdString(conv::doc::rtfEscape(text.toStdString())), "rtf");
    }

    // A worksheet holds 65536 rows: a page with more goes on in a second sheet, nothing lost.
    void sheetOverflow_data()
    {
        QTest::addColumn<bool>("single");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("one sheet per page") << false << "Page 1" << "Page 1 (2)";
        QTest::newRow("single sheet") << true << "Sheet1" << "Sheet1 (2)";
    }
    void sheetOverflow()
    {
        QFETCH(bool, single);
        // More than the 65536 rows of one sheet, so that a second sheet is needed.
        const int lines = 70000;
        Page page;
        page.number = 1;
        std::vector<Line> ls;
        for (int i = 0; i < lines; ++i)
            ls.push_back(makeLine("row " + std::to_string(i), 72, 20 + i * 12.0f));
        page.blocks.push_back(textBlock(std::move(ls)));
        ExcelLayout layout;
        layout.singleSheet = single;
        // Two rows stay empty at the top of each sheet, the second one included, so a sheet has
        // room for MaxRows - 2 lines.
        layout.topIndent = 2;
        ExcelSheets sheets(layout);
        sheets.addPage(page);
        const auto &all = sheets.sheets();
        QCOMPARE(int(all.size()), 2);
        QTEST(QString::fromStdString(all[0].name), "first");
        QTEST(QString::fromStdString(all[1].name), "second");
        // Each line is a single cell, so cells count rows. With 65536 rows the first sheet takes
        // 65534 lines in rows 2 to 65535, and the other 4466 follow from row 2 of the second.
        QCOMPARE(int(all[0].cells.size()), MaxRows - 2);
        QCOMPARE(all[0].cells.back().row, MaxRows - 1);
        QCOMPARE(int(all[1].cells.size()), lines - (MaxRows - 2));
        QCOMPARE(all[1].cells.front().row, 2);
        // The first line of the second sheet is the one right after the last of the first, "row
        // 65534", so nothing is lost or repeated at the break.
        QCOMPARE(all[1].cells.front().text, "row " + std::to_string(MaxRows - 2));
    }

    // A long document's body goes through a temporary file; it must come back whole and in
    // order behind the font and colour tables.
    void rtfBodyBeyondMemoryChunk()
    {
        RtfWriter writer(WordLayout::Exact);
        // Together 40000 lines. Steps of 0.3 keep the last baseline at about 770, within the page
        // height of 792.
        const int pages = 16, lines = 2500;
        for (int n = 1; n <= pages; ++n) {
            Page page;
            page.number = n;
            page.width = 612;
            page.height = 792;
            std::vector<Line> ls;
            for (int i = 0; i < lines; ++i)
                ls.push_back(makeLine("page " + std::to_string(n) + " line " + std::to_string(i), 72,
                                      20 + i * 0.3f));
            page.blocks.push_back(textBlock(std::move(ls)));
            writer.addPage(laidOut(std::move(page), 10, false));
        }
        QTemporaryDir dir;
        const QString path = dir.filePath("long.rtf");
        std::FILE *f = std::fopen(path.toLocal8Bit().constData(), "wb");
        QVERIFY(f);
        writer.finish(f);
        // Closing the file writes out what is still buffered; read before that, it could lack its
        // end.
        std::fclose(f);
        QFile in(path);
        QVERIFY(in.open(QIODevice::ReadOnly));
        // Shows that the document really is large enough for this test, at more than 131 bytes for
        // each line on average.
        QVERIFY(in.size() > 5 * 1024 * 1024);
        const docfix::RtfDocument doc = docfix::parseRtf(in.readAll());
        QVERIFY(doc.valid);
        QCOMPARE(doc.fonts, QStringList{"Arial"}); // metric-compatible with Helvetica
        QCOMPARE(doc.sections, pages);
        QStringList texts;
        for (const docfix::RtfParagraph &p : doc.paragraphs)
            if (!p.text.isEmpty())
                texts << p.text;
        // The count comes before the texts are indexed. The line that starts page 2 then sits at
        // index 2500, which shows that the pages follow one another in order.
        QCOMPARE(texts.size(), pages * lines);
        QCOMPARE(texts.first(), QString("page 1 line 0"));
        QCOMPARE(texts[lines], QString("page 2 line 0"));
        QCOMPARE(texts.last(), QString("page %1 line %2").arg(pages).arg(lines - 1));
    }

    // Strings past one record's 8224 bytes continue in CONTINUE records, each continued piece
    // repeating its flags; numbers go as RK or NUMBER. xlrd must read every value back.
    void workbookReadsBack()
    {
        // Without the module the test fails instead of being skipped, and the message says what to
        // install.
        QVERIFY2(docfix::haveXlrd(), "python3-xlrd is missing: run scripts/setup.sh");
        Worksheet sheet;
        sheet.name = "Data";
        std::vector<std::string> expected;
        expected.push_back(std::string(10000, 'a'));        // 8-bit, longer than a record
        // Two bytes for each letter make 12000 bytes, so a break falls inside this string too, now
        // among 16-bit characters.
        std::string wide;
        for (int i = 0; i < 6000; ++i)
            conv::doc::appendUtf8(wide, char32_t(0x410 + i % 32)); // 16-bit, split across records
        expected.push_back(wide);
        // The endings of 0 to 6 letters vary the lengths, which shifts where each string's header
        // falls against the end of a record.
        for (int i = 0; i < 3000; ++i)                   // headers landing on every record offset
            expected.push_back("s" + std::to_string(i) + std::string(size_t(i % 7), 'x'));
        expected.push_back(std::string("\xF0\x9F\x98\x80 outside the BMP"));
        // The row number is the index in expected, which the reading loop relies on. The last
        // field is bold and is set for row 0 alone.
        for (size_t i = 0; i < expected.size(); ++i)
            sheet.cells.push_back({int(i), 0, false, 0, 0, false, false, expected[i], i == 0});
        // 536870911 is the largest whole number that the 30 signed bits of an RK can hold, and
        // 536870912 is the next one. -0.01 can be stored as hundredths, while 1234567.891 fits
        // none of the short forms and needs a NUMBER.
        const std::vector<double> numbers = {0, 1, -1, 536870911, 536870912, 3.5, 12.25, -0.01,
                                             0.1, 1e-300, 1234567.891, 1e15};
        for (size_t i = 0; i < numbers.size(); ++i)
            sheet.cells.push_back({int(i), 1, true, numbers[i], 2, false, false, "", false});
        Worksheet second;
        // A colon and square brackets are not allowed in sheet names. Each becomes an underscore
        // and the blank stays, which gives "Second_ _x_".
        second.name = "Second: [x]";
        // This text also stands in row 5 of the first sheet, so both sheets refer to an equal
        // string.
        second.cells.push_back({0, 0, false, 0, 0, false, false, expected[5], false});

        QTemporaryDir dir;
        const QString path = dir.filePath("book.xls");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The workbook stream is built first and then wrapped in a compound file, the container in
        // which an .xls file keeps it.
        const std::string bytes = compoundFileWithWorkbook(workbookStream({sheet, second}));
        f.write(bytes.data(), qint64(bytes.size()));
        // The file must be closed before it is read back by name, or its last part could still be
        // in the buffer.
        f.close();

        QString error;
        const auto sheets = docfix::readXls(path, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(sheets.size(), 2);
        QCOMPARE(sheets[0].name, QString("Data"));
        QCOMPARE(sheets[1].name, QString("Second_ _x_"));
        for (size_t i = 0; i < expected.size(); ++i) {
            // A cell that was not read back gives a null pointer, so this is tested before the
            // text is compared. The row number is the message, since the strings themselves can be
            // thousands of characters long.
            const docfix::XlsCell *c = sheets[0].at(int(i), 0);
            QVERIFY2(c && c->text == QString::fromStdString(expected[i]), qPrintable(QString::number(i)));
        }
        QVERIFY(sheets[0].at(0, 0)->bold);
        QVERIFY(!sheets[0].at(1, 0)->bold);
        for (size_t i = 0; i < numbers.size(); ++i) {
            const docfix::XlsCell *c = sheets[0].at(int(i), 1);
            QVERIFY(c && c->isNumber);
            // QCOMPARE allows doubles a small relative difference, so even 1e-300 is compared by
            // its own size and does not pass as 0.
            QCOMPARE(c->number, numbers[i]);
        }
        QCOMPARE(sheets[1].at(0, 0)->text, QString::fromStdString(expected[5]));
    }

    // Past 109 allocation-table sectors (about 7 MB) the compound file needs its extra
    // allocation table.
    void largeWorkbookReadsBack()
    {
        QVERIFY2(docfix::haveXlrd(), "python3-xlrd is missing: run scripts/setup.sh");
        Worksheet sheet;
        sheet.name = "Big";
        // 2200 strings of a little over 4000 characters come to about 8.8 million bytes. The
        // number in front makes each one different, so equal strings cannot be stored once and
        // shrink the file.
        for (int i = 0; i < 2200; ++i)
            sheet.cells.push_back({i, 0, false, 0, 0, false, false,
                                   std::to_string(i) + std::string(4000, char('a' + i % 26)), false});
        QTemporaryDir dir;
        const QString path = dir.filePath("big.xls");
        const std::string bytes = compoundFileWithWorkbook(workbookStream({sheet}));
        // With sectors of 512 bytes and 128 entries in each, 109 allocation sectors reach 109 *
        // 128 * 512 = 7143424 bytes. The file has to be larger than that for the extra table to be
        // used.
        QVERIFY(bytes.size() > 8'000'000);
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes.data(), qint64(bytes.size()));
        f.close();
        QString error;
        const auto sheets = docfix::readXls(path, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(sheets.size(), 1);
        QCOMPARE(sheets[0].cells.size(), 2200);
        // The last row lies furthest into the file, where a fault in the extra table would show.
        // Its letter is 'p', since 2199 % 26 is 15.
        QCOMPARE(sheets[0].at(2199, 0)->text, QString("2199") + QString(4000, QChar('a' + 2199 % 26)));
    }
};

// Runs the tests without a GUI application, so no display is needed. The moc output is included
// after it because the class with Q_OBJECT is defined in this source file and has to be complete
// by then.
QTEST_GUILESS_MAIN(TestDocumentLayout)
#include "tst_document_layout.moc"
