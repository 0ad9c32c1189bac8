/*
 * Checks the list itself: which files it accepts, what it stores about them, and how rows are
 * sorted, moved, removed and painted. Some tests use a ConversionListModel alone, one joins it to
 * a view, and the rest go through the commands of a TFormMain with the selection set beforehand.
 * The files are made in temporary folders by MakeFile, and SetModified dates them where time
 * matters. Many checks rest on the rule that a file is listed once, an identity that moves must
 * keep and removals must free.
 */
#include "app/TFormMain.h"
#include "list/FileAdder.h"
#include "list/ListCommands.h"
#include "list/ConversionListModel.h"
#include "list/ConversionListView.h"
#include "app/TestProgramFolder.h"

#include <QAction>
#include <QDir>
#include <QHeaderView>
#include <QPaintEvent>
#include <QTableView>
#include <QSignalSpy>
#include <QTest>

#include <sys/time.h>
#include <unistd.h>

namespace {

// Creates or overwrites a file of the given size and returns its full path. The content is just
// the letter x, so a file that the list accepts was accepted for its name.
QString MakeFile(const QTemporaryDir &dir, const QString &name, qint64 size = 9)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    // At most 1 MiB is really written. For the 5 GiB case the resize below extends the file
    // without writing the rest, which keeps the test fast and the disk free.
    f.write(QByteArray(std::min<qint64>(size, 1 << 20), 'x'));
    if (size > (1 << 20))
        f.resize(size);   // sparse beyond the first MiB
    f.close();
    return path;
}

void SetModified(const QString &path, const QDateTime &local)
{
    // Fractions of a second are dropped; the same whole second is set as access time and as
    // modification time. The creation time is not touched, which timeStamps relies on.
    const qint64 secs = local.toSecsSinceEpoch();
    struct timeval times[2] = {{time_t(secs), 0}, {time_t(secs), 0}};
    utimes(QFile::encodeName(path).constData(), times);
}

QStringList Names(const ConversionListModel &list)
{
    QStringList names;
    for (int i = 0; i < list.count(); ++i)
        names << list.fileName(i);
    return names;
}

// Collects what a widget repaints.
class PaintedRegion : public QObject {
public:
    // Watches the widget from construction on; Qt drops the filter when this object is destroyed,
    // so it may go before the widget does.
    explicit PaintedRegion(QWidget *widget) { widget->installEventFilter(this); }
    // Grows with every paint event. A test empties it when it wants to see what is painted from
    // then on.
    QRegion region;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            region += static_cast<QPaintEvent *>(event)->region();
        // False passes the event on, so the widget still paints itself.
        return false;
    }
};

} // namespace

class TestConversionList : public QObject {
    Q_OBJECT
private slots:
    void addFile_data();
    void addFile();
    void duplicatesAndLetterCase();
    void timeStamps();
    void sortByHeader_data();
    void sortByHeader();
    void rowDragMovesTheRow();
    void rowsReachShownView();
    void remove_data();
    void remove();
    void currentButUnmarkedRowIsNotSelected();
    void removeAskes_data();
    void removeAskes();
    void move_data();
    void move();
    void removeConvertedRows();
};

void TestConversionList::removeConvertedRows()
{
    // A second run for what failed: the converted rows go, the rest keep order and outcome.
    QTemporaryDir dir;
    ConversionListModel list;
    const QStringList files{MakeFile(dir, "a.pdf"), MakeFile(dir, "b.pdf"), MakeFile(dir, "c.pdf"), MakeFile(dir, "d.pdf")};
    QCOMPARE(list.AddFileList(files), 4);
    // After these calls a and c are converted, b has failed and d is still waiting, so each kind
    // of row is present when the removal runs.
    list.setStatus(0, ConversionListModel::StatusConverted, {}, {dir.filePath("a.doc")});
    list.setStatus(1, ConversionListModel::StatusFailed, "error: no page could be converted");
    list.setStatus(2, ConversionListModel::StatusConverted, {}, {dir.filePath("c.doc")});
    QCOMPARE(list.statusCount(ConversionListModel::StatusConverted), 2);
    QCOMPARE(list.outputs(2), QStringList{dir.filePath("c.doc")});
    QSignalSpy reset(&list, &QAbstractItemModel::modelReset);
    QCOMPARE(list.removeRowsWithStatus(ConversionListModel::StatusConverted), 2);
    // The two rows go in a single model reset and not in one change per row.
    QCOMPARE(reset.count(), 1);
    QCOMPARE(Names(list), QStringList({"b.pdf", "d.pdf"}));
    // b has moved from row 1 to row 0 and has taken its status and error text along.
    QCOMPARE(list.status(0), int(ConversionListModel::StatusFailed));
    QCOMPARE(list.statusToolTip(0), QString("error: no page could be converted"));
    QCOMPARE(list.statusCount(ConversionListModel::StatusConverted), 0);
    QCOMPARE(list.statusCount(ConversionListModel::StatusFailed), 1);
    QCOMPARE(list.statusCount(ConversionListModel::StatusWaiting), 1);
    // The removed files can be added again; the remaining ones are still listed once.
    QVERIFY(!list.AddFile(files[1]));
    // a.pdf comes back as a new waiting row without its earlier outcome, so the second removal
    // finds nothing and returns 0.
    QVERIFY(list.AddFile(files[0]));
    QCOMPARE(list.removeRowsWithStatus(ConversionListModel::StatusConverted), 0);
}

