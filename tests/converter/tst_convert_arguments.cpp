// The command-line contract of Convert.dll: positions, words, exit codes, input errors.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "ConverterRun.h"
#include "PdfFixtures.h"

using namespace fixtures;

// Runs the converter with one argument list after another and checks the exit code, the error line
// and what is left on disk. Success gives 0, a bad argument list 1 and an unusable input 2. Qt
// Test calls initTestCase first, which writes the three-page PDF the argument tests read, and it
// fills each table from the slot with the _data suffix before the test of that name. Runs expected
// to fail on their arguments share one output path that must never come into being, while
// successful conversions each write to a temporary folder of their own.
class TestConvertArguments : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void helpAndVersion();
    void wrongArgumentCount();
    void badArgument_data();
    void badArgument();
    void wordsIgnoreLetterCase_data();
    void wordsIgnoreLetterCase();
    void otherModesPositionsDoNotMatter();
    void unusableInput_data();
    void unusableInput();

private:
    QTemporaryDir m_dir;
    QString m_pdf;
    // Only names the path and creates nothing. A test that finds this folder after a refused run
    // knows the converter touched the disk before it finished checking.
    QString outDir() const { return m_dir.filePath("out"); }
};

void TestConvertArguments::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // A failure in initTestCase makes Qt Test skip the remaining tests, so a missing converter is
    // reported once, with its path, and not once per row.
    QVERIFY2(QFile::exists(converterPath()), qPrintable(converterPath()));
    m_pdf = m_dir.filePath("three.pdf");
    writePdf(m_pdf.toStdString(), {samplePage(1), samplePage(2), samplePage(3)});
}

void TestConvertArguments::helpAndVersion()
{
    const ConverterResult help = runConverter(QStringList{"--help"});
    QCOMPARE(help.exitCode, 0);
    // Each needle doubles as the failure message, so the report names the word the help text
    // lacks.
    for (const char *needle : {"MultipageTIFF", "Colored 32-bit, Truecolor", "CCITT4", "Exit codes"})
        QVERIFY2(help.out.contains(needle), needle);

    const ConverterResult version = runConverter(QStringList{"--version"});
    QCOMPARE(version.exitCode, 0);
    QVERIFY(version.out.startsWith("Convert.dll "));
}

void TestConvertArguments::wrongArgumentCount()
{
    QStringList args = ConverterArgs("IMAGE", m_pdf, outDir() + "/r.IMAGE").values;
    // Too few arguments are tried at both ends: none at all, and the full list without its last
    // entry. An empty list is an error too, not a request for help.
    for (const QStringList &list : {QStringList{}, args.mid(0, 22)}) {
        const ConverterResult r = runConverter(list);
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.errorLines().size(), 1);
        QVERIFY(r.errorLines().first().contains("expected 23 arguments"));
    }
}

