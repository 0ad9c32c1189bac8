/*
 * Tests the helpers a program start relies on: reading the sibling files, the nested busy cursor,
 * and the shaping of error text, command-line paths and links. Apart from the cursor test, a slot
 * ending in _data fills a table and Qt Test calls the slot of the same name once per row, which
 * reads its columns with QFETCH. The start-up file rows spoil a new TestProgramFolder each time,
 * while the path and link rows pass a fixed base folder and touch no files.
 */
#include "common/BusyCursor.h"
#include "common/ErrorBox.h"
#include "app/ProgramEntry.h"
#include "app/SingleInstance.h"
#include "common/ShellServices.h"
#include "core/Branding.h"
#include "core/Error.h"
#include "TestProgramFolder.h"

#include <QGuiApplication>
#include <QTest>
#include <sys/stat.h>

class TestProgramEntry : public QObject {
    Q_OBJECT
private slots:
    void startupFiles_data();
    void startupFiles();
    void busyCursorNests();
    void errorBoxText_data();
    void errorBoxText();
    void startupPaths_data();
    void startupPaths();
    void shellUrl_data();
    void shellUrl();
};

void TestProgramEntry::startupFiles_data()
{
    // Written as "file:how"; an empty value leaves the folder as it was built. An empty
    // errorMentions means that the read must succeed.
    QTest::addColumn<QString>("breakWhat");   // which sibling file to spoil, and how
    QTest::addColumn<QString>("errorMentions");
    QTest::newRow("both fine") << QString() << QString();
    QTest::newRow("PDF.dll missing") << "PDF.dll:missing" << "PDF.dll";
    // Neither may block or fill memory: both end the start with the file's path.
    QTest::newRow("PDF.dll a FIFO") << "PDF.dll:fifo" << "PDF.dll";
    QTest::newRow("PDF.dll of 300 MB") << "PDF.dll:huge" << "PDF.dll";
    QTest::newRow("icon.ico missing") << "icon.ico:missing" << "icon.ico";
    QTest::newRow("icon.ico a FIFO") << "icon.ico:fifo" << "icon.ico";
    QTest::newRow("icon.ico not an icon") << "icon.ico:text" << "icon.ico";
    QTest::newRow("icon.ico cursor type") << "icon.ico:cursor" << "icon.ico";
    QTest::newRow("icon.ico too short") << "icon.ico:short" << "icon.ico";
}

void TestProgramEntry::startupFiles()
{
    QFETCH(QString, breakWhat);
    QFETCH(QString, errorMentions);
    TestProgramFolder folder;
    if (!breakWhat.isEmpty()) {
        // "PDF.dll:fifo" splits into "PDF.dll" and "fifo": the second call takes everything after
        // the first colon.
        const QString file = breakWhat.section(':', 0, 0);
        const QString how = breakWhat.section(':', 1);
        const QString path = folder.path(file);
        // The byte arrays further down give their length because they hold zero bytes, at which a
        // plain C string would end.
        if (how == "missing")
            QVERIFY(QFile::remove(path));
        else if (how == "fifo")
            QVERIFY(QFile::remove(path) && ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        else if (how == "huge") {
            // ReadWrite keeps the present bytes and resize() only extends the file; f closes at
            // the end of this block, before the read below.
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite) && f.resize(300 * 1024 * 1024));   // sparse
        }
        else if (how == "text")
            WriteFile(path, "this is not an icon at all");
        else if (how == "cursor")
            WriteFile(path, QByteArray("\0\0\2\0\1\0", 6) + QByteArray(40, 'x'));
        else if (how == "short")
            WriteFile(path, QByteArray("\0\0\1", 3));
    }
    // Either outcome can fail a row: a normal return when an error was due, or a core::Error when
    // none was.
    try {
        const StartupFiles files = ReadStartupFiles(folder.dir.path());
        QVERIFY2(errorMentions.isEmpty(), "expected an error");
        QCOMPARE(files.title, folder.title);
        QVERIFY(!files.icon.isNull());
    } catch (const core::Error &e) {
        QVERIFY2(!errorMentions.isEmpty(), qPrintable(e.message()));
        // The message has to hold the full path inside this folder; the bare file name is not
        // enough.
        QVERIFY2(e.message().contains(folder.path(errorMentions)), qPrintable(e.message()));
    }
}