// The size text is bytes divided by 1024 with two decimals: 1536 gives 1.50, 10 gives 0.01, and 5
// GiB gives 5242880.00. There is no larger unit than KB. The refused names have no size text, as
// addFile stops before reading it.
void TestConversionList::addFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("added");
    QTest::addColumn<QString>("sizeText");
    QTest::newRow("0 bytes") << "empty.pdf" << qint64(0) << true << "0.00 KB";
    QTest::newRow("1536 bytes, .PDF") << "upper.PDF" << qint64(1536) << true << "1.50 KB";
    QTest::newRow("1 MiB, .Pdf") << "mixed.Pdf" << qint64(1 << 20) << true << "1024.00 KB";
    QTest::newRow("over 4 GiB") << "huge.pdf" << qint64(5) * 1024 * 1024 * 1024 << true << "5242880.00 KB";
    QTest::newRow("report.pdf.bak") << "report.pdf.bak" << qint64(10) << false << "";
    QTest::newRow("no extension") << "report" << qint64(10) << false << "";
    QTest::newRow(".pdfx") << "report.pdfx" << qint64(10) << false << "";
    // The name has 246 + 4 = 250 characters, and the path of the temporary folder takes the total
    // past 260.
    QTest::newRow("path over 260 characters") << QString(246, 'n') + ".pdf" << qint64(10) << true << "0.01 KB";
}

void TestConversionList::addFile()
{
    QFETCH(QString, name);
    QFETCH(qint64, size);
    QFETCH(bool, added);
    QFETCH(QString, sizeText);
    QTemporaryDir dir;
    ConversionListModel list;
    const QString path = MakeFile(dir, name, size);
    QCOMPARE(list.AddFile(path), added);
    QCOMPARE(list.count(), added ? 1 : 0);
    // A refused file has no row, so there is nothing further to read.
    if (!added)
        return;
    QCOMPARE(list.fileName(0), name);
    // The folder is stored with its trailing slash, so folder and name together give the path.
    QCOMPARE(list.folder(0), dir.path() + '/');
    QCOMPARE(list.status(0), int(ConversionListModel::StatusWaiting));
    QCOMPARE(list.size(0), size);
    QCOMPARE(list.data(list.index(0, ConversionListModel::ColSize)).toString(), sizeText);
}

void TestConversionList::duplicatesAndLetterCase()
{
    QTemporaryDir dir;
    ConversionListModel list;
    const QString lower = MakeFile(dir, "a.pdf");
    // The two names are separate files only on a file system that tells upper from lower case,
    // which this test needs.
    const QString upper = MakeFile(dir, "A.pdf");
    // The folder has a fitting extension, so it must be refused for being a folder and not for its
    // name.
    QVERIFY(QDir().mkdir(dir.filePath("folder.pdf")));
    QVERIFY(list.AddFile(lower));
    QVERIFY(!list.AddFile(lower));                               // already listed
    QVERIFY(list.AddFile(upper));                                // differs in letter case: another file
    QVERIFY(!list.AddFile(dir.filePath("folder.pdf")));          // a folder is no file
    QVERIFY(!list.AddFile(dir.filePath("missing.pdf")));
    QCOMPARE(Names(list), QStringList({"a.pdf", "A.pdf"}));
    // Removing a row frees its identity, so the file can come back.
    list.removeRowAt(0);
    QVERIFY(list.AddFile(lower));
    list.clear();
    // Clearing the whole list has to free the identities too, just as removing one row does.
    QVERIFY(list.AddFile(upper));
}