void TestConvertArguments::badArgument_data()
{
    QTest::addColumn<QString>("mode");
    // Positions count from 1, as in the converter's own messages: 1 is the mode, 2 the input, 3
    // the output.
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("value");
    // A second change is for rows where one value is wrong only in the light of another.
    QTest::addColumn<int>("otherPosition"); // 0: none
    QTest::addColumn<QString>("otherValue");

    QTest::newRow("unknown mode") << "PDF" << 1 << "PDF" << 0 << "";
    QTest::newRow("empty input") << "IMAGE" << 2 << "" << 0 << "";
    QTest::newRow("empty output") << "IMAGE" << 3 << "" << 0 << "";
    QTest::newRow("first page not a number") << "IMAGE" << 4 << "one" << 0 << "";
    QTest::newRow("last page not a number") << "IMAGE" << 5 << "3.5" << 0 << "";
    // Zero is refused for the last page, although -1 there means the end of the document and a
    // first page of 0 is raised to 1.
    QTest::newRow("last page zero") << "IMAGE" << 5 << "0" << 0 << "";
    // First page 3 and last page 2 are each valid alone. The error must name position 5, not 4.
    QTest::newRow("range backwards") << "IMAGE" << 5 << "2" << 4 << "3";
    // From here each row pairs a position with the mode that reads it, since a conversion to
    // another format may ignore that position.
    QTest::newRow("Word render mode") << "WORD" << 6 << "Flow" << 0 << "";
    QTest::newRow("Excel left indent negative") << "EXCEL" << 7 << "-1" << 0 << "";
    QTest::newRow("Excel top indent text") << "EXCEL" << 8 << "two" << 0 << "";
    QTest::newRow("Excel render mode") << "EXCEL" << 9 << "Formatted" << 0 << "";
    QTest::newRow("Excel sheet word") << "EXCEL" << 10 << "OneSheet" << 0 << "";
    QTest::newRow("Excel spacing negative") << "EXCEL" << 11 << "-3" << 0 << "";
    QTest::newRow("HTML keep images word") << "HTML" << 12 << "Keep" << 0 << "";
    QTest::newRow("HTML include images word") << "HTML" << 13 << "Inline" << 0 << "";
    QTest::newRow("HTML quality text") << "HTML" << 14 << "high" << 0 << "";
    QTest::newRow("image format") << "IMAGE" << 16 << "WEBP" << 0 << "";
    QTest::newRow("image DPI zero") << "IMAGE" << 17 << "0" << 0 << "";
    QTest::newRow("image DPI too high") << "IMAGE" << 17 << "2401" << 0 << "";
    // Digits followed by other text must not pass as 120.
    QTest::newRow("image DPI with unit") << "IMAGE" << 17 << "120dpi" << 0 << "";
    QTest::newRow("image colour depth") << "IMAGE" << 18 << "Colored 16-bit" << 0 << "";
    QTest::newRow("resizing mode") << "IMAGE" << 19 << "Both" << 0 << "";
    QTest::newRow("resize target zero") << "IMAGE" << 20 << "0" << 19 << "Width";
    // The lower-case word also has to be understood here: if it were refused, the error would name
    // position 19 and not 20.
    QTest::newRow("resize target negative") << "IMAGE" << 20 << "-800" << 19 << "height";
    QTest::newRow("TIFF DPI negative") << "MultipageTIFF" << 21 << "-5" << 0 << "";
    QTest::newRow("TIFF colour depth") << "MultipageTIFF" << 22 << "Grayscale" << 0 << "";
    QTest::newRow("TIFF compression") << "MultipageTIFF" << 23 << "ZIP" << 0 << "";
}

void TestConvertArguments::badArgument()
{
    QFETCH(QString, mode);
    QFETCH(int, position);
    QFETCH(QString, value);
    QFETCH(int, otherPosition);
    QFETCH(QString, otherValue);

    ConverterArgs args(mode, m_pdf, outDir() + "/r.out");
    args.set(position, value);
    // Since positions start at 1, 0 is free to mean that there is no second change.
    if (otherPosition)
        args.set(otherPosition, otherValue);
    const ConverterResult r = runConverter(args);
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.errorLines().size(), 1);
    const QString line = r.errorLines().first();
    // The colon after the number matters: it keeps an error about position 17 from passing as one
    // about position 1.
    QVERIFY2(line.startsWith(QString("error: position %1: ").arg(position)), qPrintable(line));
    QVERIFY(r.out.isEmpty());
    // The PDF itself is good, so the run must stop at the argument check, before any output folder
    // is made.
    QVERIFY(!QDir(outDir()).exists());
}

void TestConvertArguments::wordsIgnoreLetterCase_data()
{
    QTest::addColumn<QStringList>("changes"); // position=value
    QTest::addColumn<QString>("expectedFile");
    QTest::newRow("image words in lower case")
        << QStringList{"1=image", "16=png", "18=grayscale 24-bit", "19=(NONE)"} << "r.png";
    // This mode keeps the output name as given, r.out, while image mode replaces the extension
    // with that of the format.
    QTest::newRow("TIFF words in mixed case")
        << QStringList{"1=multipagetiff", "22=colored 32-BIT, truecolor", "23=lzw"} << "r.out";
    QTest::newRow("resizing word in upper case")
        << QStringList{"1=IMAGE", "16=Bmp", "19=WIDTH", "20=100"} << "r.bmp";
}

