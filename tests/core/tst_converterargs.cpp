/*
 * Pins down the contract between the program and its converter process in both directions.
 * Outwards, settings become 23 positional arguments followed by optional Key=Value ones, and a
 * quoted display line is built from the same 23 values. Inwards, the converter's progress lines
 * are parsed into page counts. Most argument tests start from one default list and state only the
 * positions that differ, so a change of order or default shows up in many rows at once.
 */
#include <QProcess>
#include <QtTest>

#include "core/ConverterArgs.h"
#include "core/ConverterOutput.h"
#include "core/Settings.h"

using namespace core;

// Lets Settings travel in a test data column. The macro must stand outside any namespace and
// before the first use of the type in addColumn or QFETCH.
Q_DECLARE_METATYPE(core::Settings)

namespace {

const QString kIn = QStringLiteral("/home/u/Docs/report.pdf");
const QString kOut = QStringLiteral("/home/u/Docs/report.doc");

// The first 23 entries are positional: the converter knows them by place alone, so none may be
// dropped or moved. The two Key=Value entries behind them are optional. Position 15, "report", is
// the HTML title taken from the name of kIn.
QStringList DefaultArguments()
{
    return {"WORD", kIn, kOut, "-1", "-1", "Continuous", "0", "0", "WithFormatting",
            "NotSingleSheet", "1", "PreserveImages", "NotIncludeImagesInHTML", "100", "report",
            "JPG", "120", "Colored 24-bit, Truecolor", "(None)", "800", "120",
            "Colored 24-bit, Truecolor", "(None)", "RecognizeText=1", "RecognitionLanguages=eng"};
}

} // namespace

class TestConverterArgs : public QObject {
    Q_OBJECT

private slots:
    void documentedExample();
    void fragments();
    void arguments_data();
    void arguments();
    void programFolder_data();
    void programFolder();
    void quoteReachesTheConverter();
    void progressLine_data();
    void progressLine();
    void optionalArguments_data();
    void optionalArguments();
};

void TestConverterArgs::documentedExample()
{
    const Settings s = DefaultSettings(QStringLiteral("/home/u/Docs"));
    // The display line ends after position 23 and leaves the optional arguments out. The raw
    // strings need the delimiter x because "(None)" contains a closing bracket followed by a
    // quote, which would end a plain raw string.
    QCOMPARE(ConverterCommandLine(QStringLiteral("/opt/app/"), QStringLiteral("WORD"), kIn, kOut, s),
             QStringLiteral(
                 R"x(/opt/app/Convert.dll "WORD" "/home/u/Docs/report.pdf" "/home/u/Docs/report.doc" )x"
                 R"x("-1" "-1" "Continuous"  "0" "0" "WithFormatting" "NotSingleSheet" "1" )x"
                 R"x("PreserveImages" "NotIncludeImagesInHTML" "100" "report"  "JPG" "120" )x"
                 R"x("Colored 24-bit, Truecolor" "(None)" "800" "120" "Colored 24-bit, Truecolor" "(None)")x"));
    QCOMPARE(ConverterArguments(QStringLiteral("WORD"), kIn, kOut, s), DefaultArguments());
}

// The fragments differ in form, and the code that joins them relies on it: the page range has no
// leading blank, the Word fragment is a bare word without quotes, and the Excel, HTML, image and
// TIFF ones begin with a blank.
void TestConverterArgs::fragments()
{
    Settings s;
    s.WordAllPages = false;
    s.WordFromPage = 3;
    s.WordToPage = -7;
    s.WordRenderMode = QStringLiteral("Exact");
    s.ExcelPutAllToSign = true;
    s.ExcelSpacing = 2;
    s.HTMLPreserveImages = false;
    s.HTMLIncludeImage = true;
    s.TIFFCompressType = QStringLiteral("LZW");
    QCOMPARE(WordPageRangeArgs(s), QStringLiteral(R"x("3" "-7")x"));
    QCOMPARE(WordArgs(s), QStringLiteral("Exact"));
    QCOMPARE(ExcelArgs(s), QStringLiteral(R"x( "0" "0" "WithFormatting" "SingleSheet" "2")x"));
    QCOMPARE(HtmlArgs(s), QStringLiteral(R"x( "NotPreserveImages" "IncludeImagesInHTML" "100")x"));
    QCOMPARE(ImageArgs(s),
             QStringLiteral(R"x( "JPG" "120" "Colored 24-bit, Truecolor" "(None)" "800")x"));
    QCOMPARE(TiffArgs(s), QStringLiteral(R"x( "120" "Colored 24-bit, Truecolor" "LZW")x"));
}