void TestConversionList::timeStamps()
{
    QTemporaryDir dir;
    const QString path = MakeFile(dir, "dated.pdf");
    const QDateTime written(QDate(2021, 3, 4), QTime(10, 15, 31));
    SetModified(path, written);
    ConversionListModel list;
    QVERIFY(list.AddFile(path));
    // The file was stamped 10:15:31 and the list is expected to hold 10:15:30: the odd second goes
    // down to the even one.
    QCOMPARE(list.modified(0), QDateTime(QDate(2021, 3, 4), QTime(10, 15, 30)));
    QVERIFY(list.data(list.index(0, ConversionListModel::ColModified)).toString().contains("10:15:30"));
    // The creation time is the file's own, not the last write set above.
    QVERIFY(list.created(0) > list.modified(0));
    QVERIFY(list.created(0).secsTo(QDateTime::currentDateTime()) < 3600);
}

// Each column gives another order for the same three files. By size it is 9, 9.5 and 10 KB (b, c,
// a); by date it is 2019, 2020 and 2021 (c, a, b).
void TestConversionList::sortByHeader_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QStringList>("ascending");
    QTest::newRow("size by bytes") << int(ConversionListModel::ColSize) << QStringList{"b.pdf", "c.pdf", "a.pdf"};
    QTest::newRow("modified as dates") << int(ConversionListModel::ColModified) << QStringList{"c.pdf", "a.pdf", "b.pdf"};
    QTest::newRow("name") << int(ConversionListModel::ColFileName) << QStringList{"a.pdf", "b.pdf", "c.pdf"};
}

void TestConversionList::sortByHeader()
{
    QFETCH(int, column);
    QFETCH(QStringList, ascending);
    TestProgramFolder folder;
    QTemporaryDir dir;
    // 10 KB, 9 KB and 9.5 KB: as text "10.00 KB" would come first.
    const QString a = MakeFile(dir, "a.pdf", 10 * 1024), b = MakeFile(dir, "b.pdf", 9 * 1024),
                  c = MakeFile(dir, "c.pdf", 9 * 1024 + 512);
    // Dates across a year and a day boundary, where text order and date order differ.
    SetModified(a, QDateTime(QDate(2020, 12, 31), QTime(9, 0)));
    SetModified(b, QDateTime(QDate(2021, 1, 2), QTime(8, 0)));
    SetModified(c, QDateTime(QDate(2019, 6, 30), QTime(23, 0)));
    TFormMain form;
    form.adder()->addFileList({a, b, c});
    QHeaderView *header = form.grid()->horizontalHeader();
    // The signal is emitted directly, so the test depends neither on the header's geometry nor on
    // a shown window.
    emit header->sectionClicked(column);
    QCOMPARE(Names(*form.list()), ascending);
    emit header->sectionClicked(column);   // a second click reverses
    // The three values in each column differ, so the descending order is the exact reverse and no
    // ties have to be settled.
    QStringList descending = ascending;
    std::reverse(descending.begin(), descending.end());
    QCOMPARE(Names(*form.list()), descending);
}

void TestConversionList::rowDragMovesTheRow()
{
    // Dragging ends in the model's move; both directions keep every row exactly once.
    QTemporaryDir dir;
    ConversionListModel list;
    for (const char *n : {"a.pdf", "b.pdf", "c.pdf", "d.pdf"})
        list.AddFile(MakeFile(dir, n));
    // The destination counts rows before the move: 3 means in front of d, so a ends up in row 2.
    QVERIFY(list.moveRows({}, 0, 1, {}, 3));   // a before d
    QCOMPARE(Names(list), QStringList({"b.pdf", "c.pdf", "a.pdf", "d.pdf"}));
    QVERIFY(list.moveRowTo(3, 0));
    QCOMPARE(Names(list), QStringList({"d.pdf", "b.pdf", "c.pdf", "a.pdf"}));
    // moveRowTo takes the row's final position. With four rows the last one is 3, so 4 is refused
    // and the order stays as it was.
    QVERIFY(!list.moveRowTo(0, 4));
    QVERIFY(!list.AddFile(dir.filePath("a.pdf")));   // identity survives moves
}

