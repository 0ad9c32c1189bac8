// The rules of scanned pages without a PDF: which pages are scans, and what a scan's raster
// shows besides its words (ruled lines, pictures).
#include "read/LeptonicaImage.h"
#include "read/RasterRegions.h"
#include "read/ScanDecision.h"

#include <QtTest>

using namespace conv::doc;

namespace {

// A white 1-bit raster at 200 dpi (1700 x 2200: a letter page) with ink in the boxes.
PixPtr raster(const std::vector<PixelBox> &ink)
{
    PixPtr pix(pixCreate(1700, 2200, 1));
    for (const PixelBox &b : ink) {
        Box *box = boxCreate(b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0);
        pixSetInRect(pix.get(), box);
        boxDestroy(&box);
    }
    return pix;
}

} // namespace

Q_DECLARE_METATYPE(PageSource)

class TestScanRules : public QObject {
    Q_OBJECT

private slots:
    void classify_data()
    {
        QTest::addColumn<int>("characters");
        QTest::addColumn<int>("unmapped");
        QTest::addColumn<int>("invisible");
        QTest::addColumn<float>("cover");
        QTest::addColumn<PageSource>("expected");
        QTest::newRow("scan, no text") << 0 << 0 << 0 << 1.0f << PageSource::Scan;
        QTest::newRow("scan in strips") << 0 << 0 << 0 << 0.7f << PageSource::Scan;
        QTest::newRow("glyphs without Unicode") << 400 << 400 << 0 << 1.0f << PageSource::Scan;
        QTest::newRow("hidden layer") << 400 << 0 << 400 << 1.0f << PageSource::InvisibleLayer;
        QTest::newRow("hidden layer, a few visible marks") << 400 << 0 << 380 << 0.95f << PageSource::InvisibleLayer;
        QTest::newRow("text over a background photo") << 400 << 0 << 0 << 1.0f << PageSource::Text;
        QTest::newRow("a few hidden marks beside text") << 400 << 0 << 10 << 1.0f << PageSource::Text;
        QTest::newRow("photo on half the page") << 0 << 0 << 0 << 0.5f << PageSource::Text;
        QTest::newRow("empty page") << 0 << 0 << 0 << 0.0f << PageSource::Text;
        QTest::newRow("some mapped glyphs") << 400 << 350 << 0 << 1.0f << PageSource::Text;
    }
    void classify()
    {
        QFETCH(int, characters);
        QFETCH(int, unmapped);
        QFETCH(int, invisible);
        QFETCH(float, cover);
        QFETCH(PageSource, expected);
        QCOMPARE(classifyPage({size_t(characters), size_t(unmapped), size_t(invisible), cover}), expected);
    }

    // A ruled table of 3 x 2 cells, a tick mark and letters: only the table's lines are rules,
    // each found once though a line is a little worn (a gap of a few pixels).
    void rulesFromRaster()
    {
        std::vector<PixelBox> ink;
        for (int y : {400, 500, 600, 700})
            ink.push_back({200, y, 1400, y + 3});
        ink.push_back({600, 500, 606, 503}); // worn: a gap in the second line
        for (int x : {200, 800, 1400})
            ink.push_back({x, 400, x + 3, 703});
        ink.push_back({300, 900, 360, 903});  // a short dash: no rule
        ink.push_back({300, 1000, 320, 1030}); // letters
        ink.push_back({330, 1000, 335, 1040});
        PixPtr pix = raster(ink);
        Box *gap = boxCreate(600, 500, 6, 3);
        pixClearInRect(pix.get(), gap);
        boxDestroy(&gap);
        const RasterRules rules = findRules(pix.get(), 200);
        QCOMPARE(rules.horizontal.size(), size_t(4));
        QCOMPARE(rules.vertical.size(), size_t(3));
        for (const PixelBox &b : rules.horizontal) { // end to end, the vertical rules' width aside
            QVERIFY(qAbs(b.x0 - 200) <= 3);
            QVERIFY(qAbs(b.x1 - 1400) <= 3);
        }
    }

    // Ink that no word explains is a picture (a signature, a logo); words, rules and dust are not.
    void picturesFromRaster()
    {
        std::vector<PixelBox> words{{200, 200, 400, 240}, {420, 200, 600, 240}};
        std::vector<PixelBox> ink = words;
        ink.push_back({1000, 1500, 1400, 1520}); // a signature's strokes
        ink.push_back({1050, 1530, 1300, 1560});
        ink.push_back({1020, 1450, 1040, 1600});
        ink.push_back({200, 800, 1400, 803});    // a rule
        for (int i = 0; i < 200; ++i)            // dust
            ink.push_back({(i * 97) % 1600 + 20, 1800 + (i * 31) % 300, (i * 97) % 1600 + 22, 1800 + (i * 31) % 300 + 2});
        PixPtr pix = raster(ink);
        const RasterRules rules = findRules(pix.get(), 200);
        const std::vector<PixelBox> pictures = findPictures(pix.get(), 200, words, rules);
        QCOMPARE(pictures.size(), size_t(1));
        QVERIFY(pictures[0].x0 <= 1000 && pictures[0].x1 >= 1400);
        QVERIFY(pictures[0].y0 <= 1450 && pictures[0].y1 >= 1600);
    }
};

QTEST_GUILESS_MAIN(TestScanRules)
#include "tst_scan_rules.moc"
