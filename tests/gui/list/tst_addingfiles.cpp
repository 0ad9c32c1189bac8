/*
 * Exercises the ways files get into the conversion list: folder search, drop, clipboard paste, the
 * two dialogs and a double-click on the empty list. The tests build a small tree in a temporary
 * folder, run the adder, a command of the form or the finder itself, and compare the rows, the
 * search text and the enabled commands. A search runs to its end inside the call that starts it,
 * so what holds during a search is observed from slots on the list's rowsInserted signal. Modal
 * dialogs block in the same way, so a zero timer queued before the command operates them. The
 * clipboard is shared by the tests and is emptied before each one.
 */
#include "app/TFormMain.h"
#include "list/FileAdder.h"
#include "list/ClipboardFiles.h"
#include "list/ConversionListModel.h"
#include "core/FolderFinder.h"
#include "app/TestProgramFolder.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QMimeData>
#include <QTableView>
#include <QLabel>
#include <QTest>
#include <QTimer>

namespace {

// Creates a small file together with its folders. The content starts like a PDF whatever the name
// is, so a Touch-made notes.txt that stays out of the list shows that the name decides.
void Touch(const QString &path)
{
    // mkpath also succeeds when the folders exist, so several files can be put in one folder
    // without checking first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    WriteFile(path, "%PDF-1.4\n");
}

// The file names in row order, so a comparison with a list checks the order as well as the
// content.
QStringList Names(const ConversionListModel &list)
{
    QStringList names;
    for (int i = 0; i < list.count(); ++i)
        names << list.fileName(i);
    return names;
}

// Each row's name with the folder it was added under ("" for a file added by itself).
QMap<QString, QString> Roots(const ConversionListModel &list)
{
    // The map is keyed by file name, so two rows of the same name would collapse into one; tests
    // that use it give their files different names. Its keys are sorted, which makes a comparison
    // independent of the row order.
    QMap<QString, QString> roots;
    for (int i = 0; i < list.count(); ++i)
        roots.insert(list.fileName(i), list.root(i));
    return roots;
}

QList<QUrl> Urls(const QStringList &paths)
{
    QList<QUrl> urls;
    for (const QString &p : paths)
        urls << QUrl::fromLocalFile(p);
    return urls;
}

QByteArray UriLines(const QStringList &paths)
{
    QByteArray out;
    for (const QString &p : paths)
        out += QUrl::fromLocalFile(p).toEncoded() + "\r\n";
    return out;
}

// Drops the paths on the window the way a file manager does.
bool Drop(TFormMain &form, const QStringList &paths)
{
    // The events hold just a pointer to this object. It can live on the stack because sendEvent
    // delivers at once and returns after the handler has run.
    QMimeData mime;
    mime.setUrls(Urls(paths));
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &enter);
    // A window that refuses the drag gets no drop, so false means that either the enter or the
    // drop was refused.
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &drop);
    return drop.isAccepted();
}

// The commands that must be off while a search runs. acExit and actAbout are left out because
// whileSearching expects them to stay on.
const char *const kListCommands[] = {"acAddFiles", "acAddFolder", "actPaste", "acRemove", "acRemoveAll",
                                     "acMoveUp", "acMoveDown", "acOpenSelectFileFolder", "acOpenOutputFolder",
                                     "acOptions", "actPDFtoWord", "actPDFtoExcel", "actPDFtoHTML",
                                     "actPDFtoImage", "actPDFtoTIFF"};

} // namespace

// Qt Test runs the private slots as tests; a slot whose name ends in _data fills the table for the
// test of the same name, which then runs once per row.
class TestAddingFiles : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init before each test and each data row. Without it, files copied by one test
    // would leave Paste enabled at the start of the next.
    void init() { QGuiApplication::clipboard()->clear(); }
    void folderSearch();
    void folderSearchEndsLinkLoops();
    void emptyAndMissingFolder_data();
    void emptyAndMissingFolder();
    void escStopsSearch();
    void whileSearching();
    void dropOrder();
    void dropOfOtherFilesAddsNothing();
    void fileListFromMime_data();
    void fileListFromMime();
    void pasteOrderAndEnabling();
    void addFilesDialog();
    void addFolderPicker();
    void doubleClickOnEmptyListOpensDialog();
    void searchTextShowsTheFolderPlainOnOneLine();
};