void TestConversionList::rowsReachShownView()
{
    // Rows arrive in batches, as from a folder search: those in sight are painted, those
    // below extend the scroll range, and a change above repaints the rows it shifts.
    QTemporaryDir dir;
    ConversionListModel list;
    ConversionListView view;
    view.setModel(&list);
    view.setUpColumns();
    view.resize(700, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // The rows of a batch are made visible together by the flushPending call that ends addBatch;
    // each file is still checked and accepted by AddFile one by one.
    list.setDeferred(true);
    int next = 0;
    auto addBatch = [&](int rows) {
        for (const int end = next + rows; next < end; ++next)
            QVERIFY(list.AddFile(MakeFile(dir, QString("f%1.pdf").arg(next, 3, 10, QChar('0')))));
        list.flushPending();
    };
    // visualRect uses viewport coordinates, the same as the paint events collected below, so the
    // two can be compared directly.
    auto cell = [&](int row) { return view.visualRect(list.index(row, ConversionListModel::ColFileName)); };

    PaintedRegion painted(view.viewport());
    addBatch(2);
    QTRY_VERIFY(painted.region.contains(cell(1)));
    // Emptied before the batch is added, so the region that is checked next comes from painting
    // the new rows.
    painted.region = {};
    addBatch(3);   // fills the rest of the viewport
    QTRY_VERIFY(painted.region.contains(cell(4)));
    for (int i = 0; i < 20; ++i) {
        addBatch(10);   // below the visible rows
        QCoreApplication::processEvents();
    }
    // 2 + 3 + 20 batches of 10 make 205 rows, so the last one is row 204.
    QCOMPARE(list.rowCount(), 205);
    view.scrollToBottom();
    QCoreApplication::processEvents();
    // The row at the lowest pixel of the viewport must be the last one; a scroll range that had
    // not grown with the batches would stop short of it.
    QCOMPARE(view.rowAt(view.viewport()->height() - 1), 204);

    view.scrollToTop();
    QCoreApplication::processEvents();
    list.removeRowAt(0);
    addBatch(10);
    // Emptied after the removal and the new batch but before events are processed again, so a
    // pending repaint of the shifted rows still lands in it.
    painted.region = {};
    QTRY_VERIFY(painted.region.contains(cell(0)));
    QCOMPARE(list.fileName(0), QString("f001.pdf"));
}

void TestConversionList::remove_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QList<int>>("marked");
    QTest::addColumn<int>("current");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<int>("selectedAfter");
    // Rows 0 and 2 are marked as well, yet just the current row 1 goes. r2 then moves up into row
    // 1 and becomes the selected row.
    QTest::newRow("three marked, second current") << 3 << QList<int>{0, 2} << 1 << QStringList{"r0.pdf", "r2.pdf"} << 1;
    // Nothing follows the removed row, so the selection falls back to the new last row. In an
    // emptied list it is -1.
    QTest::newRow("last row") << 3 << QList<int>{} << 2 << QStringList{"r0.pdf", "r1.pdf"} << 1;
    QTest::newRow("only row") << 1 << QList<int>{} << 0 << QStringList{} << -1;
    QTest::newRow("no selection") << 2 << QList<int>{} << -1 << QStringList{"r0.pdf", "r1.pdf"} << -1;
}

