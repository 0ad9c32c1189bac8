// The rules that rebuild tables, on hand-made page models: cells cut from characters, grids
// from ruling lines with spanning cells, columns of unruled text, and pages read turned.
#include "tables/CellSplitter.h"
#include "layout/ExcelSheets.h"
#include "tables/GridBuilder.h"
#include "read/PageTurn.h"
#include "tables/TableBuilder.h"
#include "tables/TableJoin.h"
#include "layout/TextFlow.h"

#include <QtTest>

using namespace conv::doc;

namespace {

// Positions and sizes here are in points. At this size one em is 10 points, so a gap can be read
// directly in ems: 6.7 points is 0.67 em.
constexpr float Size = 10;
// A fixed letter width lets the right edge of a piece be worked out by hand: "Name" at x 72 ends
// at 72 + 4 * 5 = 92. The gaps the data rows speak of come from this sum.
constexpr float Advance = 5; // every letter half an em wide

// A run of text with the left edge of its first letter. Its right edge is not stored: lineOf
// derives it from Advance and the blank width, and the gap to the next piece follows from that.
struct Piece {
    QString text;
    float x;
};

// A line of pieces at their positions. Blanks inside a piece are the font's own, `blankEm`
// wide with their box inside their advance; with `filler`, a blank spans each gap between
// pieces from letter to letter, as MuPDF puts one there.
Line lineOf(const QList<Piece> &pieces, float baseline = 100, float blankEm = 0.28f, bool filler = false)
{
    // The line gets a single span holding the glyphs of every piece, which the tests that reverse
    // glyphs or set a line bold through its first span rely on. At least one piece with text is
    // needed, as the box below reads the first glyph.
    Line line;
    Span span;
    span.style.family = "Helvetica";
    span.style.size = Size;
    // Right edge of the piece laid out before. It is read only once a glyph exists, so the
    // starting 0 never becomes the left side of a filler blank.
    float lastRight = 0;
    for (const Piece &p : pieces) {
        // A running pen position, moved on by each character. The next piece starts again from its
        // own x, so whatever lies between the two is the gap under test.
        float x = p.x;
        if (filler && !span.glyphs.empty())
            span.glyphs.push_back({U' ', lastRight, x});
        // Decoding to whole characters gives each one a single glyph, so a letter of several UTF-8
        // bytes still takes one Advance.
        for (char32_t c : decodeUtf8(p.text.toStdString())) {
            if (c == ' ') {
                // The blank's box is 0.1 point short of its advance at both sides: at 0.28 em the
                // pen moves 2.8 points while the box is 2.6 wide. A filler blank, by contrast,
                // touches the letters on both sides.
                span.glyphs.push_back({c, x + 0.1f, x + blankEm * Size - 0.1f});
                x += blankEm * Size;
            } else {
                span.glyphs.push_back({c, x, x + Advance});
                x += Advance;
            }
        }
        // With "Server closets" at 72 this is 72 + 13 * 5 + 2.8 = 139.8, the 67.8 that the data
        // rows add when they place the next piece.
        lastRight = x;
    }
    line.spans.push_back(span);
    line.baseline = baseline;
    // The box reaches one Size above the baseline and 2 points below it, 12 points in height. A
    // line at baseline 115 covers y 105 to 117, with y growing downwards, which tells the grid row
    // it falls into.
    line.bbox = {span.glyphs.front().x0, baseline - Size, lastRight, baseline + 2};
    return line;
}

// Puts the lines into one text block in the order given. With no lines the page still holds one
// empty block, which blocksOrRows clears before adding its own.
Page pageOf(const std::vector<Line> &lines)
{
    Page page;
    page.width = 612;
    page.height = 792;
    Block b;
    b.kind = Block::Text;
    for (const Line &l : lines) {
        // The block's box grows with each line, so it has to be joined up before it is copied to
        // the text below.
        b.bbox.unite(l.bbox);
        b.text.lines.push_back(l);
    }
    b.text.bbox = b.bbox;
    page.blocks.push_back(b);
    return page;
}

// The rules of a grid drawn cell side by cell side, as office programs draw them; the sides
// listed in `missing` ("v2.0": the vertical rule at xs[2] beside row 0; "h1.0": the horizontal
// rule at ys[1] above column 0) are left out.
std::vector<Shape> gridRules(const QList<float> &xs, const QList<float> &ys, const QStringList &missing = {})
{
    // Each rule is 0.5 point thick, centred on its edge, and runs from one crossing to the next.
    // Three xs and three ys give 3 * 2 vertical and 3 * 2 horizontal pieces, 12 in all, less those
    // in `missing`.
    std::vector<Shape> rules;
    for (int i = 0; i < xs.size(); ++i)
        for (int r = 0; r + 1 < ys.size(); ++r)
            if (!missing.contains(QString("v%1.%2").arg(i).arg(r)))
                rules.push_back({{xs[i] - 0.25f, ys[r], xs[i] + 0.25f, ys[r + 1]}, 0});
    // Horizontal rules are named by edge first and column second, so "h1.0" with ys 100, 120, 140
    // drops the piece at y 120 between xs[0] and xs[1], and the cells above and below it lose
    // their border.
    for (int j = 0; j < ys.size(); ++j)
        for (int c = 0; c + 1 < xs.size(); ++c)
            if (!missing.contains(QString("h%1.%2").arg(j).arg(c)))
                rules.push_back({{xs[c], ys[j] - 0.25f, xs[c + 1], ys[j] + 0.25f}, 0});
    return rules;
}

// "row,column:text" for each cell with text, "row,column+RxC:text" when it spans.
QString describe(const GridTable &t)
{
    // Cells are listed in the order the table holds them, so a comparison with the result fixes
    // that order as well as the places and texts.
    QStringList out;
    for (const GridCell &c : t.cells) {
        // Cells without text are left out, so an expected string shows where text stands but not
        // how many empty cells the grid has.
        if (c.text.empty())
            continue;
        // Row and column count from 0, and the span is rows before columns: "0,0+2x1:Station"
        // covers two rows of the first column, "0,1+1x2:Counts" two columns of the first row.
        QString at = QString("%1,%2").arg(c.row).arg(c.column);
        if (c.rowSpan > 1 || c.columnSpan > 1)
            at += QString("+%1x%2").arg(c.rowSpan).arg(c.columnSpan);
        out << at + ':' + QString::fromStdString(c.text);
    }
    return out.join("; ");
}

// A grid with these column edges and rows ("a|b|c"), rows 20 points high.
GridTable gridOf(const std::vector<float> &edges, const QStringList &rows)
{
    // Builds a finished grid directly, without findTables, so continuedTable can try the joining
    // of tables by itself.
    GridTable t;
    t.columnEdges = edges;
    // One edge more than there are rows, hence <=: three rows give 100, 120, 140 and 160. Every
    // grid made here starts at 100, so two of them overlap in y until they are joined.
    for (int r = 0; r <= rows.size(); ++r)
        t.rowEdges.push_back(100.0f + 20.0f * float(r));
    for (int r = 0; r < rows.size(); ++r) {
        // QString::split keeps empty parts, so "|in euro" gives an empty cell in column 0 and "in
        // euro" in column 1. The empty one still becomes a cell.
        const QStringList texts = rows[r].split('|');
        for (int c = 0; c < texts.size(); ++c) {
            GridCell cell;
            cell.row = r;
            cell.column = c;
            cell.text = texts[c].toStdString();
            t.cells.push_back(cell);
        }
    }
    return t;
}

// Each row's cells as "text@column" ("text@first-last" when it reaches into more), rows
// separated by " / ".
QString describe(const Table &t)
{
    // For the unruled tables of buildTable, where a cell carries its first and last column in
    // place of a span count: "Counts of year@1-2" reaches over columns 1 and 2.
    QStringList rows;
    for (const auto &row : t.rows) {
        QStringList cells;
        for (const TableCell &c : row)
            cells << QString::fromStdString(c.text) + '@'
                         + (c.lastColumn > c.column ? QString("%1-%2").arg(c.column).arg(c.lastColumn)
                                                    : QString::number(c.column));
        rows << cells.join(' ');
    }
    return rows.join(" / ");
}

// The flow of a page: each paragraph's text, each table as "table:" and its cells.
QStringList flowItems(const Page &page)
{
    // Reduces the flow to strings, so that a test can compare the order of the items and their
    // kind in one step. Tables go through the GridTable form of describe.
    QStringList items;
    for (const FlowItem &item : flowPage(page, Size)) {
        if (item.kind == FlowItem::Table) {
            items << "table:" + describe(item.table);
            continue;
        }
        // The runs are joined with nothing between them, so a tab or a blank in an expected
        // paragraph has to come from the runs themselves.
        QString text;
        for (const Run &r : item.paragraph.runs)
            text += QString::fromStdString(r.text);
        items << text;
    }
    return items;
}

} // namespace