void TestAddingFiles::folderSearch()
{
    TestProgramFolder folder;
    QTemporaryDir dir;
    // A size unlike the few bytes that Touch writes, so the size check further down cannot pass
    // with another file's value.
    WriteFile(dir.filePath("top.pdf"), QByteArray(2000, 'x'));
    Touch(dir.filePath("UPPER.PDF"));
    Touch(dir.filePath("a/b/c/deep.pdf"));
    Touch(dir.filePath(".hidden/inside.pdf"));
    Touch(dir.filePath("a/.secret.pdf"));
    Touch(dir.filePath("a/notes.txt"));
    Touch(dir.filePath("a/report.pdf.bak"));
    TFormMain form;
    form.adder()->addFolder(dir.path());
    QStringList names = Names(*form.list());
    names.sort();
    // Hidden files and files in hidden folders count, and .PDF is accepted like .pdf. notes.txt
    // and report.pdf.bak stay out; for the latter it is the last extension that matters.
    QCOMPARE(names, QStringList({".secret.pdf", "UPPER.PDF", "deep.pdf", "inside.pdf", "top.pdf"}));
    QCOMPARE(form.list()->folder(form.list()->count() - 1).isEmpty(), false);
    QCOMPARE(form.statusSearchText(), QString("Complete."));
    QVERIFY(!form.adder()->isBusy());
    QVERIFY(form.command("acAddFolder")->isEnabled());
    // Depth-first: everything of a subfolder comes together.
    const int deep = Names(*form.list()).indexOf("deep.pdf");
    // Both files lie below "a", one directly and one three levels down. The order of entries is
    // left open, so the test asks for neighbouring rows and not for a fixed sequence.
    const int secret = Names(*form.list()).indexOf(".secret.pdf");
    QCOMPARE(qAbs(deep - secret), 1);
    // The search reads each file's status itself: its rows equal those added by path, and
    // either way of adding knows the files the other one listed.
    ConversionListModel byPath;
    // AddFile has to refuse each path in the form's list, where the search has put it, and accept
    // it in the empty byPath list, whose rows then serve as the reference.
    for (int i = 0; i < form.list()->count(); ++i) {
        const QString path = form.list()->filePath(i);
        QVERIFY2(!form.list()->AddFile(path), qPrintable(path));
        QVERIFY(byPath.AddFile(path));
        QCOMPARE(form.list()->folder(i), byPath.folder(i));
        QCOMPARE(form.list()->size(i), byPath.size(i));
        QCOMPARE(form.list()->modified(i), byPath.modified(i));
        QCOMPARE(form.list()->created(i), byPath.created(i));
    }
    QCOMPARE(form.list()->size(Names(*form.list()).indexOf("top.pdf")), 2000);
    // Four of the five files are still listed when the folder is searched again, so the count
    // returns to 5 and the new row stands at the end.
    form.list()->removeRowAt(Names(*form.list()).indexOf("deep.pdf"));
    form.adder()->addFolder(dir.path());   // only the removed file comes back
    QCOMPARE(form.list()->count(), 5);
    QCOMPARE(Names(*form.list()).last(), QString("deep.pdf"));
}

void TestAddingFiles::folderSearchEndsLinkLoops()
{
    QTemporaryDir dir;
    Touch(dir.filePath("a/one.pdf"));
    Touch(dir.filePath("b/two.pdf"));
    // Without a record of visited folders, a/loop would lead back to the top without end, and
    // two.pdf would turn up through both b and a/tob.
    QVERIFY(QFile::link(dir.path(), dir.filePath("a/loop")));        // back to the top
    QVERIFY(QFile::link(dir.filePath("b"), dir.filePath("a/tob")));  // a second way into b
    // linked.pdf is expected next to one.pdf although both lead to the same file, while
    // dangling.pdf, whose target does not exist, is not reported.
    QVERIFY(QFile::link(dir.filePath("a/one.pdf"), dir.filePath("linked.pdf")));
    QVERIFY(QFile::link(dir.filePath("gone.pdf"), dir.filePath("dangling.pdf")));
    FolderFinder finder;
    QStringList found;
    // The finder is used without a form here; it hands over its matches one at a time through this
    // callback while search is running.
    finder.onMatch = [&](const ListedFile &f) { found << f.name; };
    QVERIFY(finder.search(dir.path()));
    found.sort();
    // Every folder once; a link to a file counts as that file's entry.
    QCOMPARE(found, QStringList({"linked.pdf", "one.pdf", "two.pdf"}));
}

