/*
 * Checks the arithmetic that decides where windows and dialogs go. Stored placements are read from
 * and written to an IniFile and clamped to a screen; without a stored one, the size and position
 * follow from the number of formats. Two further functions place a dialog over its owner or clear
 * of another window. Screens, owners and minimum sizes are passed in as plain values, so no real
 * window is needed.
 */
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "core/IniFile.h"
#include "core/WindowPlacement.h"

using namespace core;

// Lets a Placement travel through the columns of a test table. The macro has to stand outside any
// namespace, which is why the type is written with its own.
Q_DECLARE_METATYPE(core::Placement)

class TestPlacement : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void clamp_data();
    void clamp();
    void readFallsBackPerKey_data();
    void readFallsBackPerKey();
    void writeOrderAndRoundTrip();
    void firstRunWidth_data();
    void firstRunWidth();
    void firstRunGeometry_data();
    void firstRunGeometry();
    void centredOver_data();
    void centredOver();
    void placedClearOf_data();
    void placedClearOf();
};

// A Placement lists x, y, width, height and maximized, in that order.
void TestPlacement::clamp_data()
{
    QTest::addColumn<Placement>("stored");
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<Placement>("placed");
    QTest::addColumn<QSize>("minimum");   // the smallest outer size the window takes

    const QSize fullHd(1920, 1080);
    QTest::newRow("inside") << Placement{100, 100, 400, 300, false} << fullHd
                            << Placement{100, 100, 400, 300, false} << QSize();
    // The right edge would be at 2200, so x moves back to 1920 - 400 = 1520 and the size stays.
    QTest::newRow("off the right edge") << Placement{1800, 100, 400, 300, false} << fullHd
                                        << Placement{1520, 100, 400, 300, false} << QSize();
    // The width is cut to the screen before the edge is checked, so x becomes 1920 - 1920 = 0.
    QTest::newRow("too wide") << Placement{1800, 100, 2500, 300, false} << fullHd
                              << Placement{0, 100, 1920, 300, false} << QSize();
    // The maximized flag passes through untouched, while the size and position beneath it are
    // still clamped.
    QTest::newRow("too tall and low") << Placement{10, 900, 400, 1200, true} << fullHd
                                      << Placement{10, 0, 400, 1080, true} << QSize();
    QTest::newRow("negative x") << Placement{-50, 100, 400, 300, false} << fullHd
                                << Placement{0, 100, 400, 300, false} << QSize();
    QTest::newRow("negative y") << Placement{100, -5, 400, 300, false} << fullHd
                                << Placement{100, 0, 400, 300, false} << QSize();
    // The right-edge rule runs before the x<0 rule, so a window pushed left ends at 0.
    QTest::newRow("small screen") << Placement{500, 400, 400, 300, false} << QSize(300, 200)
                                  << Placement{0, 0, 300, 200, false} << QSize();
    // Sizes are only limited from above; a zero or negative one comes back as stored.
    QTest::newRow("no lower limit on size") << Placement{5, 5, -20, 0, false} << fullHd
                                            << Placement{5, 5, -20, 0, false} << QSize();
    // The window cannot be narrower than its minimum: the edges are clamped with that size.
    QTest::newRow("small width near the right edge") << Placement{1800, 100, 100, 300, false} << fullHd
                                                     << Placement{1020, 100, 100, 300, false} << QSize(900, 500);
    // Even the leftmost position cannot fit 1100 into 800, and x ends at 0 rather than below it.
    QTest::newRow("minimum wider than the screen") << Placement{300, 0, 100, 100, false} << QSize(800, 600)
                                                   << Placement{0, 0, 100, 100, false} << QSize(1100, 200);
    // Sums near the 32-bit limit must not wrap around to a negative position.
    QTest::newRow("x and y near 2^31") << Placement{2147483000, 2147483000, 400, 300, false} << fullHd
                                       << Placement{1520, 780, 400, 300, false} << QSize();
    // 2147483647 + 900 does not fit in 32 bits. The result must still be 1920 - 900 = 1020.
    QTest::newRow("x at the limit, minimum") << Placement{2147483647, 0, 1, 1, false} << fullHd
                                             << Placement{1020, 0, 1, 1, false} << QSize(900, 500);
}