// Lets the columns of the data tables hold lists of pieces, and lists of such lists build on it.
// The macro specialises a Qt template, so it has to stand in the global namespace, after the
// unnamed one that holds Piece is closed.
Q_DECLARE_METATYPE(QList<Piece>)

class TestTableRules : public QObject {
    Q_OBJECT

private slots:
    // The rows come in pairs around the limit between a word space and a cell gap, measured in ems
    // of the 10 point font. `cuts` holds the x positions of vertical rules, which split even where
    // there is no gap.
    void splitCells_data()
    {
        QTest::addColumn<QList<Piece>>("pieces");
        QTest::addColumn<float>("blankEm");
        QTest::addColumn<bool>("filler");
        QTest::addColumn<QList<float>>("cuts");
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<bool>("rightToLeft"); // glyphs in logical order, running leftwards
        QTest::newRow("word space keeps a cell together")
            << QList<Piece>{{"Server closets", 72}} << 0.28f << false << QList<float>{} << QStringList{"Server closets"} << false;
        // The first piece ends at 139.8 and the second starts at 154.8. The filler blank between
        // them is one glyph 15 points wide, so the split has to follow the width of a blank and
        // not merely whether there is one.
        QTest::newRow("a gap of 15 points splits")
            << QList<Piece>{{"Server closets", 72}, {"1,505", 72 + 67.8f + 15}} << 0.28f << true << QList<float>{}
            << QStringList{"Server closets", "1,505"} << false;
        // The gap is 6.7 points, 0.67 em. Together with the next row, where 0.4 em joins, this
        // brackets the limit for a font with narrow blanks.
        QTest::newRow("two thirds of an em splits")
            << QList<Piece>{{"Carbon dioxide", 72}, {"100 million", 72 + 67.8f + 6.7f}} << 0.28f << true
            << QList<float>{} << QStringList{"Carbon dioxide", "100 million"} << false;
        // "total" ends at 72 + 25 = 97 and "sum" starts at 101, so the filler is 4 points wide:
        // wider than the font's own blank of 2.8, yet still between words of one cell.
        QTest::newRow("a filler blank of two fifths of an em is a word space")
            << QList<Piece>{{"total", 72}, {"sum", 97 + 4}} << 0.28f << true << QList<float>{}
            << QStringList{"total sum"} << false;
        // "ab cd" takes 4 * 5 + 6 = 26 points and "ef" follows 8 points later. That is more than
        // the 6.7 that splits above, but the blanks of this line are 6 points wide themselves, so
        // the limit must rise with them. No glyph fills the gap here, yet the text has a blank
        // there.
        QTest::newRow("monospaced blanks: eight tenths of an em is a word gap")
            << QList<Piece>{{"ab cd", 72}, {"ef", 72 + 26 + 8}} << 0.6f << false << QList<float>{}
            << QStringList{"ab cd ef"} << false;
        // A covers 72 to 77 and B 77 to 82, with no gap at all. The rule at 77.2 lies slightly
        // inside B's box, so a cut need not hit the border between the letters exactly.
        QTest::newRow("a rule between two letters cuts")
            << QList<Piece>{{"AB", 72}} << 0.28f << false << QList<float>{77.2f} << QStringList{"A", "B"} << false;
        // The text covers 72 to 82, one rule lies to its right and one to its left. They are given
        // in falling order, so the result may not depend on sorted cuts.
        QTest::newRow("a rule beside the text does not")
            << QList<Piece>{{"AB", 72}} << 0.28f << false << QList<float>{200.0f, 60.0f} << QStringList{"AB"} << false;
        // Reversed glyphs come as d, c, blank, b, a with falling x. The step from one glyph to the
        // next is negative throughout, and must not be taken for a gap.
        QTest::newRow("right-to-left: a word space keeps a cell together")
            << QList<Piece>{{"ab cd", 72}} << 0.28f << false << QList<float>{} << QStringList{"dc ba"} << true;
        // The gap from 82 to 97 splits just as it does left to right, but the cells follow the
        // order of the glyphs: the one on the right of the page, "dc", comes first.
        QTest::newRow("right-to-left: a wide gap splits")
            << QList<Piece>{{"ab", 72}, {"cd", 97}} << 0.28f << false << QList<float>{} << QStringList{"dc", "ba"} << true;
    }

    // This slot has the name of the function it tests and hides it inside the class, so the call
    // below needs its full namespace.
    void splitCells()
    {
        QFETCH(QList<Piece>, pieces);
        QFETCH(float, blankEm);
        QFETCH(bool, filler);
        QFETCH(QList<float>, cuts);
        QFETCH(bool, rightToLeft);
        Line line = lineOf(pieces, 100, blankEm, filler);
        // Only the order of the glyphs is turned round; their boxes stay where they are. Because
        // lineOf makes one span, this reverses the whole line.
        if (rightToLeft)
            std::reverse(line.spans[0].glyphs.begin(), line.spans[0].glyphs.end());
        QStringList texts;
        for (const TableCell &c : conv::doc::splitCells(line, {cuts.begin(), cuts.end()}))
            texts << QString::fromStdString(c.text);
        QTEST(texts, "cells");
    }