void TestConversionList::remove()
{
    QFETCH(int, rows);
    QFETCH(QList<int>, marked);
    QFETCH(int, current);
    QFETCH(QStringList, left);
    QFETCH(int, selectedAfter);
    TestProgramFolder folder;
    QTemporaryDir dir;
    TFormMain form;
    // Switched off so that the command removes at once; the question has its own test in
    // removeAskes.
    core::AppSettings().PromptRemove = false;
    for (int i = 0; i < rows; ++i)
        form.adder()->addFile(MakeFile(dir, QString("r%1.pdf").arg(i)));
    form.setSelectedRow(current);
    // select adds these rows to the selection and leaves the current row alone, which is how
    // marked rows and the current row come to differ.
    for (int m : marked)
        form.grid()->selectionModel()->select(form.list()->index(m, 0),
                                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    form.command("acRemove")->trigger();
    QCOMPARE(Names(*form.list()), left);
    QCOMPARE(form.selectedRow(), selectedAfter);
}

// The view makes a row current without marking it when it takes the keyboard focus; Remove
// must not delete a row that does not look selected.
void TestConversionList::currentButUnmarkedRowIsNotSelected()
{
    TestProgramFolder folder;
    QTemporaryDir dir;
    TFormMain form;
    core::AppSettings().PromptRemove = false;
    form.adder()->addFileList({MakeFile(dir, "a.pdf"), MakeFile(dir, "b.pdf")});
    // NoUpdate makes the row current without selecting it, the state that a view reaches when it
    // takes the focus.
    form.grid()->selectionModel()->setCurrentIndex(form.list()->index(0, 1), QItemSelectionModel::NoUpdate);
    QCOMPARE(form.selectedRow(), -1);
    form.command("acRemove")->trigger();
    QCOMPARE(Names(*form.list()), (QStringList{"a.pdf", "b.pdf"}));
    // The command is expected to be disabled as well, so the user cannot start it in this state.
    QVERIFY(!form.findChild<QAction *>("acRemove")->isEnabled());
}

void TestConversionList::removeAskes_data()
{
    QTest::addColumn<bool>("all");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<int>("left");
    QTest::newRow("Remove, No") << false << false << 2;
    QTest::newRow("Remove, Yes") << false << true << 1;
    QTest::newRow("Remove All, No") << true << false << 2;
    QTest::newRow("Remove All, Yes") << true << true << 0;
}

void TestConversionList::removeAskes()
{
    QFETCH(bool, all);
    QFETCH(bool, yes);
    QFETCH(int, left);
    TestProgramFolder folder;
    QTemporaryDir dir;
    TFormMain form;
    core::AppSettings().PromptRemove = true;
    QStringList asked;
    // Takes the place of the question to the user: it records the text and returns the answer from
    // the data row, so no dialog waits for input.
    form.listCommands()->confirm = [&](const QString &q) { asked << q; return yes; };
    form.adder()->addFileList({MakeFile(dir, "a.pdf"), MakeFile(dir, "b.pdf")});
    // Remove works on the selected row; without one it would have nothing to ask about.
    form.setSelectedRow(0);
    all ? form.command("acRemoveAll")->trigger() : form.command("acRemove")->trigger();
    // Both commands must ask exactly once and with the same words, whatever the answer is.
    QCOMPARE(asked, QStringList{"Are you sure?"});
    QCOMPARE(form.list()->count(), left);
}

// Starting from a, b, c, a move at either end changes nothing and keeps the selection. With no row
// selected, nothing moves and the selection stays at -1.
void TestConversionList::move_data()
{
    QTest::addColumn<bool>("up");
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("order");
    QTest::addColumn<int>("selectedAfter");
    QTest::newRow("up from the middle") << true << 1 << "bac" << 0;
    QTest::newRow("up on the first") << true << 0 << "abc" << 0;
    QTest::newRow("down from the middle") << false << 1 << "acb" << 2;
    QTest::newRow("down on the last") << false << 2 << "abc" << 2;
    QTest::newRow("down with no selection") << false << -1 << "abc" << -1;
}

void TestConversionList::move()
{
    QFETCH(bool, up);
    QFETCH(int, current);
    QFETCH(QString, order);
    QFETCH(int, selectedAfter);
    TestProgramFolder folder;
    QTemporaryDir dir;
    TFormMain form;
    form.adder()->addFileList({MakeFile(dir, "a.pdf"), MakeFile(dir, "b.pdf"), MakeFile(dir, "c.pdf")});
    form.setSelectedRow(current);
    up ? form.command("acMoveUp")->trigger() : form.command("acMoveDown")->trigger();
    QString actual;
    // The first letters of the file names, joined in row order, give strings such as "bac" to
    // compare with the table.
    for (const QString &n : Names(*form.list()))
        actual += n[0];
    QCOMPARE(actual, order);
    // The selection goes with the file: b moved up from row 1 is selected in row 0, so repeating
    // the command carries on with the same file.
    QCOMPARE(form.selectedRow(), selectedAfter);
}

// Supplies main with the application object that the windows need. The moc file is included after
// it because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestConversionList)
#include "tst_conversionlist.moc"