void TestPlacement::clamp()
{
    QFETCH(Placement, stored);
    QFETCH(QSize, screen);
    QFETCH(Placement, placed);
    QFETCH(QSize, minimum);
    QCOMPARE(ClampPlacement(stored, screen, minimum), placed);
}

void TestPlacement::readFallsBackPerKey_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<Placement>("expected");

    // The file has height before width and Placement has them the other way round, hence 4 before
    // 3.
    QTest::newRow("all keys") << QByteArray("[Form]\nx=1\ny=2\nheight=3\nwidth=4\nmaximized=1\n")
                              << Placement{1, 2, 4, 3, true};
    QTest::newRow("no section keeps the window, not maximized")
        << QByteArray("[System]\nx=1\n") << Placement{10, 20, 30, 40, false};
    // Section and key names match in either letter case, and $10 is hexadecimal for 16. "wide" and
    // "yes" are not numbers, so the width falls back to 30 and maximized to false.
    QTest::newRow("missing and bad keys keep the window")
        << QByteArray("[form]\nX=$10\nwidth=wide\nmaximized=yes\n") << Placement{16, 20, 30, 40, false};
}

void TestPlacement::readFallsBackPerKey()
{
    QFETCH(QByteArray, content);
    QFETCH(Placement, expected);
    const QString path = m_dir.filePath("read.dat");
    QFile f(path);
    // WriteOnly empties the file, so nothing from the row before is left in it.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
    // Closing flushes the content before IniFile opens the same path.
    f.close();
    // The current window is maximized, but a missing key means "not maximized".
    QCOMPARE(ReadPlacement(IniFile(path), QStringLiteral("Form"), Placement{10, 20, 30, 40, true}),
             expected);
}

void TestPlacement::writeOrderAndRoundTrip()
{
    // A missing file gives an empty IniFile. The test then works on its content in memory and
    // never saves it.
    IniFile file(m_dir.filePath("absent.dat"));
    file.writeString(QStringLiteral("System"), QStringLiteral("PromptRemove"), QStringLiteral("1"));
    const Placement p{-8, -31, 1936, 1050, true};
    WritePlacement(file, QStringLiteral("Form"), p);
    // The new section goes after the existing one, and the order of the keys is fixed: height
    // comes before width.
    QCOMPARE(file.content(), QByteArray("[System]\nPromptRemove=1\n[Form]\nx=-8\ny=-31\nheight=1050\n"
                                        "width=1936\nmaximized=1\n"));
    // The fallback is an empty Placement, so the stored values can only come from the file.
    QCOMPARE(ReadPlacement(file, QStringLiteral("Form"), Placement{}), p);
}

void TestPlacement::firstRunWidth_data()
{
    QTest::addColumn<int>("formats");
    QTest::addColumn<int>("width");
    // With no format switched on, the design width passed as the second argument is returned.
    QTest::newRow("0 keeps the design") << 0 << 932;
    QTest::newRow("1") << 1 << 820;
    QTest::newRow("2") << 2 << 920;
    // The width grows by 100 for each format from 820 and stops at 1020, so four formats get no
    // more than three.
    QTest::newRow("3") << 3 << 1020;
    QTest::newRow("4") << 4 << 1020;
    QTest::newRow("5 uses the drop-down button") << 5 << 820;
}

void TestPlacement::firstRunWidth()
{
    QFETCH(int, formats);
    QFETCH(int, width);
    QCOMPARE(FirstRunWidth(formats, 932), width);
}