    // Each row gives the edges of a grid, the rule pieces left out of it, and texts with one
    // baseline each; `texts` and `baselines` run in step and must be of equal length.
    void latticeGrid_data()
    {
        QTest::addColumn<QList<float>>("xs");
        QTest::addColumn<QList<float>>("ys");
        QTest::addColumn<QStringList>("missing");
        QTest::addColumn<QList<Piece>>("texts"); // text at x; its row from the y in `rows`
        QTest::addColumn<QList<float>>("baselines");
        QTest::addColumn<QString>("grid");
        const QList<float> xs3 = {72, 200, 300}, ys3 = {100, 120, 140};
        QTest::newRow("plain grid") << xs3 << ys3 << QStringList{}
                                    << QList<Piece>{{"A", 76}, {"B", 204}, {"C", 76}, {"D", 204}}
                                    << QList<float>{115, 115, 135, 135} << "0,0:A; 0,1:B; 1,0:C; 1,1:D";
        // Without the rule at x 300 beside row 0 the two right-hand cells of that row are one.
        // "Counts" runs from 285 to 315 across the missing piece, so cutting it there would tear
        // the word.
        QTest::newRow("header over two columns")
            << QList<float>{72, 200, 300, 400} << ys3 << QStringList{"v2.0"}
            << QList<Piece>{{"Name", 76}, {"Counts", 285}, {"x", 76}, {"1", 204}, {"2", 304}}
            << QList<float>{115, 115, 135, 135, 135} << "0,0:Name; 0,1+1x2:Counts; 1,0:x; 1,1:1; 1,2:2";
        // With no rule at y 120 in column 0, the first two rows share one cell there. "Station" on
        // baseline 125 covers y 115 to 127, across the place of the missing rule, so it belongs to
        // neither row alone.
        QTest::newRow("cell over two rows")
            << xs3 << QList<float>{100, 120, 140, 160} << QStringList{"h1.0"}
            << QList<Piece>{{"Station", 76}, {"a", 204}, {"b", 204}, {"c", 76}, {"d", 204}}
            << QList<float>{125, 115, 135, 155, 155} << "0,0+2x1:Station; 0,1:a; 1,1:b; 2,0:c; 2,1:d";
        // The number has 19 characters, 95 points, and so runs from 204 to 299 in a column that
        // ends at 300. It filled its line, which is why "91" below is its tail and joins without a
        // blank, while the words get one.
        QTest::newRow("lines of a wrapped cell join, a wrapped number without a blank")
            << xs3 << QList<float>{100, 130, 150} << QStringList{}
            << QList<Piece>{{"long text", 76}, {"wrapped", 76}, {"9,595,495,595,595,4", 204}, {"91", 204}, {"e", 76}, {"f", 204}}
            << QList<float>{112, 124, 112, 124, 145, 145} << "0,0:long text wrapped; 0,1:9,595,495,595,595,491; 1,0:e; 1,1:f";
        // "12" ends at 214, far from the column's edge at 300, so the line broke by choice and not
        // for want of room. Joining as above would make up the number 1234.
        QTest::newRow("numbers on lines of their own, not wrapped, keep a blank")
            << xs3 << QList<float>{100, 130, 150} << QStringList{}
            << QList<Piece>{{"a", 76}, {"12", 204}, {"34", 204}, {"e", 76}, {"f", 204}}
            << QList<float>{112, 112, 124, 145, 145} << "0,0:a; 0,1:12 34; 1,0:e; 1,1:f";
        // Column 0 has rules at 100 and 160 but none at 120 or 140, which by the rules alone is
        // one cell over three rows. Its texts stand one beside each ruled row of the other column,
        // so it is divided like them, unlike the single "Station" above.
        QTest::newRow("a column ruled only at its ends: rows from its text where they stand apart")
            << QList<float>{72, 96, 300} << QList<float>{100, 120, 140, 160} << QStringList{"h1.0", "h2.0"}
            << QList<Piece>{{"1", 80}, {"One", 100}, {"2", 80}, {"Two", 100}, {"3", 80}, {"Three", 100}}
            << QList<float>{115, 115, 135, 135, 155, 155} << "0,0:1; 0,1:One; 1,0:2; 1,1:Two; 2,0:3; 2,1:Three";
        // The edges at 100 and 101.5 would leave a row 1.5 points high. The expected text begins
        // in row 0, so that strip may not count as a row and shift the others down.
        QTest::newRow("double rules are one boundary")
            << xs3 << QList<float>{100, 101.5, 120, 140} << QStringList{}
            << QList<Piece>{{"A", 76}, {"B", 204}, {"C", 76}, {"D", 204}}
            << QList<float>{115, 115, 135, 135} << "0,0:A; 0,1:B; 1,0:C; 1,1:D";
        // One cell alone is a frame. The line in it has to stay ordinary text, so the test expects
        // that no table is found.
        QTest::newRow("a frame around text is no table")
            << QList<float>{72, 400} << QList<float>{100, 160} << QStringList{}
            << QList<Piece>{{"Note", 76}} << QList<float>{115} << "";
        QTest::newRow("a box cut in two with text in one half is no table")
            << xs3 << QList<float>{100, 160} << QStringList{}
            << QList<Piece>{{"Note", 76}} << QList<float>{115} << "";
    }
    void latticeGrid()
    {
        QFETCH(QList<float>, xs);
        QFETCH(QList<float>, ys);
        QFETCH(QStringList, missing);
        QFETCH(QList<Piece>, texts);
        QFETCH(QList<float>, baselines);
        // Every text becomes a line of its own, even where two share a baseline, so the cells of a
        // row have to be brought together by the grid and not by the line.
        std::vector<Line> lines;
        for (int i = 0; i < texts.size(); ++i)
            lines.push_back(lineOf({texts[i]}, baselines[i]));
        Page page = pageOf(lines);
        page.rules = gridRules(xs, ys, missing);
        const std::vector<GridTable> tables = findTables(page, 0);
        QTEST(tables.empty() ? QString() : describe(tables.front()), "grid");
        // Only the first table is described above, so this catches a grid that falls apart into
        // several tables, whose first part could still look right.
        QVERIFY(tables.size() <= 1);
    }

    // In flowing text a ruled table stands where its first line would; a line that runs on
    // beyond the table (a note on the same line) stays text, so that nothing is lost.
    void flowKeepsTextBesideTable()
    {
        // "C" and "note beside" are one line on baseline 135, but the grid ends at x 300 and the
        // note starts at 400. The line has to give its first part to a cell without being
        // swallowed as a whole.
        std::vector<Line> lines = {lineOf({{"Before", 72}}, 90), lineOf({{"A", 76}}, 115), lineOf({{"B", 204}}, 115),
                                   lineOf({{"C", 76}, {"note beside", 400}}, 135), lineOf({{"D", 204}}, 135),
                                   lineOf({{"After", 72}}, 170)};
        Page page = pageOf(lines);
        page.rules = gridRules({72, 200, 300}, {100, 120, 140});
        const QStringList kinds = flowItems(page);
        QCOMPARE(kinds.first(), QString("Before"));
        QCOMPARE(kinds[1], QString("table:0,0:A; 0,1:B; 1,0:C; 1,1:D"));
        // Checks that the note survives somewhere in the flow and leaves its exact place open;
        // only the first, second and last items are fixed.
        QVERIFY(kinds.join(' ').contains("note beside"));
        QCOMPARE(kinds.last(), QString("After"));
    }