// Both cases share one expected outcome: no rows, the text "Complete." and an adder that is no
// longer busy.
void TestAddingFiles::emptyAndMissingFolder_data()
{
    QTest::addColumn<bool>("exists");
    QTest::newRow("folder without PDF files") << true;
    QTest::newRow("folder that does not exist") << false;
}

void TestAddingFiles::emptyAndMissingFolder()
{
    QFETCH(bool, exists);
    TestProgramFolder folder;
    QTemporaryDir dir;
    WriteFile(dir.filePath("readme.txt"), "x");
    TFormMain form;
    form.adder()->addFolder(exists ? dir.path() : dir.filePath("nowhere"));
    QCOMPARE(form.list()->count(), 0);
    QCOMPARE(form.statusSearchText(), QString("Complete."));
    QVERIFY(!form.adder()->isBusy());
}

void TestAddingFiles::escStopsSearch()
{
    TestProgramFolder folder;
    QTemporaryDir dir;
    // Both %1 take the same number, giving f0/doc0.pdf to f39/doc39.pdf. One file per folder
    // spreads the matches over 40 folders, so plenty is left to search when the key arrives.
    for (int i = 0; i < 40; ++i)
        Touch(dir.filePath(QString("f%1/doc%1.pdf").arg(i)));
    TFormMain form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QStringList searchTexts;
    bool pressed = false;
    // Runs inside addFolder, at the first rows inserted. The flag limits it to one key press, and
    // it also keeps Esc out of the second search below.
    connect(form.list(), &QAbstractItemModel::rowsInserted, &form, [&] {
        if (pressed)
            return;
        pressed = true;
        searchTexts << form.statusSearchText();
        QTest::keyClick(form.grid(), Qt::Key_Escape);   // the focus may be anywhere in the window
    });
    // Report after every entry, so the key arrives in the middle of the search.
    form.findChild<FolderFinder *>("DIWildFileFinder")->setProgressInterval(0);
    form.adder()->addFolder(dir.path());
    QVERIFY(pressed);
    QCOMPARE(searchTexts.value(0), "Searching path... - Press ESC to cancel (" + dir.path() + ")");
    // At least one row must exist, since the key is pressed on a row's arrival; fewer than 40
    // shows that the search stopped early. The rows found before Esc stay in the list.
    QVERIFY2(form.list()->count() >= 1 && form.list()->count() < 40, qPrintable(QString::number(form.list()->count())));
    QCOMPARE(form.statusSearchText(), QString("Complete."));
    QVERIFY(!form.adder()->isBusy());
    // Esc outside a search does nothing to the next one.
    QTest::keyClick(form.grid(), Qt::Key_Escape);
    // The list is emptied first because files still listed would not be added again; all 40 must
    // now arrive, although Esc was pressed just before.
    form.list()->clear();
    form.adder()->addFolder(dir.path());
    QCOMPARE(form.list()->count(), 40);
}

void TestAddingFiles::whileSearching()
{
    // During a search: only Exit and Help are on (Paste too, though files are copied), and a
    // drop is refused.
    TestProgramFolder folder;
    QTemporaryDir dir, other;
    for (int i = 0; i < 5; ++i)
        Touch(dir.filePath(QString("d%1/x%1.pdf").arg(i)));
    Touch(other.filePath("dropped.pdf"));
    // The clipboard takes ownership in setMimeData, so this object is created with new and not
    // deleted here.
    auto *mime = new QMimeData;
    mime->setUrls({QUrl::fromLocalFile(other.filePath("dropped.pdf"))});
    QGuiApplication::clipboard()->setMimeData(mime);
    TFormMain form;
    QTRY_VERIFY(form.command("actPaste")->isEnabled());
    form.findChild<FolderFinder *>("DIWildFileFinder")->setProgressInterval(0);
    QStringList enabledDuringSearch;
    // Starts as the opposite of what is expected, so the check on it cannot pass unless the slot
    // has stored a result.
    bool dropAccepted = true, checked = false;
    connect(form.list(), &QAbstractItemModel::rowsInserted, &form, [&] {
        if (checked)
            return;
        // Set before the drop is tried, so that rows inserted by an accepted drop would not enter
        // this block a second time.
        checked = true;
        for (const char *n : kListCommands)
            if (form.command(n)->isEnabled())
                enabledDuringSearch << n;
        dropAccepted = Drop(form, {other.filePath("dropped.pdf")});
    });
    form.adder()->addFolder(dir.path());
    QVERIFY(checked);
    QCOMPARE(enabledDuringSearch, QStringList());
    QVERIFY(form.command("acExit")->isEnabled() && form.command("actAbout")->isEnabled());
    QVERIFY(!dropAccepted);
    // Checked after the search has ended, so a drop that was merely put off until then would be
    // noticed too.
    QVERIFY(!Names(*form.list()).contains("dropped.pdf"));
    QVERIFY(form.command("actPaste")->isEnabled());   // back on afterwards
}

