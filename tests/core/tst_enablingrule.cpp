/*
 * Feeds window states into core::EnabledCommands and checks which commands it switches on. Each
 * data row becomes a CommandInputs; the hash that comes back, keyed by command name, is folded
 * into a string of 1 and 0 in the order of a name table and compared with the row's text. One test
 * covers commands that depend on the list, the clipboard and the formats, another those that
 * depend on the result of a run. The wording of the item count is checked on its own.
 */
#include "core/EnablingRule.h"

#include <QTest>

namespace {

// The order of the flags in the expected texts below.
const char *const kRuled[] = {"acAddFiles", "acAddFolder", "acOptions", "actPaste", "acRemove",
                              "acOpenSelectFileFolder", "acOpenOutputFolder", "acRemoveAll",
                              "actPDFtoWord", "actPDFtoExcel", "actPDFtoHTML", "actPDFtoImage",
                              "actPDFtoTIFF", "acMoveUp", "acMoveDown"};
// Commands for what a run made.
const char *const kAfterRun[] = {"acOpenConvertedFile", "acRemoveConverted", "acShowResults"};
// These have to be on in the rows of rule(), the one with a running search included.
const char *const kAlways[] = {"actHelpContent", "actHomePage", "actCheckforUpdates", "actContactSupport",
                               "actMoreFreeTools", "actAbout", "acExit"};

} // namespace

class TestEnablingRule : public QObject {
    Q_OBJECT
private slots:
    void rule_data();
    void rule();
    void afterARun_data();
    void afterARun();
    void itemCountText();
};

void TestEnablingRule::rule_data()
{
    QTest::addColumn<bool>("busy");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("current");
    QTest::addColumn<bool>("clipboard");
    // Character i fills formats[i], so the order must match that of the five conversions in
    // kRuled.
    QTest::addColumn<QString>("formats");    // Word Excel HTML Image TIFF switched on
    // AddFiles AddFolder Options | Paste | Remove OpenSource OpenOutput | RemoveAll |
    // five conversions | MoveUp MoveDown
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty list, empty clipboard") << false << 0 << -1 << false << "11111" << "111 0 000 0 00000 00";
    QTest::newRow("empty list, files copied") << false << 0 << -1 << true << "11111" << "111 1 000 0 00000 00";
    QTest::newRow("one row, current") << false << 1 << 0 << false << "11111" << "111 0 111 1 11111 00";
    // Remove and the two open-folder commands need a current row; RemoveAll and the conversions
    // only need a row in the list.
    QTest::newRow("rows, none current") << false << 3 << -1 << false << "11111" << "111 0 000 1 11111 00";
    QTest::newRow("first of three") << false << 3 << 0 << false << "11111" << "111 0 111 1 11111 01";
    // MoveUp needs a row above the current one and MoveDown a row below it, so only the middle row
    // has both.
    QTest::newRow("middle of three") << false << 3 << 1 << false << "11111" << "111 0 111 1 11111 11";
    QTest::newRow("last of three") << false << 3 << 2 << false << "11111" << "111 0 111 1 11111 10";
    // The rows, the current row and the clipboard would allow these commands; busy alone turns
    // them off.
    QTest::newRow("search runs, files copied") << true << 3 << 1 << true << "11111" << "000 0 000 0 00000 00";
    QTest::newRow("Excel and TIFF off") << false << 2 << 0 << false << "10110" << "111 0 111 1 10110 01";
    QTest::newRow("formats off, empty list") << false << 0 << -1 << false << "00000" << "111 0 000 0 00000 00";
}

void TestEnablingRule::rule()
{
    QFETCH(bool, busy);
    QFETCH(int, rows);
    QFETCH(int, current);
    QFETCH(bool, clipboard);
    QFETCH(QString, formats);
    QFETCH(QString, expected);
    core::CommandInputs in;
    in.busy = busy;
    in.rows = rows;
    in.current = current;
    in.clipboardHasFiles = clipboard;
    for (int i = 0; i < 5; ++i)
        in.formats[i] = formats[i] == QLatin1Char('1');

    const QHash<QString, bool> on = core::EnabledCommands(in);
    QString actual;
    // A name absent from the hash reads as off here, so this loop cannot tell a missing command
    // from a disabled one. The size check at the end guards that.
    for (const char *name : kRuled)
        actual += on.value(QString::fromLatin1(name), false) ? QLatin1Char('1') : QLatin1Char('0');
    // The spaces only group the digits for reading. remove() edits in place, so it works on a
    // copy.
    QCOMPARE(actual, QString(expected).remove(QLatin1Char(' ')));
    for (const char *name : kAlways)
        QVERIFY2(on.value(QString::fromLatin1(name), false), name);
    // Every command of the window has a state, and nothing else does.
    QCOMPARE(on.size(), qsizetype(std::size(kRuled) + std::size(kAfterRun) + std::size(kAlways)));
}

void TestEnablingRule::afterARun_data()
{
    QTest::addColumn<bool>("busy");
    QTest::addColumn<int>("current");
    QTest::addColumn<bool>("currentConverted");
    QTest::addColumn<int>("converted");
    QTest::addColumn<int>("failed");
    QTest::addColumn<QString>("expected");   // OpenConvertedFile RemoveConverted ShowResults

    QTest::newRow("no run yet") << false << 0 << false << 0 << 0 << "000";
    // OpenConvertedFile follows the current row, RemoveConverted needs converted above 0, and
    // ShowResults needs a converted or a failed file.
    QTest::newRow("converted row current") << false << 0 << true << 2 << 1 << "111";
    QTest::newRow("failed row current") << false << 1 << false << 2 << 1 << "011";
    QTest::newRow("converted rows, none current") << false << -1 << false << 2 << 0 << "011";
    QTest::newRow("only failures left") << false << 0 << false << 0 << 1 << "001";
    QTest::newRow("search runs") << true << 0 << true << 2 << 1 << "000";
}

void TestEnablingRule::afterARun()
{
    QFETCH(bool, busy);
    QFETCH(int, current);
    QFETCH(bool, currentConverted);
    QFETCH(int, converted);
    QFETCH(int, failed);
    QFETCH(QString, expected);
    core::CommandInputs in;
    in.busy = busy;
    // Three rows keep the current values 0 and 1 inside the list; -1 stands for no current row.
    in.rows = 3;
    in.current = current;
    in.currentConverted = currentConverted;
    in.converted = converted;
    in.failed = failed;
    const QHash<QString, bool> on = core::EnabledCommands(in);
    QString actual;
    for (const char *name : kAfterRun)
        actual += on.value(QString::fromLatin1(name), false) ? QLatin1Char('1') : QLatin1Char('0');
    QCOMPARE(actual, expected);
}

void TestEnablingRule::itemCountText()
{
    QCOMPARE(core::ItemCountText(0, 0), QStringLiteral("0 items, 0 items currently selected"));
    // The word stays "items" for a count of 1.
    QCOMPARE(core::ItemCountText(3, 1), QStringLiteral("3 items, 1 items currently selected"));
}

// No application object is created, so the rule has to work without one.
QTEST_APPLESS_MAIN(TestEnablingRule)
#include "tst_enablingrule.moc"