    // Flowing text: lines whose wide gaps line up down the rows are rows of cells (a table of
    // three rows or more, tab text for fewer); a gap wide enough stands alone; lines of prose
    // whose stretched blanks do not line up stay one paragraph.
    void flowRowsOrProse_data()
    {
        QTest::addColumn<QList<QList<Piece>>>("rows");
        QTest::addColumn<bool>("boldFirst");
        QTest::addColumn<QStringList>("items");
        // The gaps here are 12 to 14 points, wide enough to split cells when a line is looked at
        // alone. The second words start at 104, 114 and 105, so the rows share no columns and the
        // lines must be joined with single blanks.
        QTest::newRow("prose with stretched blanks")
            << QList<QList<Piece>>{{{"When", 72}, {"the", 104}, {"river", 131}, {"rose", 170}},
                                   {{"people", 72}, {"moved", 114}, {"north", 151}, {"again", 188}},
                                   {{"soon", 72}, {"after", 105}, {"winter", 143}, {"came", 186}}}
            << false << QStringList{"When the river rose people moved north again soon after winter came"};
        // Both second words start at 110, so the gaps do line up, but two rows of two columns are
        // too little for a table. The next row has the same pieces with the first line bold, and
        // that alone makes the difference.
        QTest::newRow("two rows lined up are tab text")
            << QList<QList<Piece>>{{{"Name", 72}, {"Harbour", 110}}, {{"Place", 72}, {"North", 110}}} << false
            << QStringList{"Name\tHarbour", "Place\tNorth"};
        QTest::newRow("a bold header over its row is a table")
            << QList<QList<Piece>>{{{"Name", 72}, {"Harbour", 110}}, {{"Place", 72}, {"North", 110}}} << true
            << QStringList{"table:0,0:Name; 0,1:Harbour; 1,0:Place; 1,1:North"};
        // Three columns filled in both rows are enough where two columns were not. The row after
        // this one leaves out a single cell and falls back to tab text.
        QTest::newRow("two full rows of three columns are a table")
            << QList<QList<Piece>>{{{"Region", 72}, {"Sales", 130}, {"Growth", 190}},
                                   {{"North", 72}, {"1204", 130}, {"4.5%", 190}}}
            << false << QStringList{"table:0,0:Region; 0,1:Sales; 0,2:Growth; 1,0:North; 1,1:1204; 1,2:4.5%"};
        // "4.5%" stands under the third column but gets one tab, since the tab marks the gap on
        // its own line and does not count columns.
        QTest::newRow("two rows of three with a gap are tab text")
            << QList<QList<Piece>>{{{"Region", 72}, {"Sales", 130}, {"Growth", 190}}, {{"North", 72}, {"4.5%", 190}}}
            << false << QStringList{"Region\tSales\tGrowth", "North\t4.5%"};
        QTest::newRow("three rows lined up are a table")
            << QList<QList<Piece>>{{{"Gas", 72}, {"25", 120}, {"x", 160}}, {{"Oil", 72}, {"31", 120}, {"y", 160}},
                                   {{"Coal", 72}, {"47", 120}, {"z", 160}}}
            << false << QStringList{"table:0,0:Gas; 0,1:25; 0,2:x; 1,0:Oil; 1,1:31; 1,2:y; 2,0:Coal; 2,1:47; 2,2:z"};
        // "Total" ends at 97 and "due" starts at 130, a gap of 33 points or 3.3 em. There is no
        // second line to line up with, so the width alone must keep the two apart.
        QTest::newRow("a gap of three ems stands alone")
            << QList<QList<Piece>>{{{"Total", 72}, {"due", 130}}} << false << QStringList{"Total\tdue"};
    }
    void flowRowsOrProse()
    {
        QFETCH(QList<QList<Piece>>, rows);
        QFETCH(bool, boldFirst);
        std::vector<Line> lines;
        for (int r = 0; r < rows.size(); ++r)
            lines.push_back(lineOf(rows[r], 100 + 12 * float(r), 0.28f, true));
        // Bold on the first line is the sole mark of a header here. It is set on the one span
        // lineOf makes, so it covers the whole line.
        lines.front().spans.front().style.bold = boldFirst;
        QTEST(flowItems(pageOf(lines)), "items");
    }