void TestAddingFiles::dropOrder()
{
    TestProgramFolder folder;
    QTemporaryDir dir;
    Touch(dir.filePath("first/f1.pdf"));
    Touch(dir.filePath("second/s1.pdf"));
    Touch(dir.filePath("loose1.pdf"));
    Touch(dir.filePath("loose2.PDF"));
    WriteFile(dir.filePath("note.txt"), "x");
    TFormMain form;
    QVERIFY(Drop(form, {dir.filePath("loose2.PDF"), dir.filePath("second"), dir.filePath("note.txt"),
                        dir.filePath("first"), dir.filePath("loose1.pdf")}));
    // Folders in drop order first, then the dropped PDF files in drop order.
    QCOMPARE(Names(*form.list()), QStringList({"s1.pdf", "f1.pdf", "loose2.PDF", "loose1.pdf"}));
    QCOMPARE(form.statusSearchText(), QString("Complete."));
    const QMap<QString, QString> roots{{"s1.pdf", dir.filePath("second")}, {"f1.pdf", dir.filePath("first")},
                                       {"loose2.PDF", ""}, {"loose1.pdf", ""}};
    // Files found through a dropped folder carry that folder as their root, while files dropped by
    // themselves have an empty one.
    QCOMPARE(Roots(*form.list()), roots);
    // Found again under a wider folder, a row keeps the folder it was first added under.
    QVERIFY(Drop(form, {dir.path()}));
    // The wider folder holds all four files, so this drop finds them again but adds no row and
    // changes no root.
    QCOMPARE(Roots(*form.list()), roots);
}

// The search text tells the two empty outcomes apart: a search without matches ends with
// "Complete.", whereas here the text stays empty.
void TestAddingFiles::dropOfOtherFilesAddsNothing()
{
    TestProgramFolder folder;
    QTemporaryDir dir;
    WriteFile(dir.filePath("a.txt"), "x");
    WriteFile(dir.filePath("b.docx"), "x");
    TFormMain form;
    Drop(form, {dir.filePath("a.txt"), dir.filePath("b.docx")});
    QCOMPARE(form.list()->count(), 0);
    QCOMPARE(form.statusSearchText(), QString());   // no search ran
}

void TestAddingFiles::fileListFromMime_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QStringList>("paths");
    // The space in the first path checks that percent-encoding is undone. The paths are compared
    // as text, and the test creates no such files.
    const QStringList two{"/tmp/b dir/x.pdf", "/tmp/a.pdf"};
    QTest::newRow("uri-list") << "text/uri-list" << UriLines(two) << two;
    // In this format the first line names the operation and must not be taken for a path. The CRs
    // are removed here and kept in the next row, so both line ends have to work.
    QTest::newRow("gnome copy") << "x-special/gnome-copied-files" << "copy\n" + UriLines(two).replace("\r", "") << two;
    QTest::newRow("mate cut") << "x-special/mate-copied-files" << "cut\n" + UriLines(two) << two;
    QTest::newRow("kde4 list") << "application/x-kde4-urilist" << UriLines(two) << two;
    QTest::newRow("comments and web links left out")
        << "text/uri-list" << "# note\r\nhttps://example.org/x.pdf\r\n" + UriLines({"/tmp/c.pdf"})
        << QStringList{"/tmp/c.pdf"};
    // Text that merely looks like a path does not count as a copied file.
    QTest::newRow("plain text") << "text/plain" << QByteArray("/tmp/a.pdf") << QStringList{};
}