void TestProgramEntry::busyCursorNests()
{
    for (int i = 0; i < 4; ++i)
        BeginBusyCursor();
    for (int i = 0; i < 3; ++i)
        EndBusyCursor();
    // Four begins less three ends leave one level open, so the cursor must still be set.
    QVERIFY(QGuiApplication::overrideCursor());
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    EndBusyCursor();
    QVERIFY(!QGuiApplication::overrideCursor());
    EndBusyCursor();   // unmatched: changes nothing, and a later begin still works
    // The depth stops at 0; at -1 the next begin would only bring it back to 0.
    QCOMPARE(BusyCursorDepth(), 0);
    BeginBusyCursor();
    QVERIFY(QGuiApplication::overrideCursor());
    EndBusyCursor();
    QVERIFY(!QGuiApplication::overrideCursor());
}

void TestProgramEntry::errorBoxText_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter gets a dot") << "Unable to write to /x" << "Unable to write to /x.";
    QTest::newRow("dot stays") << "Done." << "Done.";
    // '!' is 33 and ')' is 41, both below '.' at 46, while a letter such as 'x' is 120. The rows
    // fit a rule that adds a dot only after a character sorting above it.
    QTest::newRow("exclamation sorts before dot") << "Stop!" << "Stop!";
    QTest::newRow("closing bracket") << "Bad (x)" << "Bad (x)";
    QTest::newRow("empty") << "" << "";
}

void TestProgramEntry::errorBoxText()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(ErrorBoxText(message), shown);
}

void TestProgramEntry::startupPaths_data()
{
    // What a file manager's "Open with" (Exec=pdfbatch %F) or a shell hands over.
    QTest::addColumn<QStringList>("arguments");
    // Relative arguments are resolved against "/work", which startupPaths() passes: "../c.pdf"
    // climbs out to "/c.pdf".
    QTest::addColumn<QStringList>("paths");
    QTest::newRow("none") << QStringList{} << QStringList{};
    QTest::newRow("absolute and relative")
        << QStringList{"/docs/a.pdf", "b.pdf", "../c.pdf", "sub/./d.pdf"}
        << QStringList{"/docs/a.pdf", "/work/b.pdf", "/c.pdf", "/work/sub/d.pdf"};
    QTest::newRow("file URL") << QStringList{"file:///docs/my%20file.pdf"} << QStringList{"/docs/my file.pdf"};
    // "a:" could be read as a URL scheme, yet the argument has to be joined to the folder like any
    // other name.
    QTest::newRow("name with a colon stays a name") << QStringList{"a:b.pdf"} << QStringList{"/work/a:b.pdf"};
    QTest::newRow("empty argument skipped") << QStringList{""} << QStringList{};
}

void TestProgramEntry::startupPaths()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, paths);
    QCOMPARE(StartupPaths(arguments, "/work"), paths);
}

void TestProgramEntry::shellUrl_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QUrl>("url");
    QTest::newRow("web page") << "https://pdfbatch.org/" << QUrl("https://pdfbatch.org/");
    QTest::newRow("absolute path") << "/usr/share/doc/x.html" << QUrl::fromLocalFile("/usr/share/doc/x.html");
    // The base "/opt/app/" comes from shellUrl() and already ends in a slash.
    QTest::newRow("file beside the program") << "README.md" << QUrl::fromLocalFile("/opt/app/README.md");
    QTest::newRow("subfolder beside the program") << "help/index.html" << QUrl::fromLocalFile("/opt/app/help/index.html");
    // Blanks alone count as empty and give an empty QUrl, not the program folder.
    QTest::newRow("empty") << "  " << QUrl();
}

void TestProgramEntry::shellUrl()
{
    QFETCH(QString, link);
    QFETCH(QUrl, url);
    QCOMPARE(ShellUrl(link, "/opt/app/"), url);
}

QTEST_MAIN(TestProgramEntry)
#include "tst_programentry.moc"