    // Blocks of lines in rows and columns, a clear gap between the rows of blocks (a sheet of
    // labels), are one table whose cells are the blocks, their lines kept as lines, whatever
    // the number of lines of each and wherever they stand in their row, also drawn row by row
    // at the even pitch of three labels across. Rows of figures grouped by gaps, single lines
    // apart, groups of fields beside their labels, each row one text block of the page, and
    // blocks the page draws column by column (columns of text, an index) stay rows.
    void blocksOrRows_data()
    {
        // One baseline for each entry of `rows`. Many rows share the same positions and differ in
        // how the page divides or orders its blocks, so `blocks` is as much part of the input as
        // the texts.
        QTest::addColumn<QList<float>>("baselines");
        QTest::addColumn<QList<QList<Piece>>>("rows");
        // The page's text blocks: each piece ("piece"), each row ("row"), or each piece drawn
        // column by column ("column").
        QTest::addColumn<QString>("blocks");
        QTest::addColumn<QStringList>("items");
        // Two bands of three lines, 12 points apart inside a band and 46 between them (124 to
        // 170). With line boxes of 12 points that leaves 34 points clear between the bands.
        const QList<float> twoBands{100, 112, 124, 170, 182, 194};
        QTest::newRow("labels")
            << twoBands << QList<QList<Piece>>{{{"Ann Berg", 72}, {"Bob Hube", 250}},
                                               {{"3 Mill St", 72}, {"9 Ford Rd", 250}},
                                               {{"40 Linz", 72}, {"41 Graz", 250}},
                                               {{"Cleo Wag", 72}, {"Dan Stei", 250}},
                                               {{"5 Oak Way", 72}, {"7 Elm Row", 250}},
                                               {{"42 Wels", 72}, {"43 Enns", 250}}}
            << QString("piece")
            << QStringList{
                   "table:0,0:Ann Berg\n3 Mill St\n40 Linz; 0,1:Bob Hube\n9 Ford Rd\n41 Graz; "
                   "1,0:Cleo Wag\n5 Oak Way\n42 Wels; 1,1:Dan Stei\n7 Elm Row\n43 Enns"};
        // The right label of the first band has a third line that the left one lacks, and the
        // second band has two lines. "Tel 0660" has nothing beside it and must still end up in
        // column 1 of the first row.
        QTest::newRow("labels of two and three lines")
            << QList<float>{100, 112, 124, 170, 182}
            << QList<QList<Piece>>{{{"Ann Berg", 72}, {"Bob Hube", 250}},
                                   {{"3 Mill St", 72}, {"9 Ford Rd", 250}},
                                   {{"Tel 0660", 250}},
                                   {{"Cleo Wag", 72}, {"Dan Stei", 250}},
                                   {{"42 Wels", 72}, {"43 Enns", 250}}}
            << QString("piece")
            << QStringList{"table:0,0:Ann Berg\n3 Mill St; 0,1:Bob Hube\n9 Ford Rd\nTel 0660; "
                           "1,0:Cleo Wag\n42 Wels; 1,1:Dan Stei\n43 Enns"};
        // The right label has lines at 100, 112 and 124, the left one at 106 and 118. No baseline
        // is shared, so taking lines of equal height as rows would give five rows where there is
        // one.
        QTest::newRow("labels centred down their rows")
            << QList<float>{100, 106, 112, 118, 124, 170, 182}
            << QList<QList<Piece>>{{{"Bob Hube", 250}},
                                   {{"Ann Berg", 72}},
                                   {{"9 Ford Rd", 250}},
                                   {{"40 Linz", 72}},
                                   {{"Tel 0660", 250}},
                                   {{"Cleo Wag", 72}, {"Dan Stei", 250}},
                                   {{"42 Wels", 72}, {"43 Enns", 250}}}
            << QString("piece")
            << QStringList{"table:0,0:Ann Berg\n40 Linz; 0,1:Bob Hube\n9 Ford Rd\nTel 0660; "
                           "1,0:Cleo Wag\n42 Wels; 1,1:Dan Stei\n43 Enns"};
        // The same bands and the same kind of blocks as the labels above, but the second column
        // holds figures. Joining each band would put three numbers into one cell, so the six lines
        // stay six rows.
        QTest::newRow("figures in groups")
            << twoBands
            << QList<QList<Piece>>{{{"Gas", 72}, {"25", 200}},  {{"Oil", 72}, {"31", 200}},
                                   {{"Coal", 72}, {"47", 200}}, {{"Wind", 72}, {"12", 200}},
                                   {{"Sun", 72}, {"19", 200}},  {{"Water", 72}, {"8", 200}}}
            << QString("piece")
            << QStringList{
                   "table:0,0:Gas; 0,1:25; 1,0:Oil; 1,1:31; 2,0:Coal; 2,1:47; 3,0:Wind; 3,1:12; "
                   "4,0:Sun; 4,1:19; 5,0:Water; 5,1:8"};
        // Columns at 72 and 250 as for the labels, but each row is one text block, and there are
        // only two columns. The rows are therefore kept, whereas the three columns in the next
        // data row are merged.
        QTest::newRow("fields beside their labels in groups")
            << twoBands << QList<QList<Piece>>{{{"Invoice:", 72}, {"A-1022 B", 250}},
                                               {{"Date:", 72}, {"third of May", 250}},
                                               {{"Terms:", 72}, {"net thirty", 250}},
                                               {{"Customer:", 72}, {"Ann Berg", 250}},
                                               {{"Street:", 72}, {"Mill Street", 250}},
                                               {{"Town:", 72}, {"Linz", 250}}}
            << QString("row")
            << QStringList{"table:0,0:Invoice:; 0,1:A-1022 B; 1,0:Date:; 1,1:third of May; "
                           "2,0:Terms:; 2,1:net thirty; "
                           "3,0:Customer:; 3,1:Ann Berg; 4,0:Street:; 4,1:Mill Street; 5,0:Town:; "
                           "5,1:Linz"};
        // The columns start at 72, 250 and 428, an even pitch of 178 points. That regular spacing
        // is what lets these be read as labels although each line across is a single block.
        QTest::newRow("labels three across drawn row by row")
            << twoBands
            << QList<QList<Piece>>{{{"Ann Berg", 72}, {"Bob Hube", 250}, {"Cyd Wolf", 428}},
                                   {{"3 Mill St", 72}, {"9 Ford Rd", 250}, {"2 Oak Way", 428}},
                                   {{"40 Linz", 72}, {"41 Graz", 250}, {"44 Ried", 428}},
                                   {{"Cleo Wag", 72}, {"Dan Stei", 250}, {"Eva Roth", 428}},
                                   {{"5 Elm Row", 72}, {"7 Bay Rd", 250}, {"8 Fir Way", 428}},
                                   {{"42 Wels", 72}, {"43 Enns", 250}, {"45 Perg", 428}}}
            << QString("row")
            << QStringList{
                   "table:0,0:Ann Berg\n3 Mill St\n40 Linz; 0,1:Bob Hube\n9 Ford Rd\n41 Graz; "
                   "0,2:Cyd Wolf\n2 Oak Way\n44 Ried; 1,0:Cleo Wag\n5 Elm Row\n42 Wels; "
                   "1,1:Dan Stei\n7 Bay Rd\n43 Enns; 1,2:Eva Roth\n8 Fir Way\n45 Perg"};
        // Positions are those of the first labels; only the order of the blocks differs, all of
        // the left column before the right. This pins down that the drawing order is taken into
        // account.
        QTest::newRow("an index in two columns, drawn column by column")
            << twoBands << QList<QList<Piece>>{{{"alpha 4", 72}, {"delta 9", 250}},
                                               {{"amber 5", 72}, {"dune 11", 250}},
                                               {{"atlas 7", 72}, {"dusk 12", 250}},
                                               {{"beta 14", 72}, {"echo 20", 250}},
                                               {{"birch 15", 72}, {"elm 21", 250}},
                                               {{"bloom 16", 72}, {"ember 22", 250}}}
            << QString("column")
            << QStringList{
                   "table:0,0:alpha 4; 0,1:delta 9; 1,0:amber 5; 1,1:dune 11; 2,0:atlas 7; "
                   "2,1:dusk 12; 3,0:beta 14; 3,1:echo 20; 4,0:birch 15; 4,1:elm 21; 5,0:bloom 16; "
                   "5,1:ember 22"};
        QTest::newRow("single lines apart")
            << QList<float>{100, 140, 180}
            << QList<QList<Piece>>{{{"Gas", 72}, {"25", 200}},
                                   {{"Oil", 72}, {"31", 200}},
                                   {{"Coal", 72}, {"47", 200}}}
            << QString("piece")
            << QStringList{"table:0,0:Gas; 0,1:25; 1,0:Oil; 1,1:31; 2,0:Coal; 2,1:47"};
    }
    void blocksOrRows()
    {
        QFETCH(QList<float>, baselines);
        QFETCH(QList<QList<Piece>>, rows);
        QFETCH(QString, blocks);
        Page page = pageOf({});
        // pageOf always adds one block, here an empty one. It is removed so that the page holds
        // just the blocks built below.
        page.blocks.clear();
        for (int r = 0; r < rows.size(); ++r) {
            // The whole row goes in as one line with filler blanks in its gaps, so the cells must
            // be split out of it; in the other two modes each piece is a block already.
            if (blocks == "row") {
                page.blocks.push_back(
                    pageOf({lineOf(rows[r], baselines[r], 0.28f, true)}).blocks.front());
                continue;
            }
            for (const Piece &p : rows[r])
                page.blocks.push_back(pageOf({lineOf({p}, baselines[r])}).blocks.front());
        }
        // The sort has to be stable: the pieces of a column share the same left edge, and they
        // must keep their order from top to bottom.
        if (blocks == "column")
            std::stable_sort(page.blocks.begin(), page.blocks.end(),
                             [](const Block &a, const Block &b) { return a.bbox.x0 < b.bbox.x0; });
        QTEST(flowItems(page), "items");
    }

    // An unruled table with rules across it only (above, under the header, below): the rules
    // are the cells' top and bottom borders; a short rule is none, and a fill under a cell is
    // its shading.
    void rulesAcrossUnruledTable()
    {
        std::vector<Line> lines;
        const QList<QList<Piece>> rows{{{"Name", 72}, {"Count", 200}}, {{"Harbour", 72}, {"12", 200}},
                                       {{"Port", 72}, {"7", 200}}};
        // Baselines 100, 114 and 128 give boxes of y 90 to 102, 104 to 116 and 118 to 130. The 2
        // points between them are where the rules below are placed.
        for (int r = 0; r < rows.size(); ++r)
            lines.push_back(lineOf(rows[r], 100 + 14 * r));
        Page page = pageOf(lines);
        auto across = [](float y, float x0, float x1) { return Shape{{x0, y - 0.2f, x1, y + 0.2f}, 0}; };
        // Rules above the first row (86), between header and body (103.5) and below the last row
        // (131) span 160 points. The one at 117.5 is 20 points long, shorter than the word
        // "Harbour" over it, and must not border any cell.
        page.rules = {across(86, 70, 230), across(103.5f, 70, 230), across(131, 70, 230), across(117.5f, 70, 90)};
        // Covers x 190 to 230 and y 115 to 131, which holds the "7" of the last row. "Port" in the
        // same row stays unshaded, so shading goes by cell and not by row.
        page.fills = {{{190, 115, 230, 131}, 0xEEEEEE}};
        const std::vector<GridTable> tables = findTables(page, 3);
        QCOMPARE(int(tables.size()), 1);
        QStringList sides;
        // Writes each cell as its text and its marks: ^ for a top border, _ for a bottom border, #
        // for a fill.
        for (const GridCell &c : tables[0].cells)
            sides << QString("%1%2%3%4").arg(QString::fromStdString(c.text), c.top ? "^" : "", c.bottom ? "_" : "",
                                               c.fill == NoFill ? "" : "#");
        // The rule at 103.5 shows twice, as the bottom of the header and the top of the row below
        // it. "Harbour" has no bottom and "Port" no top, because the short rule between them is
        // left out.
        QCOMPARE(sides, (QStringList{"Name^_", "Count^_", "Harbour^", "12^", "Port_", "7_#"}));
    }

