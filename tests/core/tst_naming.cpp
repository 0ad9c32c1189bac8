/*
 * Checks how the path of an output file is formed from the input path, an extension and the
 * settings. OutputExtension turns a mode into an extension, OutputFolderFor picks the folder, and
 * MakeOutputFileName joins them and adds a number until the name is free. A name can be taken by
 * an entry on disk or by a reservation that the caller reports through a predicate. The tests that
 * depend on the disk build a small tree with populate, and the others work on paths alone. Where
 * no name can be formed, an Error is expected.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "core/Error.h"
#include "core/OutputNaming.h"
#include "core/Settings.h"

using namespace core;

// Each test that needs files makes its own QTemporaryDir for each row, so no row sees the files of
// another.
class TestNaming : public QObject {
    Q_OBJECT

    // Creates files (folders for names ending in "/", symbolic links for "name->target") below
    // a fresh temporary folder.
    static void populate(const QTemporaryDir &dir, const QStringList &entries)
    {
        for (const QString &e : entries) {
            // Links are picked out first, because the target may contain slashes of its own.
            if (e.contains(QStringLiteral("->"))) {
                const QStringList parts = e.split(QStringLiteral("->"));
                QVERIFY(QDir().mkpath(QFileInfo(dir.filePath(parts[0])).path()));
                // QFile::link takes the target first and the link's own path second. The target is
                // passed on unchanged: it need not exist, and a relative one such as "sub" is
                // looked up from the folder that holds the link.
                QVERIFY(QFile::link(parts[1], dir.filePath(parts[0])));
                continue;
            }
            const QString path = dir.filePath(e);
            // The slash at the end is the only mark of a folder; without it the entry becomes an
            // empty file.
            if (e.endsWith(u'/')) {
                QVERIFY(QDir().mkpath(path));
                continue;
            }
            // Opening a file does not create its parent folders, so they are made first.
            QVERIFY(QDir().mkpath(QFileInfo(path).path()));
            QFile f(path);
            QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
        }
    }

private slots:
    void stripExtension_data();
    void stripExtension();
    void extensions();
    void outputName_data();
    void outputName();
    void noOutputFolder();
    void keptFolder_data();
    void keptFolder();
    void namingInsideKeptFolder_data();
    void namingInsideKeptFolder();
    void numbersRunOut();
    void reservedNames_data();
    void reservedNames();
};

void TestNaming::stripExtension_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stripped");
    QTest::newRow("last extension only") << "a.b.pdf" << "a.b";
    QTest::newRow("whole path") << "/in/report.pdf" << "/in/report";
    QTest::newRow("no extension") << "/in/readme" << "/in/readme";
    // Only a dot after the last slash can start an extension, so the one in "in.d" is left alone.
    QTest::newRow("dot in folder never counts") << "/in.d/readme" << "/in.d/readme";
    QTest::newRow("colon is part of the name") << "/in/c:x.pdf" << "/in/c:x";
    // The dot goes even when nothing follows it.
    QTest::newRow("trailing dot") << "name." << "name";
    QTest::newRow("empty") << "" << "";
}

void TestNaming::stripExtension()
{
    QFETCH(QString, text);
    QFETCH(QString, stripped);
    QCOMPARE(StripExtension(text), stripped);
}

void TestNaming::extensions()
{
    QCOMPARE(OutputExtension(QStringLiteral("WORD")), QStringLiteral(".doc"));
    QCOMPARE(OutputExtension(QStringLiteral("EXCEL")), QStringLiteral(".xls"));
    QCOMPARE(OutputExtension(QStringLiteral("HTML")), QStringLiteral(".html"));
    // ".IMAGE" only marks the mode. The files of that mode carry the extension that
    // ImageFileExtension gives for the chosen format.
    QCOMPARE(OutputExtension(QStringLiteral("IMAGE")), QStringLiteral(".IMAGE"));
    QCOMPARE(OutputExtension(QStringLiteral("MultipageTIFF")), QStringLiteral(".tiff"));
    // Modes are matched with their exact letter case, and an unknown one gives an empty string
    // instead of an error.
    QCOMPARE(OutputExtension(QStringLiteral("word")), QString());
    QCOMPARE(ImageFileExtension(QStringLiteral("PNG")), QStringLiteral("png"));
    QCOMPARE(ImageFileExtension(QStringLiteral("JPG")), QStringLiteral("jpg"));
    QCOMPARE(ImageFileExtension(QStringLiteral("GIF")), QStringLiteral("gif"));
    QCOMPARE(ImageFileExtension(QStringLiteral("BMP")), QStringLiteral("bmp"));
    // Images use "tif" and the multipage mode ".tiff". This function also returns its text without
    // the dot, unlike OutputExtension.
    QCOMPARE(ImageFileExtension(QStringLiteral("TIFF")), QStringLiteral("tif"));
}

void TestNaming::outputName_data()
{
    // The paths of a row are relative to its temporary folder. Entries follow the notation of
    // populate: a slash at the end for a folder, an arrow for a link.
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("outputFolder");   // empty: beside the input
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<QString>("imageFormat");
    QTest::addColumn<QString>("expected");

    const QStringList none;
    QTest::newRow("same folder, last extension")
        << none << "in/a.b.pdf" << ".doc" << "" << false << "JPG" << "in/a.b.doc";
    QTest::newRow("output folder without separator")
        << none << "in/a.pdf" << ".doc" << "out" << false << "JPG" << "out/a.doc";
    QTest::newRow("output folder with separator")
        << none << "in/a.pdf" << ".doc" << "out/" << false << "JPG" << "out/a.doc";
    // Forming a name neither needs the folder nor reports that it is missing.
    QTest::newRow("missing output folder is not checked")
        << none << "in/a.pdf" << ".xls" << "nowhere" << false << "JPG" << "nowhere/a.xls";
    // The plain name is tried first, then (1), (2) and so on. Here a.doc and a(1).doc are taken,
    // which leaves a(2).doc.
    QTest::newRow("next number")
        << QStringList{"out/a.doc", "out/a(1).doc"} << "in/a.pdf" << ".doc" << "out" << false
        << "JPG" << "out/a(2).doc";
    // The first free number wins, not the one after the highest: (2) exists, yet (1) is chosen.
    QTest::newRow("gap is filled")
        << QStringList{"out/a.doc", "out/a(2).doc"} << "in/a.pdf" << ".doc" << "out" << false
        << "JPG" << "out/a(1).doc";
    // With overwrite on, what exists does not matter and no number is added.
    QTest::newRow("overwrite keeps the plain name")
        << QStringList{"out/a.doc"} << "in/a.pdf" << ".doc" << "out" << true << "JPG" << "out/a.doc";
    // Whatever is at a name takes it: the converter could only fail there, or follow a link.
    QTest::newRow("a folder of that name takes it")
        << QStringList{"in/a.doc/"} << "in/a.pdf" << ".doc" << "" << false << "JPG" << "in/a(1).doc";
    // A plain existence test follows the link and finds nothing, so the link itself has to be
    // noticed.
    QTest::newRow("a link to nowhere takes it")
        << QStringList{"in/a.doc->/nonexistent/x.doc"} << "in/a.pdf" << ".doc" << "" << false << "JPG"
        << "in/a(1).doc";
    QTest::newRow("a link to a folder takes it")
        << QStringList{"in/sub/", "in/a.doc->sub"} << "in/a.pdf" << ".doc" << "" << false << "JPG"
        << "in/a(1).doc";
    // The percent sign must not be read as a placeholder when the number is put in.
    QTest::newRow("percent is copied as it is")
        << QStringList{"in/50%.html"} << "in/50%.pdf" << ".html" << "" << false << "JPG"
        << "in/50%(1).html";
    // The expected name holds on a file system that tells A.DOC from a.doc.
    QTest::newRow("letter case follows the file system")
        << QStringList{"in/A.DOC"} << "in/a.pdf" << ".doc" << "" << false << "JPG" << "in/a.doc";
    QTest::newRow("other extension does not count")
        << QStringList{"in/a.xls"} << "in/a.pdf" << ".doc" << "" << false << "JPG" << "in/a.doc";
    QTest::newRow("input without extension")
        << none << "in/readme" << ".tiff" << "" << false << "JPG" << "in/readme.tiff";

    // In image mode the returned name ends in .IMAGE, but the search also looks for the files the
    // converter would write: a.jpg for a single page and a-1.jpg, a-2.jpg and so on for several.
    QTest::newRow("image: nothing there")
        << none << "in/a.pdf" << ".IMAGE" << "" << false << "JPG" << "in/a.IMAGE";
    QTest::newRow("image: .IMAGE name taken")
        << QStringList{"in/a.IMAGE"} << "in/a.pdf" << ".IMAGE" << "" << false << "JPG" << "in/a(1).IMAGE";
    QTest::newRow("image: one-page output taken")
        << QStringList{"in/a.jpg"} << "in/a.pdf" << ".IMAGE" << "" << false << "JPG" << "in/a(1).IMAGE";
    // The page files a-1.png and a-2.png take the plain name and a(1).png takes the first number,
    // so the result is a(2).
    QTest::newRow("image: page files taken")
        << QStringList{"in/a-1.png", "in/a-2.png", "in/a(1).png"} << "in/a.pdf" << ".IMAGE" << ""
        << false << "PNG" << "in/a(2).IMAGE";
    // The search uses the extension from ImageFileExtension, which is tif for TIFF.
    QTest::newRow("image: TIFF pages are .tif")
        << QStringList{"in/a.tif"} << "in/a.pdf" << ".IMAGE" << "" << false << "TIFF" << "in/a(1).IMAGE";
    QTest::newRow("image: another format's files do not count")
        << QStringList{"in/a.png", "in/a-1.png"} << "in/a.pdf" << ".IMAGE" << "" << false << "JPG"
        << "in/a.IMAGE";
    // A range from page 2 writes a-2.jpg, ...: every page name counts.
    QTest::newRow("image: a later page alone takes the name")
        << QStringList{"in/a-2.jpg"} << "in/a.pdf" << ".IMAGE" << "" << false << "JPG" << "in/a(1).IMAGE";
    // A page file is the name, a hyphen and digits. a(1)-7.jpg belongs to a(1), while a-b.jpg and
    // a-.jpg have no page number, so the plain name is still free.
    QTest::newRow("image: a page of a numbered name counts for it only")
        << QStringList{"in/a(1)-7.jpg", "in/a-b.jpg", "in/a-.jpg"} << "in/a.pdf" << ".IMAGE" << "" << false
        << "JPG" << "in/a.IMAGE";
    QTest::newRow("image: overwrite")
        << QStringList{"in/a.jpg"} << "in/a.pdf" << ".IMAGE" << "" << true << "JPG" << "in/a.IMAGE";
}

void TestNaming::outputName()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, input);
    QFETCH(QString, extension);
    QFETCH(QString, outputFolder);
    QFETCH(bool, overwrite);
    QFETCH(QString, imageFormat);
    QFETCH(QString, expected);

    QTemporaryDir dir;
    // The input is created along with the existing entries. An output folder only exists if one of
    // those entries lies in it.
    populate(dir, existing + QStringList{input});
    Settings s;
    s.OutputSameAsInput = outputFolder.isEmpty();
    // The separator at the end of "out/" is kept, so the rows with and without it really differ in
    // what the settings hold.
    s.OutputFolder = outputFolder.isEmpty() ? QString() : dir.path() + u'/' + outputFolder;
    s.OverwriteFile = overwrite;
    s.ImageFormat = imageFormat;
    // No predicate and no root are passed, so only the disk decides which names are taken.
    QCOMPARE(MakeOutputFileName(dir.filePath(input), extension, s), dir.filePath(expected));
}

void TestNaming::noOutputFolder()
{
    Settings s;
    s.OutputSameAsInput = false;
    s.OutputFolder.clear();
    // With OutputSameAsInput off and no folder set there is no place for the file, so the call has
    // to throw. QFAIL covers the case where it returns a name. The message is compared in full, so
    // a new wording must be changed here too.
    try {
        MakeOutputFileName(QStringLiteral("/in/a.pdf"), QStringLiteral(".doc"), s);
        QFAIL("a name was formed without an output folder");
    } catch (const Error &e) {
        QCOMPARE(e.message(), QStringLiteral("No output folder is set."));
    }
}

void TestNaming::keptFolder_data()
{
    QTest::addColumn<QString>("input");
    // The folder that was added to the list and through which the input was found. Its own name
    // becomes the first level below the output folder.
    QTest::addColumn<QString>("root");           // empty: added as a single file
    QTest::addColumn<QString>("outputFolder");   // empty: beside the input
    QTest::addColumn<bool>("keep");
    QTest::addColumn<QString>("expected");

    // The root gives "Reports" and the way from the root to the file gives "2024/Q1", which makes
    // /out/Reports/2024/Q1/.
    QTest::newRow("three levels")
        << "/in/Reports/2024/Q1/a.pdf" << "/in/Reports" << "/out" << true << "/out/Reports/2024/Q1/";
    QTest::newRow("file in the root itself")
        << "/in/Reports/a.pdf" << "/in/Reports" << "/out" << true << "/out/Reports/";
    // Without a root there is no level to keep, even with the option on.
    QTest::newRow("single file")
        << "/in/Reports/2024/a.pdf" << "" << "/out" << true << "/out/";
    QTest::newRow("option off")
        << "/in/Reports/2024/a.pdf" << "/in/Reports" << "/out/" << false << "/out/";
    QTest::newRow("beside the input ignores the option")
        << "/in/Reports/2024/a.pdf" << "/in/Reports" << "" << true << "/in/Reports/2024/";
    // Doubled and trailing separators are cleaned first. Otherwise the name after the last slash
    // of the root would be empty.
    QTest::newRow("output folder and root with separators")
        << "/in/Reports//2024/a.pdf" << "/in/Reports/" << "/out/" << true << "/out/Reports/2024/";
    // The .. is resolved before root and input are compared and before the root's name is taken.
    QTest::newRow("root through ..")
        << "/in/x/../Reports/2024/a.pdf" << "/in/x/../Reports" << "/out" << true << "/out/Reports/2024/";
    QTest::newRow("relative root")
        << "docs/2024/a.pdf" << "docs" << "/out" << true << "/out/docs/2024/";
    // A root called .. has no usable name. Copying it would give /out/../2024/, outside the output
    // folder, so the level is left out.
    QTest::newRow("root named .. never climbs out")
        << "../2024/a.pdf" << ".." << "/out" << true << "/out/2024/";
    QTest::newRow("root named . adds no level")
        << "./2024/a.pdf" << "." << "/out" << true << "/out/2024/";
    QTest::newRow("file system root adds no level")
        << "/2024/a.pdf" << "/" << "/out" << true << "/out/2024/";
    // No path leads down from this root to the file, so just the root's level is used and no ..
    // gets into the result.
    QTest::newRow("input outside its root keeps the root's level")
        << "/elsewhere/a.pdf" << "/in/Reports" << "/out" << true << "/out/Reports/";
    // Root and input are compared by whole folder names. By characters alone, /in/Reports2 would
    // seem to start with /in/Reports.
    QTest::newRow("a sibling that starts with the root's name is not below it")
        << "/in/Reports2/a.pdf" << "/in/Reports" << "/out" << true << "/out/Reports/";
}

void TestNaming::keptFolder()
{
    QFETCH(QString, input);
    QFETCH(QString, root);
    QFETCH(QString, outputFolder);
    QFETCH(bool, keep);
    QFETCH(QString, expected);

    Settings s;
    s.OutputSameAsInput = outputFolder.isEmpty();
    s.OutputFolder = outputFolder;
    s.KeepFolderStructure = keep;
    QCOMPARE(OutputFolderFor(input, root, s), expected);
    // The inputs in the table are all called a.pdf, so the full name is the folder plus a.doc. The
    // empty braces stand for no reservations.
    QCOMPARE(MakeOutputFileName(input, QStringLiteral(".doc"), s, {}, root), expected + QStringLiteral("a.doc"));

    // The option never makes up an output folder that is not set.
    if (!s.OutputSameAsInput) {
        s.OutputFolder.clear();
        QVERIFY_THROWS_EXCEPTION(Error, OutputFolderFor(input, root, s));
    }
}

void TestNaming::namingInsideKeptFolder_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<QString>("expected");

    // Only the folder the file will go to is searched. The a.doc files one and two levels up do
    // not count, and b.doc is another name.
    QTest::newRow("free in its subfolder, taken elsewhere")
        << QStringList{"out/a.doc", "out/R/a.doc", "out/R/s/b.doc"} << ".doc" << false << "out/R/s/a.doc";
    QTest::newRow("numbered inside its subfolder")
        << QStringList{"out/R/s/a.doc"} << ".doc" << false << "out/R/s/a(1).doc";
    QTest::newRow("overwritten inside its subfolder")
        << QStringList{"out/R/s/a.doc"} << ".doc" << true << "out/R/s/a.doc";
    QTest::newRow("image pages taken inside its subfolder")
        << QStringList{"out/R/s/a-1.jpg"} << ".IMAGE" << false << "out/R/s/a(1).IMAGE";
}

void TestNaming::namingInsideKeptFolder()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, extension);
    QFETCH(bool, overwrite);
    QFETCH(QString, expected);

    QTemporaryDir dir;
    // With in/R as the root, this input belongs in out/R/s/.
    populate(dir, existing + QStringList{QStringLiteral("in/R/s/a.pdf")});
    Settings s;
    s.OutputSameAsInput = false;
    s.OutputFolder = dir.filePath(QStringLiteral("out"));
    s.KeepFolderStructure = true;
    s.OverwriteFile = overwrite;
    s.ImageFormat = QStringLiteral("JPG");
    QCOMPARE(MakeOutputFileName(dir.filePath(QStringLiteral("in/R/s/a.pdf")), extension, s, {},
                                dir.filePath(QStringLiteral("in/R"))),
             dir.filePath(expected));
}

// Fills the plain name and each number up to the last, 32767, then checks that the search gives up
// with an Error instead of returning a file that exists.
void TestNaming::numbersRunOut()
{
    QTemporaryDir dir;
    QStringList names{QStringLiteral("a.doc")};
    for (int n = 1; n <= 32767; ++n)
        names << QStringLiteral("a(%1).doc").arg(n);
    populate(dir, names);
    Settings s;
    s.OutputSameAsInput = true;
    // The input is never created; its path is enough to form a name.
    const QString input = dir.filePath("a.pdf");

    try {
        const QString name = MakeOutputFileName(input, QStringLiteral(".doc"), s);
        QFAIL(qPrintable(QStringLiteral("an existing file was chosen: ") + name));
    } catch (const Error &e) {
        // The message has to name the wanted file and the last number tried; the rest of its
        // wording is free.
        QVERIFY2(e.message().contains(dir.filePath("a.doc")), qPrintable(e.message()));
        QVERIFY2(e.message().contains(QStringLiteral("32767")), qPrintable(e.message()));
    }

    // The last number is still used when it is free.
    QVERIFY(QFile::remove(dir.filePath("a(32767).doc")));
    // The limit is inclusive: with 1 to 32766 still taken, 32767 is returned.
    QCOMPARE(MakeOutputFileName(input, QStringLiteral(".doc"), s), dir.filePath("a(32767).doc"));
}

// Names held by conversions still running count as taken, alongside the files on disk.
void TestNaming::reservedNames_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("overwrite");
    // The entries of both lists are bare names in the output folder.
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QStringList>("reserved");
    QTest::addColumn<QString>("expected");

    QTest::newRow("reserved plain name") << "WORD" << false << QStringList{} << QStringList{"a.doc"} << "a(1).doc";
    // Both sources are asked for each candidate: a.doc fails on the disk, a(1).doc fails on the
    // reservation, and a(2).doc passes both.
    QTest::newRow("reserved and existing mixed")
        << "WORD" << false << QStringList{"a.doc"} << QStringList{"a(1).doc"} << "a(2).doc";
    // A reservation holds one full name. a.xls does not block a.doc, although the base name is the
    // same.
    QTest::newRow("other names reserved") << "WORD" << false << QStringList{} << QStringList{"b.doc", "a.xls"}
                                          << "a.doc";
    // A running image conversion is reserved under the name that MakeOutputFileName returned, with
    // .IMAGE at the end, so that form has to be asked for as well.
    QTest::newRow("image mode reserves the .IMAGE name")
        << "IMAGE" << false << QStringList{} << QStringList{"a.IMAGE"} << "a(1).IMAGE";
    // With overwrite on, the plain name is returned without regard to the reservations.
    QTest::newRow("replacing ignores reservations")
        << "WORD" << true << QStringList{} << QStringList{"a.doc"} << "a.doc";
}

void TestNaming::reservedNames()
{
    QFETCH(QString, mode);
    QFETCH(bool, overwrite);
    QFETCH(QStringList, existing);
    QFETCH(QStringList, reserved);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    populate(dir, existing);
    Settings s = DefaultSettings(dir.path());
    s.OutputSameAsInput = false;
    s.OutputFolder = dir.path();
    s.OverwriteFile = overwrite;
    const QString folder = dir.path() + u'/';
    // MakeOutputFileName passes full paths, while the table holds bare names, so the folder is cut
    // off before the lookup. A path outside the folder is never reserved.
    const auto isReserved = [&](const QString &path) {
        return path.startsWith(folder) && reserved.contains(path.mid(folder.size()));
    };
    // The input path lies elsewhere and need not exist; the expected name depends on the output
    // folder and the reservations.
    QCOMPARE(MakeOutputFileName(QStringLiteral("/in/a.pdf"), OutputExtension(mode), s, isReserved),
             folder + expected);
}

QTEST_GUILESS_MAIN(TestNaming)
#include "tst_naming.moc"
