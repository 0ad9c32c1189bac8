// Lines in visual order (as PDFs draw them) put into logical order: the cases where reordering
// by hand goes wrong.
#include "layout/BidiLine.h"

#include <QtTest>

using namespace conv::doc;

namespace {

// A line whose glyphs are drawn left to right, 10 points each, in the order given.
Line visualLine(const QString &visual)
{
    Line line;
    line.bbox = {0, 0, float(10 * visual.size()), 12};
    Span span;
    span.style.size = 12;
    float x = 0;
    for (char32_t c : visual.toUcs4()) {
        span.glyphs.push_back({c, x, x + 10});
        x += 10;
    }
    line.spans.push_back(span);
    return line;
}

QString text(const Line &line) { return QString::fromStdString(lineText(line)); }

} // namespace

class TestBidiLine : public QObject {
    Q_OBJECT

private slots:
    void logicalOrder_data()
    {
        QTest::addColumn<QString>("visual");
        QTest::addColumn<QString>("logical");
        QTest::addColumn<bool>("rtl");
        QTest::newRow("latin untouched") << "Total (net) 12" << "Total (net) 12" << false;
        QTest::newRow("hebrew with a number") << QString::fromUtf8("2024 םלוע םולש")
                                              << QString::fromUtf8("שלום עולם 2024") << true;
        QTest::newRow("hebrew word in latin text") << QString::fromUtf8("Hello םולש world")
                                                   << QString::fromUtf8("Hello שלום world") << false;
        QTest::newRow("latin word in hebrew text") << QString::fromUtf8("םלוע PDF םולש")
                                                   << QString::fromUtf8("שלום PDF עולם") << true;
        QTest::newRow("brackets mirrored back") << QString::fromUtf8("(םולש)")
                                                << QString::fromUtf8("(שלום)") << true;
        // Lam-alef ligature, drawn as one glyph: lam then alef once read.
        QTest::newRow("arabic ligature") << QString::fromUtf8("\uFEFB\uFEE3")
                                         << QString::fromUtf8("\u0645\u0644\u0627") << true;
        QTest::newRow("hebrew already in logical order")
            << QString() << QString::fromUtf8("שלום") << true;
    }

    void logicalOrder()
    {
        QFETCH(QString, visual);
        QFETCH(QString, logical);
        QFETCH(bool, rtl);
        Line line;
        if (visual.isEmpty()) {
            // Drawn right to left in content order: the glyphs' positions decide, not their order.
            line = visualLine(logical);
            auto &glyphs = line.spans.front().glyphs;
            for (size_t i = 0; i < glyphs.size(); ++i) {
                glyphs[i].x0 = float(10 * (glyphs.size() - 1 - i));
                glyphs[i].x1 = glyphs[i].x0 + 10;
            }
        } else {
            line = visualLine(visual);
        }
        toLogicalOrder(line);
        QCOMPARE(text(line), logical);
        QCOMPARE(line.rtl, rtl);
    }

    // Cells of a right-to-left row are cut at the page's gaps and come right cell first.
    void rowCells()
    {
        Line line = visualLine(QString::fromUtf8("12    םולש"));
        toLogicalOrder(line);
        const std::vector<Line> cells = splitAtGaps(line);
        QCOMPARE(int(cells.size()), 2);
        QCOMPARE(text(cells[0]), QString::fromUtf8("שלום"));
        QCOMPARE(text(cells[1]), QString("12"));
        QVERIFY(cells[0].bbox.x0 > cells[1].bbox.x1);
    }
};

QTEST_GUILESS_MAIN(TestBidiLine)
#include "tst_bidi_line.moc"