    // A table cut by a page break: its part overleaf continues it only with the same columns and
    // its header repeated; the rows then follow on, the header once, marked as the header.
    void continuedTable_data()
    {
        // `header` is the number of rows at the top of the second part that repeat the first
        // part's header; 0 means that the second part does not continue the table.
        QTest::addColumn<QList<float>>("nextEdges");
        QTest::addColumn<QStringList>("nextRows");
        QTest::addColumn<int>("header");
        const QList<float> edges{72, 200, 320};
        QTest::newRow("header repeated") << edges << QStringList{"Name|Amount", "Item 3|7"} << 1;
        QTest::newRow("two header rows") << edges << QStringList{"Name|Amount", "|in euro", "Item 3|7"} << 2;
        // Each edge differs by one point from 72, 200, 320, and the columns still count as the
        // same. Two rows further on the middle edge is 50 points off, and there they do not.
        QTest::newRow("columns a point off") << QList<float>{73, 199, 321} << QStringList{"Name|Amount", "Item 3|7"} << 1;
        QTest::newRow("no header repeated") << edges << QStringList{"Item 3|7", "Item 4|8"} << 0;
        QTest::newRow("other columns") << QList<float>{72, 250, 320} << QStringList{"Name|Amount", "Item 3|7"} << 0;
        // The first two columns and their headings match, but a fourth edge adds a column whose
        // cells would have no place in the first table.
        QTest::newRow("another column") << QList<float>{72, 200, 320, 400} << QStringList{"Name|Amount|x", "Item 3|7|y"}
                                        << 0;
        // A repeated header with no rows after it brings nothing to add, so it is not taken as a
        // continuation.
        QTest::newRow("only the header") << edges << QStringList{"Name|Amount"} << 0;
    }
    void continuedTable()
    {
        QFETCH(QList<float>, nextEdges);
        QFETCH(QStringList, nextRows);
        QFETCH(int, header);
        // The first table must carry the same second header row for the two to match. value()
        // gives an empty string beyond the end of the list, so the case with a single row is
        // handled too.
        const bool twoRows = nextRows.value(1) == "|in euro";
        GridTable table = gridOf({72, 200, 320}, twoRows ? QStringList{"Name|Amount", "|in euro", "Item 1|5", "Item 2|6"}
                                                         : QStringList{"Name|Amount", "Item 1|5", "Item 2|6"});
        const GridTable next = gridOf(std::vector<float>(nextEdges.begin(), nextEdges.end()), nextRows);
        QCOMPARE(repeatedHeaderRows(table, next), header);
        // Joining is tried only where a repeated header was found; for the other data rows the
        // count of 0 is the whole result.
        if (header == 0)
            return;
        // Kept from before the join, as appendContinuation changes `table` itself. The checks
        // below need to know where the old rows ended.
        const int rows = table.rows();
        appendContinuation(table, next, header);
        QCOMPARE(table.headerRows, header);
        // The repeated header is dropped: 3 + 2 - 1 = 4 rows for a single header row, 4 + 3 - 2 =
        // 5 for two.
        QCOMPARE(table.rows(), rows + next.rows() - header);
        QCOMPARE(int(table.rowEdges.size()), table.rows() + 1);
        // Both grids start at y 100, so adding the second part's edges as they are would make the
        // list fall back from 160. The edges have to be moved below the first part.
        QVERIFY(std::is_sorted(table.rowEdges.begin(), table.rowEdges.end()));
        // The last old row and the first new one must follow each other directly. With three old
        // rows this looks for "2,0:Item 2; 2,1:6; 3,0:Item 3; 3,1:7".
        QVERIFY(describe(table).endsWith(QString("%1,0:Item 2; %1,1:6; %2,0:Item 3; %2,1:7").arg(rows - 1).arg(rows)));
    }

    // A ruled table on a sheet: with formatting in its grid with the spanning header merged,
    // without formatting each row's cells from the first column, empty grid cells taking none.
    void ruledTableOnSheet_data()
    {
        QTest::addColumn<bool>("keepColumns");
        QTest::addColumn<QString>("cells"); // "row,column:text" in the order written
        QTest::addColumn<int>("merged");
        // The "2" stands at x 304 in the third grid column and the cell before it is empty. With
        // the grid kept it stays in column 2; without it, in the next data row, it moves up to
        // column 1 and nothing is merged.
        QTest::newRow("with formatting") << true << "0,0:Name; 0,1:Counts; 1,0:x; 1,2:2" << 1;
        QTest::newRow("without formatting") << false << "0,0:Name; 0,1:Counts; 1,0:x; 1,1:2" << 0;
    }
    void ruledTableOnSheet()
    {
        QFETCH(bool, keepColumns);
        std::vector<Line> lines;
        const QList<Piece> texts{{"Name", 76}, {"Counts", 285}, {"x", 76}, {"2", 304}};
        const QList<float> baselines{115, 115, 135, 135};
        for (int i = 0; i < texts.size(); ++i)
            lines.push_back(lineOf({texts[i]}, baselines[i]));
        Page page = pageOf(lines);
        page.number = 1;
        // The header grid of latticeGrid again: the rule at x 300 is missing beside row 0, so
        // "Counts" covers the second and third columns.
        page.rules = gridRules({72, 200, 300, 400}, {100, 120, 140}, {"v2.0"});
        ExcelLayout layout;
        layout.keepColumns = keepColumns;
        ExcelSheets sheets(layout);
        sheets.addPage(page);
        QCOMPARE(int(sheets.sheets().size()), 1);
        const Worksheet &sheet = sheets.sheets().front();
        QStringList cells;
        // Numbers are written back as text, so the number 2 and the text "2" read alike here. The
        // cells are taken in the order the sheet holds them.
        for (const SheetCell &c : sheet.cells)
            cells << QString("%1,%2:%3").arg(c.row).arg(c.column).arg(c.isNumber ? QString::number(c.number)
                                                                                  : QString::fromStdString(c.text));
        QTEST(cells.join("; "), "cells");
        QTEST(int(sheet.merged.size()), "merged");
        // The size was compared just before, and QTEST leaves the test when it fails, so front()
        // is reached only with a merged range present.
        if (keepColumns) {
            const MergedRange &m = sheet.merged.front();
            // The range includes both ends and counts from 0: row 0 alone, columns 1 to 2.
            QCOMPARE(QList<int>({m.firstRow, m.lastRow, m.firstColumn, m.lastColumn}), QList<int>({0, 0, 1, 2}));
        }
    }