// The rows build on one another: s keeps its changes until it is set back to d, so moving a row
// can change what it tests.
void TestConverterArgs::arguments_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("input");
    QTest::addColumn<Settings>("settings");
    QTest::addColumn<QStringList>("changes");   // "position=value" against the defaults

    const Settings d = DefaultSettings(QStringLiteral("/home/u/Docs"));
    Settings s;

    s = d; s.WordFromPage = 3; s.WordToPage = 7;
    // The range 3 to 7 is set, but WordAllPages is still on, so both page positions stay at -1.
    QTest::newRow("all pages ignores the range") << "WORD" << kIn << s << QStringList{};
    s.WordAllPages = false;
    s.ExcelAllPages = false; s.ExcelFromPage = 9; s.ExcelToPage = 10;
    QTest::newRow("page range on") << "WORD" << kIn << s << QStringList{"4=3", "5=7"};
    s.HTMLAllPages = false; s.HTMLFromPage = 2; s.HTMLToPage = 3;
    QTest::newRow("Excel range in Excel mode") << "EXCEL" << kIn << s << QStringList{"1=EXCEL", "4=9", "5=10"};
    QTest::newRow("HTML range in HTML mode") << "HTML" << kIn << s << QStringList{"1=HTML", "4=2", "5=3"};
    // Image mode has no range of its own and takes Word's 3 to 7, although the Excel and HTML
    // ranges are set as well.
    QTest::newRow("Word range for images") << "IMAGE" << kIn << s << QStringList{"1=IMAGE", "4=3", "5=7"};
    s.HTMLAllPages = true;
    // With HTMLAllPages on again, the pages go back to -1; the Word range is not a fallback for
    // HTML.
    QTest::newRow("HTML all pages, Word range set") << "HTML" << kIn << s << QStringList{"1=HTML"};
    s = d;
    // Only the last suffix is dropped, so "annual.report.pdf" gives the title "annual.report".
    QTest::newRow("title from a dotted name")
        << "HTML" << "/in/annual.report.pdf" << s
        << QStringList{"1=HTML", "2=/in/annual.report.pdf", "15=annual.report"};
    s = d; s.HTMLTitleUseFileName = false; s.HTMLTitleCustom.clear();
    // An empty title still takes up position 15 as an empty argument. Leaving it out would shift
    // the eight positions after it.
    QTest::newRow("empty custom title") << "HTML" << kIn << s << QStringList{"1=HTML", "15="};
    s.HTMLTitleCustom = QStringLiteral("Sales, North  and South ");
    QTest::newRow("custom title with blanks and commas")
        << "HTML" << kIn << s << QStringList{"1=HTML", "15=Sales, North  and South "};
    s = d; s.ExcelLeftIndent = -5; s.ExcelTopIndent = -2147483647 - 1; s.HTMLQuality = -1;
    s.ImageResizeTo = -800;
    QTest::newRow("negative numbers")
        << "IMAGE" << kIn << s
        << QStringList{"1=IMAGE", "7=-5", "8=-2147483648", "14=-1", "20=-800"};
    s = d; s.ExcelPutAllToSign = true; s.HTMLPreserveImages = false; s.HTMLIncludeImage = true;
    s.ImageFormat = QStringLiteral("anything"); s.TIFFCompressType = QStringLiteral("CCITT4");
    QTest::newRow("flag words and texts as stored")
        << "MultipageTIFF" << kIn << s
        << QStringList{"1=MultipageTIFF", "10=SingleSheet", "12=NotPreserveImages",
                       "13=IncludeImagesInHTML", "16=anything", "23=CCITT4"};
    s = d; s.WordFileFormat = QStringLiteral("DOCX"); s.ExcelFileFormat = QStringLiteral("xlsx");
    // Position 26 is one past the 25 defaults, so the test appends it. The stored "DOCX" arrives
    // in lower case.
    QTest::newRow("docx follows the positions") << "WORD" << kIn << s << QStringList{"26=WordFileFormat=docx"};
    QTest::newRow("xlsx follows the positions")
        << "EXCEL" << kIn << s << QStringList{"1=EXCEL", "26=ExcelFileFormat=xlsx"};
    // Both file formats are still set here, yet neither is passed, because each belongs to its own
    // mode.
    QTest::newRow("file formats stay out of other modes") << "HTML" << kIn << s << QStringList{"1=HTML"};
    s = d; s.WordFileFormat = QStringLiteral("odt");
    // An unknown format adds no argument, the same as the default setting.
    QTest::newRow("an unknown Word format is the older one") << "WORD" << kIn << s << QStringList{};
    s = d;
    QTest::newRow("blanks and commas in the path")
        << "WORD" << "/in/my files, 2024/q 1.pdf" << s
        << QStringList{"2=/in/my files, 2024/q 1.pdf", "15=q 1"};
}