void TestConvertArguments::wordsIgnoreLetterCase()
{
    QFETCH(QStringList, changes);
    QFETCH(QString, expectedFile);
    QTemporaryDir out;
    ConverterArgs args("IMAGE", m_pdf, out.filePath("r.out"));
    // A single page gives a single file without a page number in its name, and 20 dpi keeps the
    // run short. The row's changes come afterwards so that they can override these values and the
    // mode.
    args.set(4, "2").set(5, "2").set(17, "20");
    // The text is split at the first equals sign only, so a value may contain further ones.
    for (const QString &c : changes)
        args.set(c.section('=', 0, 0).toInt(), c.section('=', 1));
    const ConverterResult r = runConverter(args);
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QCOMPARE(listTree(out.path()), QStringList{expectedFile});
}

// A stray value in the settings of one format must not break conversions to another.
void TestConvertArguments::otherModesPositionsDoNotMatter()
{
    QTemporaryDir out;
    ConverterArgs args("IMAGE", m_pdf, out.filePath("r.IMAGE"));
    args.set(4, "1").set(5, "1").set(16, "PNG").set(17, "20");
    // These positions belong to the other modes. ZIP at 23, for one, is refused in MultipageTIFF
    // mode but must go unnoticed here.
    args.set(6, "Nonsense").set(7, "-9").set(9, "?").set(14, "x").set(21, "0").set(23, "ZIP");
    const ConverterResult r = runConverter(args);
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QCOMPARE(listTree(out.path()), QStringList{"r.png"});
}

void TestConvertArguments::unusableInput_data()
{
    QTest::addColumn<QByteArray>("content"); // empty with isDir false and missing true: no file
    // Decides what is put at the input path: "file" writes the content, "folder" makes a
    // directory, and "missing" leaves the path empty.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");

    QTest::newRow("missing") << QByteArray() << "missing" << "No such file";
    QTest::newRow("zero bytes") << QByteArray() << "file" << "empty";
    QTest::newRow("folder") << QByteArray() << "folder" << "folder";
    QTest::newRow("text file") << QByteArray("just some text\n") << "file" << "not a PDF";
    // The length is passed because the data holds zero bytes. Without it QByteArray would stop at
    // the first one and keep 8 of the 16 bytes.
    QTest::newRow("PNG named .pdf") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) << "file"
                                    << "not a PDF";
    QTest::newRow("header only") << QByteArray("%PDF-1.7\n") << "file" << "";
    // The header is right, but the catalog points to object 9, which these bytes do not define.
    QTest::newRow("header and garbage")
        << QByteArray("%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 9 0 R >> endobj\n\x01\x02\x03")
        << "file" << "";
}

void TestConvertArguments::unusableInput()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, kind);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    const QString input = dir.filePath("input.pdf");
    if (kind == "file") {
        // The file object lives only in this block, so its content is flushed and closed before
        // the converter opens it.
        QFile f(input);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    } else if (kind == "folder") {
        QVERIFY(QDir().mkpath(input));
    }
    const QString out = dir.filePath("out");
    for (const QString &mode : {QStringLiteral("IMAGE"), QStringLiteral("MultipageTIFF")}) {
        const ConverterResult r = runConverter(ConverterArgs(mode, input, out + "/r.tif"));
        // Code 2 tells a caller that the arguments were fine and the input was not.
        QCOMPARE(r.exitCode, 2);
        QCOMPARE(r.errorLines().size(), 1);
        QVERIFY2(r.errorLines().first().contains(reason), qPrintable(r.errorLines().first()));
        QVERIFY(!QDir(out).exists());
    }
}

// The guiless main creates a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(TestConvertArguments)
#include "tst_convert_arguments.moc"