    // Two unruled tables of other columns on one page: where cells of one table's row would fall
    // into one column of the page, each table gets columns of its own.
    void unruledTablesOfOtherColumnsOnSheet()
    {
        std::vector<Line> lines;
        const QStringList values{"Long values here", "Other values", "More of them"};
        // "Long values here" has 14 letters and two blanks, 75.6 points, and so covers x 120 to
        // 195.6 in the first table.
        for (int r = 0; r < 3; ++r)
            lines.push_back(lineOf({{"Name", 72}, {values[r], 120}, {"n", 220}, {"m", 260}}, 100 + 14 * r));
        lines.push_back(lineOf({{"Between the tables", 72}}, 150));
        // "x" at 125 and "y" at 175 both lie under the long value of the first table. With one set
        // of columns for the page they would meet in column 1, so the tables need separate ones.
        for (int r = 0; r < 3; ++r)
            lines.push_back(lineOf({{"a", 72}, {"x", 125}, {"y", 175}}, 172 + 14 * r));
        Page page = pageOf(lines);
        page.number = 1;
        ExcelSheets sheets(ExcelLayout{});
        sheets.addPage(page);
        QStringList cells;
        // Rows 0 to 2 hold the first table and row 3 the line between, so row 4 starts the second.
        // The first row of each is enough to show its columns.
        for (const SheetCell &c : sheets.sheets().front().cells)
            if (c.row == 0 || c.row == 4)
                cells << QString("%1,%2:%3").arg(c.row).arg(c.column).arg(QString::fromStdString(c.text));
        QCOMPARE(cells.join("; "), QString("0,0:Name; 0,1:Long values here; 0,2:n; 0,3:m; 4,0:a; 4,1:x; 4,2:y"));
    }

    // Unruled text: columns from the rows holding the most cells; a header centred over two
    // columns spans them; columns set as close as words are cut where a band stays clear of
    // text down the rows, unless most rows keep that band between cells already.
    void streamColumns_data()
    {
        QTest::addColumn<QList<QList<Piece>>>("rows");
        QTest::addColumn<QList<float>>("baselines"); // empty: 14 points apart
        QTest::addColumn<QString>("table");
        // The header covers 150 to 215.6 and reaches over both number columns, which start at 140
        // and 200. The columns must come from the three fuller rows, as the header shows only two.
        QTest::newRow("header centred over two columns")
            << QList<QList<Piece>>{{{"Name", 72}, {"Counts of year", 150}},
                                   {{"Harbour", 72}, {"1,505", 140}, {"2,250", 200}},
                                   {{"Server", 72}, {"12", 140}, {"300", 200}},
                                   {{"Field", 72}, {"7", 140}, {"81", 200}}}
            << QList<float>{} << "Name@0 Counts of year@1-2 / Harbour@0 1,505@1 2,250@2 / Server@0 12@1 300@2 / Field@0 7@1 81@2";
        // Only 2.8 points part the words, yet the bands from 87 to 89.8 and from 104.8 to 107.6
        // are free in all three rows. The clear band cuts the columns here, not the width of the
        // gap.
        QTest::newRow("columns as close as words")
            << QList<QList<Piece>>{{{"Bob Ann 12", 72}, {"x", 200}}, {{"Cyd Bea 34", 72}, {"y", 200}},
                                   {{"Ali Dil 56", 72}, {"z", 200}}}
            << QList<float>{} << "Bob@0 Ann@1 12@2 x@3 / Cyd@0 Bea@1 34@2 y@3 / Ali@0 Dil@1 56@2 z@3";
        // The header's blank lies at 150 to 152.8, inside the band from 150 to 160 that the rows
        // below keep free. Those rows already have it between cells, so it is no reason to cut the
        // header, which spans both columns instead.
        QTest::newRow("a header whose blank falls between columns stays whole")
            << QList<QList<Piece>>{{{"Sum", 72}, {"Spring Autumn", 120}},
                                   {{"a", 72}, {"Spring", 120}, {"Autumn", 160}},
                                   {{"b", 72}, {"1", 120}, {"2", 160}},
                                   {{"c", 72}, {"3", 120}, {"4", 160}}}
            << QList<float>{} << "Sum@0 Spring Autumn@1-2 / a@0 Spring@1 Autumn@2 / b@0 1@1 2@2 / c@0 3@1 4@2";
        // "Alexand" ends at 107 and "Dil" starts at 109.8, within 0.2 point of the column at 110.
        // In the header above, "Autumn" begins at 152.8 against a column at 160, and there the
        // text stays in one piece.
        QTest::newRow("a cell running into the next column where its word lines up with it")
            << QList<QList<Piece>>{{{"Bob", 72}, {"Ann", 110}, {"x", 200}}, {{"Cyd", 72}, {"Bea", 110}, {"y", 200}},
                                   {{"Alexand Dil", 72}, {"z", 200}}, {{"Ed", 72}, {"Fay", 110}, {"w", 200}}}
            << QList<float>{} << "Bob@0 Ann@1 x@2 / Cyd@0 Bea@1 y@2 / Alexand@0 Dil@1 z@2 / Ed@0 Fay@1 w@2";
        // The blank after "Line" is clear in every row, just as between the names above, but what
        // follows is the number of a label, and cutting it would turn the label into two columns.
        QTest::newRow("a label and its number stay whole")
            << QList<QList<Piece>>{{{"Line 1", 72}, {"12", 150}}, {{"Line 2", 72}, {"34", 150}},
                                   {{"Line 3", 72}, {"56", 150}}}
            << QList<float>{} << "Line 1@0 12@1 / Line 2@0 34@1 / Line 3@0 56@1";
        QTest::newRow("a value of several words repeated in every row stays whole")
            << QList<QList<Piece>>{{{"a", 72}, {"per day", 120}, {"x", 200}}, {{"b", 72}, {"per day", 120}, {"y", 200}},
                                   {{"c", 72}, {"per day", 120}, {"z", 200}}}
            << QList<float>{} << "a@0 per day@1 x@2 / b@0 per day@1 y@2 / c@0 per day@1 z@2";
        QTest::newRow("two rows are too few to cut at a band")
            << QList<QList<Piece>>{{{"Bob Ann", 72}, {"x", 200}}, {{"Cyd Bea", 72}, {"y", 200}}}
            << QList<float>{} << "Bob Ann@0 x@1 / Cyd Bea@0 y@1";
        // "name" is 11 points below "Long station" and 16 above "Port". The closer line wins, so
        // it continues the row above it.
        QTest::newRow("lines of a wrapped cell below its first")
            << QList<QList<Piece>>{{{"Name", 72}, {"Count", 200}}, {{"Long station", 72}, {"12", 200}},
                                   {{"name", 72}}, {{"Port", 72}, {"7", 200}}}
            << QList<float>{100, 116, 127, 143} << "Name@0 Count@1 / Long station name@0 12@1 / Port@0 7@1";
        // The same baselines with the short line first: "River delta" is 16 points below the
        // header and 11 above "copper", so it joins downwards and the figure 95 belongs to the
        // joined row.
        QTest::newRow("lines of a wrapped cell above its last")
            << QList<QList<Piece>>{{{"Name", 72}, {"Count", 200}}, {{"River delta", 72}},
                                   {{"copper", 72}, {"95", 200}}, {{"Port", 72}, {"7", 200}}}
            << QList<float>{100, 116, 127, 143} << "Name@0 Count@1 / River delta copper@0 95@1 / Port@0 7@1";
        // 20 points is well beyond the 11 of a wrapped line, so a row with fewer cells is not
        // taken for the rest of the one above.
        QTest::newRow("a shorter row set apart stays a row")
            << QList<QList<Piece>>{{{"a", 72}, {"1", 200}}, {{"b", 72}}} << QList<float>{100, 120}
            << "a@0 1@1 / b@0";
    }