void TestConverterArgs::arguments()
{
    QFETCH(QString, mode);
    QFETCH(QString, input);
    QFETCH(Settings, settings);
    QFETCH(QStringList, changes);

    QStringList expected = DefaultArguments();
    for (const QString &c : changes) {
        // Splits at the first equals sign only: "26=WordFileFormat=docx" gives position 26 and the
        // value "WordFileFormat=docx".
        const qsizetype eq = c.indexOf(u'=');
        const int position = c.left(eq).toInt();
        if (position > expected.size())
            expected.append(c.mid(eq + 1)); // an optional setting after the 23
        else
            expected[position - 1] = c.mid(eq + 1);
    }
    const QStringList args = ConverterArguments(mode, input, kOut, settings);
    QCOMPARE(args, expected);

    // The display line carries the same 23 values, each quoted, with its two double blanks.
    QString line = QStringLiteral("/opt/app/Convert.dll");
    // The index counts from 0, so the double blanks stand before positions 7 and 16.
    for (int i = 0; i < 23; ++i)
        line += QLatin1String((i == 6 || i == 15) ? "  " : " ") + u'"' + args[i] + u'"';
    QCOMPARE(ConverterCommandLine(QStringLiteral("/opt/app"), mode, input, kOut, settings), line);
}

// The folder works with or without its closing slash. Blanks in it stay unquoted, so this line is
// for display and can't be split back into arguments; the process gets the list instead.
void TestConverterArgs::programFolder_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("start");
    QTest::newRow("without separator") << "/opt/app" << "/opt/app/Convert.dll \"WORD\"";
    QTest::newRow("with separator") << "/opt/app/" << "/opt/app/Convert.dll \"WORD\"";
    QTest::newRow("blanks stay unquoted") << "/opt/my app" << "/opt/my app/Convert.dll \"WORD\"";
}

void TestConverterArgs::programFolder()
{
    QFETCH(QString, folder);
    QFETCH(QString, start);
    // Only the start of the line is compared, so default settings will do.
    const QString line = ConverterCommandLine(folder, QStringLiteral("WORD"), kIn, kOut, Settings{});
    QVERIFY2(line.startsWith(start), qPrintable(line));
}

void TestConverterArgs::quoteReachesTheConverter()
{
    Settings s;
    s.HTMLTitleUseFileName = false;
    s.HTMLTitleCustom = QStringLiteral(R"x(The "best" title \" ' $HOME `x`)x");
    const QString input = QStringLiteral(R"x(/in/it's "odd".pdf)x");
    const QStringList args = ConverterArguments(QStringLiteral("HTML"), input, kOut, s);
    QCOMPARE(args.size(), 25); // the 23 positions and the two optional arguments
    // Index 14 is position 15, the title. It is handed over raw, with no escaping of quotes or
    // backslashes.
    QCOMPARE(args[14], s.HTMLTitleCustom);

    // A real process start: every value arrives as one argument, unchanged.
    QProcess echo;
    // printf gets the characters \n and turns them into a line break itself; it repeats the format
    // for each argument, which gives one line per value. %s leaves backslashes in the values
    // alone, and with no shell involved $HOME and the backquotes stay as typed.
    echo.start(QStringLiteral("/usr/bin/printf"), QStringList{QStringLiteral("%s\\n")} + args);
    QVERIFY(echo.waitForFinished(10000));
    QCOMPARE(echo.exitCode(), 0);
    const QString out = QString::fromUtf8(echo.readAllStandardOutput());
    // The output ends in a line break, which would add an empty last part. Skipping empty parts is
    // harmless because no argument in this test is empty.
    QCOMPARE(out.split(u'\n', Qt::SkipEmptyParts), args);
}