void TestAddingFiles::fileListFromMime()
{
    QFETCH(QString, format);
    QFETCH(QByteArray, data);
    QFETCH(QStringList, paths);
    QMimeData mime;
    mime.setData(format, data);
    QCOMPARE(FileListFromMime(&mime), paths);
}

void TestAddingFiles::pasteOrderAndEnabling()
{
    TestProgramFolder folder;
    QTemporaryDir dir;
    Touch(dir.filePath("folder/in1.pdf"));
    Touch(dir.filePath("folder/sub/in2.pdf"));
    Touch(dir.filePath("z.pdf"));
    WriteFile(dir.filePath("t.txt"), "x");
    TFormMain form;
    QVERIFY(!form.command("actPaste")->isEnabled());

    // Text on the clipboard: nothing to paste.
    QGuiApplication::clipboard()->setText(dir.filePath("z.pdf"));
    // The check is repeated while events are processed, as the form may take note of the new
    // clipboard content a little later.
    QTRY_VERIFY(form.adder()->clipboardLacksFiles());
    QVERIFY(!form.command("actPaste")->isEnabled());

    // Only a text file copied: still nothing.
    auto *textOnly = new QMimeData;
    // The format is one that Paste understands; it is the .txt name that leaves nothing to paste.
    textOnly->setData("x-special/gnome-copied-files", "copy\n" + UriLines({dir.filePath("t.txt")}));
    QGuiApplication::clipboard()->setMimeData(textOnly);
    QTRY_VERIFY(form.adder()->clipboardLacksFiles());

    // The text file, the PDF file and the folder, in this order, as a GNOME file manager copies.
    auto *mime = new QMimeData;
    mime->setData("x-special/gnome-copied-files",
                  "copy\n" + UriLines({dir.filePath("t.txt"), dir.filePath("z.pdf"), dir.filePath("folder")}));
    QGuiApplication::clipboard()->setMimeData(mime);
    QTRY_VERIFY(form.command("actPaste")->isEnabled());
    form.command("actPaste")->trigger();
    const QStringList names = Names(*form.list());
    QCOMPARE(names.value(0), QString("z.pdf"));
    // Paste keeps the copied order, so z.pdf comes before the folder's files, whereas a drop puts
    // folders first (see dropOrder). The two files from the folder are compared as a set because
    // their mutual order is left open.
    QCOMPARE(QSet<QString>(names.begin() + 1, names.end()), QSet<QString>({"in1.pdf", "in2.pdf"}));
    QCOMPARE(names.size(), 3);
    // The outer parentheses keep the macro from splitting its argument at the commas inside the
    // braces.
    QCOMPARE(Roots(*form.list()), (QMap<QString, QString>{{"z.pdf", ""},
                                                          {"in1.pdf", dir.filePath("folder")},
                                                          {"in2.pdf", dir.filePath("folder")}}));
}

void TestAddingFiles::addFilesDialog()
{
    TestProgramFolder folder;
    QTemporaryDir dir;
    for (const char *n : {"one.pdf", "two.pdf", "three.pdf"})
        Touch(dir.filePath(n));
    TFormMain form;
    core::AppSettings().LastOpenDir = "/";
    QString startFolder;
    // trigger() below does not return until the dialog is closed, so this has to be queued first;
    // the timer then fires in the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        QTRY_VERIFY(qobject_cast<QFileDialog *>(QApplication::activeModalWidget()));
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        startFolder = dialog->directory().absolutePath();
        dialog->setDirectory(dir.path());
        // Several names go into one string, each in quotes. They are relative to the folder set on
        // the line before.
        dialog->selectFile("\"two.pdf\" \"one.pdf\" \"three.pdf\"");
        // accept is protected in QFileDialog, so it is called by name through the meta-object.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    form.command("acAddFiles")->trigger();
    QCOMPARE(startFolder, QString("/"));
    QCOMPARE(form.list()->count(), 3);
    // The folder of the chosen files is stored with a trailing slash, unlike AddFolderPath in
    // addFolderPicker.
    QCOMPARE(core::AppSettings().LastOpenDir, dir.path() + '/');

    // Cancel changes nothing.
    core::AppSettings().LastOpenDir = dir.path();
    QTimer::singleShot(0, [] {
        QTRY_VERIFY(QApplication::activeModalWidget());
        QApplication::activeModalWidget()->close();
    });
    form.command("acAddFiles")->trigger();
    QCOMPARE(core::AppSettings().LastOpenDir, dir.path());
    QCOMPARE(form.list()->count(), 3);
}