    void streamColumns()
    {
        QFETCH(QList<QList<Piece>>, rows);
        QFETCH(QList<float>, baselines);
        std::vector<TableCell> cells;
        // Cuts are left out here, so splitCells works from the gaps alone. Columns narrower than a
        // word gap therefore reach buildTable as one cell and have to be cut there.
        for (int r = 0; r < rows.size(); ++r)
            for (TableCell &c : conv::doc::splitCells(lineOf(rows[r], baselines.isEmpty() ? 100 + 14 * r : baselines[r])))
                cells.push_back(std::move(c));
        QTEST(describe(buildTable(cells)), "table");
    }

    // A line close over a row of figures is a wrapped part of its cells only when it is set
    // alike: a bold title over the rows (a statement's) stays a row of its own, and so does a
    // bold letter heading beside an index's entries, whose lines above it then stay above it
    // too instead of passing it to join the row below.
    void wrappedLinesSetAlike_data()
    {
        QTest::addColumn<QList<float>>("baselines");
        QTest::addColumn<QList<QList<Piece>>>("rows");
        QTest::addColumn<QStringList>("bold"); // the pieces set in bold
        QTest::addColumn<QString>("table");
        // Evenly 14 points apart, so distance cannot tell a title from a wrapped line. The first
        // two data rows share texts and baselines and differ in weight only.
        const QList<float> statement{100, 114, 128, 142};
        const QList<QList<Piece>> rows{{{"Net sales", 72}},
                                       {{"Revenue", 72}, {"1,200", 200}},
                                       {{"Cost", 72}, {"700", 200}},
                                       {{"Profit", 72}, {"500", 200}}};
        QTest::newRow("plain: wrapped")
            << statement << rows << QStringList{}
            << "Net sales Revenue@0 1,200@1 / Cost@0 700@1 / Profit@0 500@1";
        QTest::newRow("bold: a title")
            << statement << rows << QStringList{"Net sales"}
            << "Net sales@0 / Revenue@0 1,200@1 / Cost@0 700@1 / Profit@0 500@1";
        // "style 137" stands alone between two fuller rows. The bold "v" keeps the row at 128 from
        // taking it in, and "special 140" may not slip past it to join further down, which would
        // break the order of the index.
        QTest::newRow("an index's entries beside a bold letter heading")
            << QList<float>{100, 114, 128, 142}
            << QList<QList<Piece>>{{{"special 140", 72}, {"user_defined 139", 300}},
                                   {{"style 137", 72}},
                                   {{"sub_box 135", 72}, {"v", 300}},
                                   {{"sub_mlist", 72}, {"vlist 18, 21", 300}, {"153", 420}}}
            << QStringList{"v"}
            << "special 140@0 user_defined 139@1 / style 137@0 / sub_box 135@0 v@1 / sub_mlist@0 "
               "vlist 18, 21@1 153@2";
    }
    void wrappedLinesSetAlike()
    {
        QFETCH(QList<float>, baselines);
        QFETCH(QList<QList<Piece>>, rows);
        QFETCH(QStringList, bold);
        std::vector<TableCell> cells;
        for (int r = 0; r < rows.size(); ++r)
            for (const Piece &p : rows[r]) {
                // One line for each piece, since weight belongs to a span and lineOf makes one
                // span for a line. Pieces that share a baseline are brought back into one row by
                // buildTable.
                Line line = lineOf({p}, baselines[r]);
                // Weight is looked up by the full text of the piece, so a row that repeats a text
                // listed in `bold` would have both set bold.
                line.spans.front().style.bold = bold.contains(p.text);
                for (TableCell &c : conv::doc::splitCells(line))
                    cells.push_back(std::move(c));
            }
        QTEST(describe(buildTable(cells)), "table");
    }

    // A page whose text runs up or down is read turned: the text runs left to right, the
    // page's sides swap.
    void pageTurn_data()
    {
        // `up`, `down` and `other` weigh the text by the way it runs. The rows show that the main
        // direction decides: 30 up against 100 others leaves the page alone, 100 up against 15
        // turns it.
        QTest::addColumn<float>("up");
        QTest::addColumn<float>("down");
        QTest::addColumn<float>("other");
        QTest::addColumn<int>("turns");
        QTest::addColumn<QPointF>("direction"); // of the text on the page
        QTest::newRow("upright") << 0.0f << 0.0f << 100.0f << 0 << QPointF(1, 0);
        QTest::newRow("mostly upright with a turned label") << 30.0f << 0.0f << 100.0f << 0 << QPointF(1, 0);
        // The direction is in page coordinates with y growing downwards, so text running up moves
        // by (0, -1). It takes one quarter turn, text running down takes three.
        QTest::newRow("text running up") << 100.0f << 5.0f << 10.0f << 1 << QPointF(0, -1);
        QTest::newRow("text running down") << 0.0f << 100.0f << 10.0f << 3 << QPointF(0, 1);
    }
    void pageTurn()
    {
        QFETCH(float, up);
        QFETCH(float, down);
        QFETCH(float, other);
        QFETCH(QPointF, direction);
        const fz_rect bounds{0, 0, 612, 792};
        const PageTurn t = conv::doc::pageTurn(up, down, other, bounds);
        QTEST(t.quarterTurns, "turns");
        const bool turned = t.quarterTurns != 0;
        QCOMPARE(t.width, turned ? 792.0f : 612.0f);
        QCOMPARE(t.height, turned ? 612.0f : 792.0f);
        // Two letters along the text, in the middle of the page: left to right on one line,
        // and on the page as read.
        const fz_point a = fz_transform_point_xy(306, 396, t.matrix);
        const fz_point b = fz_transform_point_xy(306 + 10 * float(direction.x()), 396 + 10 * float(direction.y()), t.matrix);
        // The second point lies 10 points further along the text. After the turn it must be 10 to
        // the right at the same height; a turn the wrong way would give -10.
        QCOMPARE(b.x - a.x, 10.0f);
        QCOMPARE(b.y, a.y);
        // Quarter turns keep the page's sides upright, so two opposite corners bound all of it. If
        // both land inside the new width and height, the matrix has also shifted the page back to
        // start at 0; the 0.01 allows for rounding.
        for (fz_point corner : {fz_point{0, 0}, fz_point{612, 792}}) {
            const fz_point p = fz_transform_point(corner, t.matrix);
            QVERIFY(p.x >= -0.01f && p.x <= t.width + 0.01f && p.y >= -0.01f && p.y <= t.height + 0.01f);
        }
    }
};

// Runs the slots without a GUI application, so no display is needed. The moc file is included
// after the class because a class with Q_OBJECT inside a .cpp needs its generated code in the same
// unit.
QTEST_GUILESS_MAIN(TestTableRules)
#include "tst_table_rules.moc"
