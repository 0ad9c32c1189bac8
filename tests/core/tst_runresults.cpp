/*
 * Checks how the outcome of a run is put into words and how its output files are found on disk.
 * The wording tests compare fixed inputs with exact sentences, and ResultLine is expected to show
 * a failure reason in the form PlainReason gives it. The file tests create empty files in a
 * temporary folder and expect WrittenOutputFiles and OutputWritten to agree about them.
 */
#include "core/OutputFiles.h"
#include "core/RunResults.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace core;

class TestRunResults : public QObject {
    Q_OBJECT
private slots:
    void plainReason_data();
    void plainReason();
    void resultLines();
    void writtenOutputFiles_data();
    void writtenOutputFiles();
};

void TestRunResults::plainReason_data()
{
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("plain");
    QTest::newRow("converter error line")
        << R"(error: cannot open "/docs/a.pdf": the password is wrong)" << R"(Cannot open "/docs/a.pdf": the password is wrong.)";
    // Both the error prefix and the argument position go, and the rest gains a capital and a full
    // stop. The numbers inside the message stay.
    QTest::newRow("argument position dropped")
        << "error: position 17: image DPI 0 is out of range (1 to 2400)" << "Image DPI 0 is out of range (1 to 2400).";
    QTest::newRow("page range positions dropped")
        << "error: positions 4 and 5: pages 6 to 8 are past the end of the document (5 pages)"
        << "Pages 6 to 8 are past the end of the document (5 pages).";
    QTest::newRow("upper-case prefix") << "ERROR: no page could be converted" << "No page could be converted.";
    // Without an error prefix the text is already a finished sentence, so no second full stop may
    // be added.
    QTest::newRow("the run's own sentence stays") << "This file needs a password to be opened and was skipped."
                                                   << "This file needs a password to be opened and was skipped.";
    // A prefix with nothing after it would leave an empty reason, so a fixed sentence takes its
    // place.
    QTest::newRow("nothing said") << "error:" << "The reason is not known.";
}

void TestRunResults::plainReason()
{
    QFETCH(QString, reason);
    QFETCH(QString, plain);
    QCOMPARE(PlainReason(reason), plain);
}

void TestRunResults::resultLines()
{
    // The braces hold the input path, the success flag, the output files and the reason. A success
    // lists its files, a failure its reason.
    QCOMPARE(ResultLine({"/in/a.pdf", true, {"/out/a-1.png", "/out/a-2.png"}, {}}),
             QString("Converted: /in/a.pdf -> /out/a-1.png, /out/a-2.png"));
    QCOMPARE(ResultLine({"/in/b.pdf", false, {}, "error: no page could be converted"}),
             QString("Failed: /in/b.pdf: No page could be converted."));
    QCOMPARE(FirstOutputText({}), QString());
    QCOMPARE(FirstOutputText({"/out/a.doc"}), QString("/out/a.doc"));
    // The count leaves out the file already named: two outputs give "1 more file", three give "2
    // more files".
    QCOMPARE(FirstOutputText({"/out/a-1.png", "/out/a-2.png"}), QString("/out/a-1.png and 1 more file"));
    QCOMPARE(FirstOutputText({"/out/a-1.png", "/out/a-2.png", "/out/a-3.png"}),
             QString("/out/a-1.png and 2 more files"));
    QCOMPARE(ResultsSummary(1, 0), QString("1 file converted, 0 failed."));
    QCOMPARE(ResultsSummary(2, 3), QString("2 files converted, 3 failed."));
}

void TestRunResults::writtenOutputFiles_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("written");   // in this order
    QTest::newRow("document") << "WORD" << QStringList{"a.doc"} << QStringList{"a.doc"};
    // Numbered page files count only for images, so a-1.jpg does not stand in for the missing
    // a.doc.
    QTest::newRow("document missing") << "WORD" << QStringList{"a-1.jpg"} << QStringList{};
    QTest::newRow("one page image") << "IMAGE" << QStringList{"a.jpg"} << QStringList{"a.jpg"};
    // The page number is compared as a number, so 10 comes after 2. a-x.jpg has no number and
    // ab-3.jpg has another base name, so both are left out.
    QTest::newRow("pages in page order, not name order")
        << "IMAGE" << QStringList{"a-10.jpg", "a-2.jpg", "a-1.jpg", "a-x.jpg", "ab-3.jpg"}
        << QStringList{"a-1.jpg", "a-2.jpg", "a-10.jpg"};
}

void TestRunResults::writtenOutputFiles()
{
    QFETCH(QString, mode);
    QFETCH(QStringList, present);
    QFETCH(QStringList, written);
    QTemporaryDir dir;
    for (const QString &name : present) {
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // In image mode the output path is only a pattern: a.IMAGE is never created, and the files
    // looked for take their ending from the format, as in a.jpg or a-2.jpg.
    const QString output = dir.filePath(mode == "IMAGE" ? "a.IMAGE" : "a.doc");
    QStringList expected;
    for (const QString &name : written)
        expected << dir.filePath(name);
    QCOMPARE(WrittenOutputFiles(output, mode, "JPG"), expected);
    QCOMPARE(OutputWritten(output, mode, "JPG"), !expected.isEmpty());
}

QTEST_GUILESS_MAIN(TestRunResults)
#include "tst_runresults.moc"