void TestAddingFiles::addFolderPicker()
{
    TestProgramFolder folder;
    QTemporaryDir dir;
    Touch(dir.filePath("sub/in.pdf"));
    TFormMain form;
    core::AppSettings().AddFolderPath = dir.path();

    // Cancel: no search, the stored folder unchanged.
    QString title, startFolder;
    QTimer::singleShot(0, [&] {
        QTRY_VERIFY(qobject_cast<QFileDialog *>(QApplication::activeModalWidget()));
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        title = dialog->windowTitle();
        startFolder = dialog->directory().absolutePath();
        dialog->reject();
    });
    form.command("acAddFolder")->trigger();
    QCOMPARE(title, QString("Select the folder you want to add to the Convert List: "));
    QCOMPARE(startFolder, dir.path());
    QCOMPARE(core::AppSettings().AddFolderPath, dir.path());
    // An empty text means that no search was started, since even one that finds nothing leaves
    // "Complete." behind.
    QCOMPARE(form.statusSearchText(), QString());

    // A chosen folder is searched, and stored only once the search has ended.
    const QString chosen = dir.filePath("sub");
    QTimer::singleShot(0, [&] {
        QTRY_VERIFY(qobject_cast<QFileDialog *>(QApplication::activeModalWidget()));
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        // No name is selected, so accepting the dialog chooses the folder it is showing.
        dialog->setDirectory(chosen);
        QMetaObject::invokeMethod(dialog, "accept");
    });
    QStringList storedDuringSearch;
    connect(form.list(), &QAbstractItemModel::rowsInserted, &form,
            [&] { storedDuringSearch << core::AppSettings().AddFolderPath; });
    form.command("acAddFolder")->trigger();
    QCOMPARE(Names(*form.list()), QStringList{"in.pdf"});
    // One file gives one insertion and so one entry. It still holds the old folder, which shows
    // that the setting is written after the rows have arrived.
    QCOMPARE(storedDuringSearch, QStringList{dir.path()});
    QCOMPARE(core::AppSettings().AddFolderPath, chosen);   // no trailing separator
    QCOMPARE(form.statusSearchText(), QString("Complete."));
}

void TestAddingFiles::doubleClickOnEmptyListOpensDialog()
{
    TestProgramFolder folder;
    TFormMain form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    bool dialogOpened = false;
    // The dialog must also be closed here, because the double-click below does not return while it
    // is open.
    QTimer::singleShot(0, [&] {
        QTRY_VERIFY(qobject_cast<QFileDialog *>(QApplication::activeModalWidget()));
        dialogOpened = true;
        QApplication::activeModalWidget()->close();
    });
    // A table view receives mouse events through its viewport, so the click is sent there and not
    // to the grid.
    QTest::mouseDClick(form.grid()->viewport(), Qt::LeftButton, {}, QPoint(40, 40));
    QVERIFY(dialogOpened);
}

void TestAddingFiles::searchTextShowsTheFolderPlainOnOneLine()
{
    TestProgramFolder folder;
    QTemporaryDir dir;
    // A folder name with markup and a real line break. In a label that detects rich text the tag
    // could be rendered, and the break would add a second line.
    const QString odd = dir.filePath("<font color=red size=7>two\nlines");
    Touch(odd + "/doc.pdf");
    TFormMain form;
    QString seen;
    // Starts with a value other than the expected one, so PlainText must have been read from the
    // label.
    Qt::TextFormat format = Qt::AutoText;
    connect(form.list(), &QAbstractItemModel::rowsInserted, &form, [&] {
        seen = form.statusSearchText();
        format = form.findChild<QLabel *>("StatusPanel0")->textFormat();
    });
    form.findChild<FolderFinder *>("DIWildFileFinder")->setProgressInterval(0);
    form.adder()->addFolder(odd);
    // The tag appears letter for letter, and the line break appears as a backslash followed by n.
    QCOMPARE(seen, "Searching path... - Press ESC to cancel (" + dir.path() + "/<font color=red size=7>two\\nlines)");
    QCOMPARE(format, Qt::PlainText);
}

QTEST_MAIN(TestAddingFiles)
#include "tst_addingfiles.moc"