void TestPlacement::firstRunGeometry_data()
{
    QTest::addColumn<int>("formats");
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QSize>("minimum");
    // Centred: (1920 - 1020) / 2 = 450 and (1080 - 600) / 2 = 240.
    QTest::newRow("three formats, full HD") << 3 << QSize(1920, 1080) << QRect(450, 240, 1020, 600) << QSize();
    QTest::newRow("odd remainder truncated") << 2 << QSize(1921, 1081) << QRect(500, 240, 920, 600) << QSize();
    // -1 / 2 is 0 in C++ integer division. Rounding down would give -1.
    QTest::newRow("narrow screen truncates toward zero")
        << 3 << QSize(1019, 599) << QRect(0, 0, 1020, 600) << QSize();
    // The result is not clamped: (800 - 1020) / 2 = -110 leaves the window over both sides of the
    // screen.
    QTest::newRow("much narrower screen") << 3 << QSize(800, 500) << QRect(-110, -50, 1020, 600) << QSize();
    // A tool bar wider than the first-run width: centred with the width the window takes.
    QTest::newRow("minimum wider") << 2 << QSize(1920, 1080) << QRect(491, 240, 938, 600) << QSize(938, 500);
}

void TestPlacement::firstRunGeometry()
{
    QFETCH(int, formats);
    QFETCH(QSize, screen);
    QFETCH(QRect, geometry);
    QFETCH(QSize, minimum);
    QCOMPARE(FirstRunGeometry(formats, QSize(932, 600), screen, minimum), geometry);
}

void TestPlacement::centredOver_data()
{
    QTest::addColumn<QRect>("owner");
    QTest::addColumn<QSize>("dialog");
    QTest::addColumn<QPoint>("topLeft");
    // The offset of the owner is added to half the difference: 100 + (800 - 400) / 2 = 300.
    QTest::newRow("centred") << QRect(100, 50, 800, 600) << QSize(400, 300) << QPoint(300, 200);
    QTest::newRow("odd remainder") << QRect(0, 0, 801, 601) << QSize(400, 300) << QPoint(200, 150);
    // (300 - 401) / 2 is -50, truncated toward zero; a dialog larger than its owner may reach past
    // the screen.
    QTest::newRow("dialog larger, not clamped") << QRect(0, 0, 300, 200) << QSize(401, 301)
                                                << QPoint(-50, -50);
}

void TestPlacement::centredOver()
{
    QFETCH(QRect, owner);
    QFETCH(QSize, dialog);
    QFETCH(QPoint, topLeft);
    QCOMPARE(CentredOver(owner, dialog), topLeft);
}

void TestPlacement::placedClearOf_data()
{
    QTest::addColumn<QRect>("keep");
    QTest::addColumn<QSize>("dialog");
    QTest::addColumn<QPoint>("topLeft");
    const QRect progress(300, 200, 445, 156);   // bottom 355, centre across 522
    // Across, 522 - 401 / 2 = 322. Down, the first free line is 356, and a gap of 8 gives 364.
    QTest::newRow("below, centred across") << progress << QSize(401, 200) << QPoint(322, 364);
    // Below it would end at 500 + 156 + 8 + 200 = 864, past 768, so it goes above: 500 - 8 - 200 =
    // 292.
    QTest::newRow("no room below: above") << QRect(300, 500, 445, 156) << QSize(401, 200) << QPoint(322, 292);
    // Centring gives 50 - 200 = -150, which is moved to 0. At the other side, the next row is
    // moved back to 1024 - 400 = 624.
    QTest::newRow("kept on the screen across") << QRect(-100, 100, 300, 100) << QSize(400, 100) << QPoint(0, 208);
    QTest::newRow("right edge") << QRect(800, 100, 200, 100) << QSize(400, 100) << QPoint(624, 208);
    // Below would end at 858 and above would start at -58. The dialog then sits at 768 - 300 = 468
    // and overlaps the kept window, since staying on the screen comes first.
    QTest::newRow("no room above or below: bottom of the screen")
        << QRect(0, 250, 445, 300) << QSize(400, 300) << QPoint(22, 468);
}

void TestPlacement::placedClearOf()
{
    QFETCH(QRect, keep);
    QFETCH(QSize, dialog);
    QFETCH(QPoint, topLeft);
    const QRect screen(0, 0, 1024, 768);
    const QPoint placed = PlacedClearOf(keep, dialog, screen);
    QCOMPARE(placed, topLeft);
    // Whichever side was chosen, the whole dialog has to lie on the screen.
    QVERIFY(screen.contains(QRect(placed, dialog)));
}

QTEST_GUILESS_MAIN(TestPlacement)
#include "tst_placement.moc"
