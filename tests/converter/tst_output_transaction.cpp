// The converter's atomic output: staged files and folders appear complete or not at all.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "ConvError.h"
#include "ConverterRun.h"
#include "OutputTransaction.h"

using namespace conv;
using fixtures::listTree;

namespace {
// QVERIFY in this helper returns from the helper alone, so a failed open is recorded while the
// calling test runs on. QFile makes no folders: a staged path can be written here only because the
// staging call has already made its folder.
void writeText(const std::string &path, const QByteArray &text)
{
    QFile f(QString::fromStdString(path));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

// A file that can't be opened yields "<missing>", so a comparison tells an absent file from an
// empty one.
QByteArray readText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
} // namespace

class TestOutputTransaction : public QObject {
    Q_OBJECT

private slots:
    void commitReplacesFilesAndFolders();
    void rollbackRemovesEverythingItMade();
    void discardedFileIsNotCommitted();
    void inputIsNeverAnOutput();
    void failedRenameRestoresWhatWasReplaced();
};

void TestOutputTransaction::commitReplacesFilesAndFolders()
{
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();
    writeText(root + "/doc.html", "old page");
    QVERIFY(QDir().mkpath(dir.filePath("doc_files")));
    writeText(root + "/doc_files/notes.txt", "the user's");

    OutputTransaction out;
    writeText(out.stageFile(root + "/doc.html"), "new page");
    // The target folder already holds the user's notes.txt, so this stages one file into a folder
    // that must be merged, not replaced.
    writeText(out.stageFileInFolder(root + "/doc_files", "img1.png"), "new image");
    // Nothing is visible before the commit.
    QCOMPARE(readText(dir.filePath("doc.html")), QByteArray("old page"));
    out.commit();

    // The listing is exact: notes.txt survives next to the new image, and the folder gains the
    // .pdfbatch-images record. A leftover staging name would show up here as an extra entry.
    QCOMPARE(listTree(dir.path()), (QStringList{"doc.html", "doc_files", "doc_files/.pdfbatch-images",
                                                "doc_files/img1.png", "doc_files/notes.txt"}));
    QCOMPARE(readText(dir.filePath("doc.html")), QByteArray("new page"));
    QCOMPARE(readText(dir.filePath("doc_files/img1.png")), QByteArray("new image"));
    QCOMPARE(readText(dir.filePath("doc_files/notes.txt")), QByteArray("the user's"));
}

void TestOutputTransaction::rollbackRemovesEverythingItMade()
{
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();
    QVERIFY(QDir().mkpath(dir.filePath("existing")));
    writeText(root + "/existing/keep.txt", "mine");
    {
        // The inner scope ends the transaction's life before the check below, so its destructor
        // does the rollback.
        OutputTransaction out;
        writeText(out.stageFile(root + "/existing/a.png"), "a");
        writeText(out.stageFile(root + "/new/deeper/b.tif"), "b");
        writeText(out.stageFileInFolder(root + "/new/c_files", "x.png"), "x");
        // the record of the folders made in new, deeper with its record and file, c_files with
        // its record and file
        QCOMPARE(listTree(dir.filePath("new")).size(), 7);
    } // no commit: a failed run
    // The folders "new", "deeper" and "c_files" must go as well as the files, while "existing"
    // stays because it was there before the run.
    QCOMPARE(listTree(dir.path()), (QStringList{"existing", "existing/keep.txt"}));
}

void TestOutputTransaction::discardedFileIsNotCommitted()
{
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();
    OutputTransaction out;
    const std::string skipped = out.stageFile(root + "/r-1.png");
    writeText(out.stageFile(root + "/r-2.png"), "page 2");
    // The skipped path was staged but never written. Without this call the commit would still have
    // that output on its list.
    out.discard(skipped);
    out.commit();
    QCOMPARE(listTree(dir.path()), QStringList{"r-2.png"});
}

void TestOutputTransaction::inputIsNeverAnOutput()
{
    QTemporaryDir dir;
    const std::string input = dir.filePath("doc.tif").toStdString();
    writeText(input, "%PDF-1.7");
    OutputTransaction out;
    out.protect(input);
    try {
        // The "./" spells the protected path differently, so a plain comparison of the two strings
        // would not catch it.
        out.stageFile(dir.filePath("./doc.tif").toStdString());
        QFAIL("staging over the input was allowed");
    } catch (const ConvError &e) {
        QCOMPARE(e.exitCode, int(ExitFailed));
    }
    QCOMPARE(listTree(dir.path()), QStringList{"doc.tif"});
}

// A rename that fails after others succeeded (here: a name longer than the file system
// allows) puts back the files already replaced and removes the ones already added.
void TestOutputTransaction::failedRenameRestoresWhatWasReplaced()
{
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();
    writeText(root + "/a.txt", "old a");
    {
        OutputTransaction out;
        writeText(out.stageFile(root + "/a.txt"), "new a");
        writeText(out.stageFile(root + "/b.txt"), "new b");
        // The name has 304 characters, over the 255 that common file systems allow. Writing the
        // content still works because the staged name differs from the final one, so the failure
        // comes at the rename. With a.txt replaced and b.txt added, both kinds of undo are needed.
        writeText(out.stageFile(root + "/" + std::string(300, 'c') + ".txt"), "c");
        try {
            out.commit();
            QFAIL("the commit succeeded");
        } catch (const ConvError &e) {
            QCOMPARE(e.exitCode, int(ExitFailed));
        }
    }
    // b.txt must be gone again, since it did not exist before the commit.
    QCOMPARE(listTree(dir.path()), QStringList{"a.txt"});
    QCOMPARE(readText(dir.filePath("a.txt")), QByteArray("old a"));
}

QTEST_GUILESS_MAIN(TestOutputTransaction)
#include "tst_output_transaction.moc"