// The two prefixes differ in their lower bound: "progress: 0/3" is valid as a count of finished
// pages, while "recognizing: 0/10" is refused because it names the page being worked on, counted
// from 1. Both refuse a number above the total.
void TestConverterArgs::progressLine_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("done");    // -1: not a progress line
    QTest::addColumn<int>("total");
    QTest::newRow("plain") << QByteArray("progress: 12/500") << 12 << 500;
    QTest::newRow("no blank, CR at the end") << QByteArray("progress:0/3\r") << 0 << 3;
    QTest::newRow("last page") << QByteArray("progress: 3/3") << 3 << 3;
    QTest::newRow("done past the total") << QByteArray("progress: 4/3") << -1 << 0;
    QTest::newRow("total of zero") << QByteArray("progress: 0/0") << -1 << 0;
    QTest::newRow("negative") << QByteArray("progress: -1/3") << -1 << 0;
    QTest::newRow("garbage after the numbers") << QByteArray("progress: 1/3 pages") << -1 << 0;
    QTest::newRow("garbage instead") << QByteArray("progress: lots") << -1 << 0;
    // 99999999999 does not fit a 32-bit int, so the line is dropped rather than read as a wrong
    // total.
    QTest::newRow("too large") << QByteArray("progress: 1/99999999999") << -1 << 0;
    QTest::newRow("other line") << QByteArray("warning: page 2: odd font") << -1 << 0;
    QTest::newRow("prefix in another case") << QByteArray("Progress: 1/2") << -1 << 0;
    QTest::newRow("recognizing") << QByteArray("recognizing: 3/10") << 3 << 10;
    QTest::newRow("recognizing the last page") << QByteArray("recognizing: 10/10\r") << 10 << 10;
    QTest::newRow("recognizing page 0") << QByteArray("recognizing: 0/10") << -1 << 0;
    QTest::newRow("recognizing past the total") << QByteArray("recognizing: 11/10") << -1 << 0;
}

void TestConverterArgs::progressLine()
{
    QFETCH(QByteArray, line);
    QFETCH(int, done);
    QFETCH(int, total);
    const std::optional<core::PageProgress> p = core::ParseProgressLine(line);
    if (done < 0) {
        QVERIFY(!p);
    } else {
        QVERIFY(p);
        // The third member tells a recognizing line from a progress line. The extra brackets are
        // needed because the preprocessor would split the macro argument at the commas inside the
        // braces.
        QCOMPARE(*p, (core::PageProgress{done, total, line.startsWith("recognizing:")}));
    }
}

// The settings of scanned pages travel after the 23 positions, one Key=Value each.
void TestConverterArgs::optionalArguments_data()
{
    QTest::addColumn<bool>("recognize");
    QTest::addColumn<QString>("languages");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("defaults") << true << "eng" << QStringList{"RecognizeText=1", "RecognitionLanguages=eng"};
    QTest::newRow("off, two languages") << false << "deu+eng"
                                        << QStringList{"RecognizeText=0", "RecognitionLanguages=deu+eng"};
    // With no language the argument is left out altogether, not sent as "RecognitionLanguages="
    // with nothing behind it.
    QTest::newRow("no language chosen") << true << "" << QStringList{"RecognizeText=1"};
}

void TestConverterArgs::optionalArguments()
{
    QFETCH(bool, recognize);
    QFETCH(QString, languages);
    QFETCH(QStringList, expected);
    Settings s;
    s.RecognizeText = recognize;
    s.RecognitionLanguages = languages;
    // HTML mode adds no file format argument, so everything after the 23 positions comes from the
    // two recognition settings.
    const QStringList args = ConverterArguments(QStringLiteral("HTML"), kIn, kOut, s);
    QCOMPARE(args.mid(23), expected);
}

QTEST_GUILESS_MAIN(TestConverterArgs)
#include "tst_converterargs.moc"
