/*
 * Settings are written to an INI file and read back here, with the exact bytes on disk compared as
 * well as the loaded values. LoadSettings works on an object that already holds defaults, so each
 * test starts from DefaultSettings and then checks what the file changed. The key-level editing of
 * IniFile is tested by itself, and the last tests cover the file name and the folder it goes into.
 * The cases share one temporary folder, m_dir, which initTestCase also makes the home folder
 * before any other test runs. Mounts made for the failure cases are listed in m_mounts and undone
 * by cleanup.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/mount.h>
#include <unistd.h>

#include "core/Error.h"
#include "core/IniFile.h"
#include "core/Settings.h"

using namespace core;

// Lets a whole Settings object be a test data column, as readRules needs for its expected values.
Q_DECLARE_METATYPE(core::Settings)

namespace {

// Must match the folder spelled out in OutputFolder, AddFolderPath and LastOpenDir below, since
// DefaultSettings gets this value while the expected lines hold it as plain text.
const QString kDocs = QStringLiteral("/home/u/Documents");

// The file as the program writes it from nothing with the defaults, key by key in file order.
const char *const kDefaultLines[] = {
    "OutputSameAsInput=1",
    "OutputFolder=/home/u/Documents",
    "OverwriteFile=0",
    "PromptRemove=0",
    "PromptOpenOuput=1",
    "PlayASoundWhenFinished=1",
    "WordAllPages=1",
    "WordFromPage=1",
    "WordToPage=1",
    "WordRenderMode=Continuous",
    "ExcelAllPages=1",
    "ExcelFromPage=1",
    "ExcelToPage=1",
    "ExcelLeftIndent=0",
    "ExcelTopIndent=0",
    "ExcelRenderMode=WithFormatting",
    "ExcelPutAllToSign=0",
    "ExcelSpacing=1",
    "HTMLAllPages=1",
    "HTMLFromPage=1",
    "HTMLToPage=1",
    "HTMLPreserveImages=1",
    "HTMLIncludeImage=0",
    "HTMLQuality=100",
    "HTMLTitleUseFileName=1",
    "HTMLTitleCustom=Untitled document",
    "ImageFormat=JPG",
    "ImageDPI=120",
    "ImageColorDepth=Colored 24-bit, Truecolor",
    "ImageResizingMode=(None)",
    "ImageResizeTo=800",
    "TIFFDPI=120",
    "TIFFColorDepth=Colored 24-bit, Truecolor",
    "TIFFCompressType=(None)",
    "RibbonForm=1",
    "ApplicationButton=1",
    "TouchMode=0",
    "Visible=1",
    "ASkinName=White",
    "RadialMenu=1",
    "AddFolderPath=/home/u/Documents",
    "LastOpenDir=/home/u/Documents",
    "KeepFolderStructure=0",
    "RecognizeText=1",
    "RecognitionLanguages=eng",
    "WordFileFormat=doc",
    "ExcelFileFormat=xls",
};

// Joins the default lines with the given line break, leaving out one key if asked. The '=' added
// to skipKey makes it match a whole key: "KeepFolderStructure" drops its line, while "KeepFolder"
// would drop none.
QByteArray DefaultLines(const QByteArray &eol, const QByteArray &skipKey = QByteArray())
{
    QByteArray out;
    for (const char *line : kDefaultLines) {
        if (skipKey.isEmpty() || !QByteArray(line).startsWith(skipKey + '='))
            out += line + eol;
    }
    return out;
}

// An unreadable file gives a marker text, so a comparison cannot mistake it for an empty file.
QByteArray ReadBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Replaces the whole file. A failure ends the program through qFatal, because QVERIFY would only
// leave this helper and the test would go on without its fixture.
void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write fixture %s", qPrintable(path));
}

} // namespace

class TestSettings : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Folders that saveFailure has mounted a file system on and that cleanup still has to release.
    QStringList m_mounts;

private slots:
    void initTestCase();
    void cleanup();
    void firstStartWritesDefaults();
    void sparseFileLoadsOverDefaults();
    void readRules_data();
    void readRules();
    void roundTrip();
    void writeRules_data();
    void writeRules();
    void saveKeepsForeignContent();
    void fileOfTheFirstKeysGainsOneLine_data();
    void fileOfTheFirstKeysGainsOneLine();
    void fileFormatsFollowTheOtherKeys();
    void loadedValuesKeepTheirBytes_data();
    void loadedValuesKeepTheirBytes();
    void saveFailure_data();
    void saveFailure();
    void settingsFileName_data();
    void settingsFileName();
    void shellFolders();
    void dataFolder_data();
    void dataFolder();
};

void TestSettings::initTestCase()
{
    // Home and config folder of our own, so the data-folder cases never touch real ones.
    QVERIFY(m_dir.isValid());
    // The environment belongs to the whole process, so both variables must be set before
    // shellFolders and dataFolder ask for their paths.
    qputenv("HOME", QFile::encodeName(m_dir.filePath("home")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath("home/.config")));
    QVERIFY(QDir().mkpath(m_dir.filePath("home/.config")));
}

// Qt Test calls this after each test row, also after a failed one, so a check that leaves
// saveFailure early leaves no mount behind. MNT_DETACH takes the mount out of the tree even if
// something still uses it. The list is cleared so that the next row does not unmount the same
// folder again.
void TestSettings::cleanup()
{
    for (const QString &folder : std::as_const(m_mounts))
        ::umount2(qPrintable(folder), MNT_DETACH);
    m_mounts.clear();
}

void TestSettings::firstStartWritesDefaults()
{
    const QString path = m_dir.filePath("first/System.dat");
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));

    Settings s = DefaultSettings(kDocs);
    // False means there was no file. The same call creates it, but the folder has to exist, which
    // is why it is made first.
    QVERIFY(!LoadSettings(s, path));
    QCOMPARE(s, DefaultSettings(kDocs));
    QCOMPARE(ReadBytes(path), "[System]\n" + DefaultLines("\n"));

    // Once it exists the file is read, not rewritten.
    QVERIFY(LoadSettings(s, path));
}

void TestSettings::sparseFileLoadsOverDefaults()
{
    const QString path = m_dir.filePath("sparse.dat");
    const QByteArray content = "[System]\r\nPromptRemove=1\r\n";
    WriteBytes(path, content);
    // Comparing bytes would not notice a rewrite with the same content; the time of the last
    // change can.
    const QDateTime written = QFileInfo(path).lastModified();

    Settings s = DefaultSettings(kDocs);
    QVERIFY(LoadSettings(s, path));
    Settings expected = DefaultSettings(kDocs);
    expected.PromptRemove = true;
    QCOMPARE(s, expected);
    QCOMPARE(ReadBytes(path), content);
    QCOMPARE(QFileInfo(path).lastModified(), written);
}

// Each row changes in s only the field its content should set, and a row that expects d says the
// content has no effect. As whole objects are compared, a change to some other field fails too.
void TestSettings::readRules_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<Settings>("expected");

    const Settings d = DefaultSettings(kDocs);
    Settings s;

    s = d; s.WordFromPage = 16;
    QTest::newRow("hex number") << QByteArray("[System]\nWordFromPage=0x10\n") << s;
    s = d; s.ExcelLeftIndent = -7;
    QTest::newRow("negative number") << QByteArray("[System]\nExcelLeftIndent=-7\n") << s;
    // The whole value has to be a number: the leading 12 is not used, and WordFromPage stays 1.
    QTest::newRow("bad number keeps the field") << QByteArray("[System]\nWordFromPage=12abc\n") << d;
    // This is one more than the largest 32-bit signed number, 2147483647. ImageDPI stays 120; the
    // value is neither wrapped nor cut to the limit.
    QTest::newRow("out of range keeps the field") << QByteArray("[System]\nImageDPI=2147483648\n") << d;
    s = d; s.OverwriteFile = true;
    QTest::newRow("flag 2 is true") << QByteArray("[System]\nOverwriteFile=2\n") << s;
    s = d; s.OutputSameAsInput = false;
    QTest::newRow("flag 0 is false") << QByteArray("[System]\nOutputSameAsInput=0\n") << s;
    // Flags are read as numbers, so a word is a bad value and the default of 1 stays.
    QTest::newRow("flag yes keeps the field") << QByteArray("[System]\nOutputSameAsInput=yes\n") << d;
    // A key with nothing after the '=' differs from a missing key: it replaces "Untitled document"
    // with an empty text.
    s = d; s.HTMLTitleCustom = QString();
    QTest::newRow("empty text is read") << QByteArray("[System]\nHTMLTitleCustom=\n") << s;
    // Of the 3000 characters the last 953 are dropped, and the rest is still accepted.
    s = d; s.HTMLTitleCustom = QString(2047, u'x');
    QTest::newRow("text cut to 2047") << "[System]\nHTMLTitleCustom=" + QByteArray(3000, 'x') + "\n" << s;
    // Blanks around the section name, the key and the value are dropped. Case is ignored for the
    // names only; the value keeps its own.
    s = d; s.WordRenderMode = QStringLiteral("Exact");
    QTest::newRow("case-insensitive names, blanks")
        << QByteArray("[ system ]\r\n  wordrendermode =  Exact  \r\n") << s;
    s = d; s.OutputFolder = QString::fromUtf8("/home/u/Ausgabe é");
    QTest::newRow("UTF-8 text") << QByteArray("[System]\nOutputFolder=/home/u/Ausgabe \xc3\xa9\n") << s;
    QTest::newRow("other section ignored") << QByteArray("[Form]\nPromptRemove=1\n") << d;
    QTest::newRow("commented key ignored") << QByteArray("[System]\n;PromptRemove=1\n") << d;
    s = d; s.PromptRemove = true;
    // The later line has no effect, so PromptRemove stays true.
    QTest::newRow("first of two keys") << QByteArray("[System]\nPromptRemove=1\nPromptRemove=0\n") << s;
    QTest::newRow("empty file") << QByteArray() << d;
    // The length is given because the leading zero byte would otherwise end the array at once.
    QTest::newRow("binary") << QByteArray("\x00\xff\xfe[System\x00", 10) << d;
}

void TestSettings::readRules()
{
    QFETCH(QByteArray, content);
    QFETCH(Settings, expected);
    const QString path = m_dir.filePath("read.dat");
    WriteBytes(path, content);
    Settings s = DefaultSettings(kDocs);
    // True is expected even for empty or binary content: the result says that the file was there,
    // not that anything in it was understood.
    QVERIFY(LoadSettings(s, path));
    QCOMPARE(s, expected);
}

void TestSettings::roundTrip()
{
    // Some values are chosen to look like INI syntax, such as the '=' and ';' in OutputFolder and
    // the quotes in the title, and must come back unchanged.
    Settings s = DefaultSettings(kDocs);
    // Every field away from its default.
    s.OutputSameAsInput = false; s.OutputFolder = QStringLiteral("/out dir/with=equals;semicolon");
    s.OverwriteFile = true; s.PromptRemove = true; s.PromptOpenOuput = false;
    s.PlayASoundWhenFinished = false; s.WordAllPages = false; s.WordFromPage = 3; s.WordToPage = -7;
    s.WordRenderMode = QStringLiteral("Exact"); s.ExcelAllPages = false; s.ExcelFromPage = 2;
    // The smallest 32-bit number is written as a subtraction because 2147483648 does not fit an
    // int before the minus sign applies. Together the two indents cover both ends of the range.
    s.ExcelToPage = 9; s.ExcelLeftIndent = -2147483647 - 1; s.ExcelTopIndent = 2147483647;
    s.ExcelRenderMode = QStringLiteral("WithoutFormatting"); s.ExcelPutAllToSign = true;
    s.ExcelSpacing = 4; s.HTMLAllPages = false; s.HTMLFromPage = 5; s.HTMLToPage = 6;
    s.HTMLPreserveImages = false; s.HTMLIncludeImage = true; s.HTMLQuality = 10;
    s.HTMLTitleUseFileName = false; s.HTMLTitleCustom = QString::fromUtf8("Titel \"quoted\" ü");
    s.ImageFormat = QStringLiteral("PNG"); s.ImageDPI = 300;
    s.ImageColorDepth = QStringLiteral("Grayscale 24-bit"); s.ImageResizingMode = QStringLiteral("Width");
    s.ImageResizeTo = 1024; s.TIFFDPI = 200; s.TIFFColorDepth = QStringLiteral("Monochrome (Black and White)");
    s.TIFFCompressType = QStringLiteral("LZW"); s.RibbonForm = false; s.ApplicationButton = false;
    s.TouchMode = true; s.Visible = false; s.ASkinName = QStringLiteral("Black"); s.RadialMenu = false;
    s.AddFolderPath = QStringLiteral("/a"); s.LastOpenDir = QStringLiteral("/b");
    s.KeepFolderStructure = true;
    s.WordFileFormat = QStringLiteral("docx"); s.ExcelFileFormat = QStringLiteral("xlsx");

    const QString path = m_dir.filePath("roundtrip.dat");
    // The save must start from no file, because the line count at the end holds only without lines
    // from elsewhere.
    QFile::remove(path);
    SaveSettings(s, path);
    Settings back = DefaultSettings(kDocs);
    QVERIFY(LoadSettings(back, path));
    QCOMPARE(back, s);

    // A value with a line break cannot inject keys into the file.
    s.LastOpenDir = QStringLiteral("/odd\nPromptRemove=0\r\n[Form]");
    SaveSettings(s, path);
    back = DefaultSettings(kDocs);
    QVERIFY(LoadSettings(back, path));
    QVERIFY(back.PromptRemove);
    // Each break character becomes one blank, so the single \n leaves one and the \r\n pair leaves
    // two.
    QCOMPARE(back.LastOpenDir, QStringLiteral("/odd PromptRemove=0  [Form]"));
    // The first of two equal keys wins, so an injected PromptRemove=0 further down would not show
    // in the loaded flag. The count does show it: 47 keys and the section line make 48 breaks, and
    // an added line would make more.
    QCOMPARE(ReadBytes(path).count('\n'), qsizetype(std::size(kDefaultLines)) + 1); // and the section line
}

// Every row sets key a of section S to 9 and gives the full text before and after, so a change to
// any other line fails as well.
void TestSettings::writeRules_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("after");

    // The line is written anew without its old blanks: "  a = 1 " becomes "a=9". The comment above
    // and the key below stay as they are.
    QTest::newRow("replaced where it stands")
        << QByteArray("; c\n[S]\n  a = 1 \nb=2\n") << "S" << "a" << QByteArray("; c\n[S]\na=9\nb=2\n");
    // The key takes the caller's spelling, so A turns into a, while the section line keeps its
    // own.
    QTest::newRow("case-insensitive match")
        << QByteArray("[s]\nA=1\n") << "S" << "a" << QByteArray("[s]\na=9\n");
    // The blank line goes on separating the two sections because the key is put in front of it.
    QTest::newRow("new key at the end of its section, before blank lines")
        << QByteArray("[S]\nb=2\n\n[T]\nc=3\n") << "S" << "a" << QByteArray("[S]\nb=2\na=9\n\n[T]\nc=3\n");
    QTest::newRow("key of another section untouched")
        << QByteArray("[T]\na=1\n[S]\n") << "S" << "a" << QByteArray("[T]\na=1\n[S]\na=9\n");
    QTest::newRow("commented key untouched")
        << QByteArray("[S]\n;a=1\n") << "S" << "a" << QByteArray("[S]\n;a=1\na=9\n");
    QTest::newRow("new section at the end")
        << QByteArray("[T]\nc=3\n") << "S" << "a" << QByteArray("[T]\nc=3\n[S]\na=9\n");
    // The missing break has to be added first, or the section name would end up on the line of
    // c=3.
    QTest::newRow("file without final break")
        << QByteArray("[T]\nc=3") << "S" << "a" << QByteArray("[T]\nc=3\n[S]\na=9\n");
    QTest::newRow("section ending without final break")
        << QByteArray("[S]\nb=2") << "S" << "a" << QByteArray("[S]\nb=2\na=9\n");
    // The added line takes its break from the file, so the two styles are not mixed. An empty file
    // has none to copy and gets a plain LF.
    QTest::newRow("CR LF file keeps CR LF")
        << QByteArray("[S]\r\nb=2\r\n") << "S" << "a" << QByteArray("[S]\r\nb=2\r\na=9\r\n");
    QTest::newRow("CR LF replaced in place")
        << QByteArray("[S]\r\na=1\r\nb=2\r\n") << "S" << "a" << QByteArray("[S]\r\na=9\r\nb=2\r\n");
    QTest::newRow("empty file") << QByteArray() << "S" << "a" << QByteArray("[S]\na=9\n");
}

void TestSettings::writeRules()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QByteArray, after);
    const QString path = m_dir.filePath("write.ini");
    WriteBytes(path, before);
    IniFile file(path);
    // The edit is made in the text the object holds, so content() shows it at once.
    file.writeInteger(section, key, 9);
    QCOMPARE(file.content(), after);
    QCOMPARE(ReadBytes(path), before);   // nothing reaches the disk before save()
    file.save();
    QCOMPARE(ReadBytes(path), after);
}

void TestSettings::saveKeepsForeignContent()
{
    const QString path = m_dir.filePath("foreign.dat");
    WriteBytes(path, "; my notes\r\n[Other]\r\na=1\r\n\r\n[system]\r\nForeign=keep\r\n"
                     "OverwriteFile=1\r\n\r\n[Form]\r\nx=5\r\n");
    // Only OverwriteFile is already there, so it changes from 1 to 0 in its place. The other 46
    // keys are added although they hold defaults, after Foreign and before the blank line.
    SaveSettings(DefaultSettings(kDocs), path);
    // OverwriteFile is skipped in the joined lines because it stands at its old place, ahead of
    // the added ones.
    const QByteArray expected = "; my notes\r\n[Other]\r\na=1\r\n\r\n[system]\r\nForeign=keep\r\n"
                                "OverwriteFile=0\r\n"
                                + DefaultLines("\r\n", "OverwriteFile") + "\r\n[Form]\r\nx=5\r\n";
    QCOMPARE(ReadBytes(path), expected);
}

void TestSettings::fileOfTheFirstKeysGainsOneLine_data()
{
    QTest::addColumn<bool>("keep");
    // Off is the default, yet its line must be added too: a key missing from the file is written
    // whatever its value.
    QTest::newRow("option off") << false;
    QTest::newRow("option on") << true;
}

// A file written before KeepFolderStructure existed: the key goes after the 42 and nothing
// else changes, so readers that know only those keys read the same file.
void TestSettings::fileOfTheFirstKeysGainsOneLine()
{
    QFETCH(bool, keep);
    const QString path = m_dir.filePath("older.dat");
    const QByteArray older = "[System]\n" + DefaultLines("\n", "KeepFolderStructure")
                             + "\n[Placement]\nLeft=3\n";
    WriteBytes(path, older);

    Settings s = DefaultSettings(kDocs);
    QVERIFY(LoadSettings(s, path));
    QCOMPARE(s, DefaultSettings(kDocs));
    s.KeepFolderStructure = keep;
    SaveSettings(s, path);
    // The added key comes last in its section, after ExcelFileFormat, and not at its place in
    // kDefaultLines. That order holds only for a file written from nothing.
    QCOMPARE(ReadBytes(path), "[System]\n" + DefaultLines("\n", "KeepFolderStructure")
                                  + "KeepFolderStructure=" + (keep ? "1" : "0") + "\n"
                                  + "\n[Placement]\nLeft=3\n");

    Settings back = DefaultSettings(kDocs);
    QVERIFY(LoadSettings(back, path));
    QCOMPARE(back.KeepFolderStructure, keep);
}

// A file written before the Word and Excel file formats could be chosen: it reads as .doc and
// .xls, and saving adds the two keys after all others, in that order.
void TestSettings::fileFormatsFollowTheOtherKeys()
{
    const QString path = m_dir.filePath("formats.dat");
    QByteArray older = "[System]\n";
    // The filter drops WordFileFormat and ExcelFileFormat but keeps ImageFormat, whose name does
    // not contain "FileFormat=". That leaves 45 of the 47 lines.
    for (const char *line : kDefaultLines)
        if (!QByteArray(line).contains("FileFormat="))
            older += QByteArray(line) + "\n";
    WriteBytes(path, older);

    Settings s = DefaultSettings(kDocs);
    // Set to something other than the default before loading, so that a field left alone can be
    // told from one reset to doc.
    s.WordFileFormat = QStringLiteral("docx");
    QVERIFY(LoadSettings(s, path));
    QCOMPARE(s.WordFileFormat, QStringLiteral("docx")); // a missing key keeps the field
    s = DefaultSettings(kDocs);
    QVERIFY(LoadSettings(s, path));
    QCOMPARE(s, DefaultSettings(kDocs));
    s.WordFileFormat = QStringLiteral("docx");
    s.ExcelFileFormat = QStringLiteral("xlsx");
    SaveSettings(s, path);
    QCOMPARE(ReadBytes(path), older + "WordFileFormat=docx\nExcelFileFormat=xlsx\n");
    Settings back = DefaultSettings(kDocs);
    QVERIFY(LoadSettings(back, path));
    QCOMPARE(back.WordFileFormat, QStringLiteral("docx"));
    QCOMPARE(back.ExcelFileFormat, QStringLiteral("xlsx"));
}

void TestSettings::loadedValuesKeepTheirBytes_data()
{
    // A value the program read and did not change is written back byte for byte, even when
    // the reader could not hold it exactly.
    QTest::addColumn<QByteArray>("line");
    // Only the row that sets this gives LastOpenDir a new value between loading and saving.
    QTest::addColumn<bool>("change");
    // Left empty where the line is expected back as it was.
    QTest::addColumn<QByteArray>("written");
    // Neither byte is valid UTF-8 here, so the loaded text cannot reproduce them; writing that
    // text back would change the folder name on disk.
    QTest::newRow("name bytes that are not UTF-8")
        << QByteArray("LastOpenDir=/home/u/lat\xe9 \xff") << false << QByteArray();
    // The field holds 2047 characters after loading, but the file must keep all 3000.
    QTest::newRow("text longer than the reader takes")
        << "HTMLTitleCustom=" + QByteArray(3000, 't') << false << QByteArray();
    QTest::newRow("a changed value is written")
        << QByteArray("LastOpenDir=/home/u/lat\xe9") << true << QByteArray("LastOpenDir=/changed");
}

void TestSettings::loadedValuesKeepTheirBytes()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, change);
    QFETCH(QByteArray, written);
    const QString path = m_dir.filePath("bytes.dat");
    WriteBytes(path, "[System]\n" + line + "\n");
    Settings s = DefaultSettings(kDocs);
    QVERIFY(LoadSettings(s, path));
    if (change)
        s.LastOpenDir = QStringLiteral("/changed");
    SaveSettings(s, path);
    const QByteArray after = ReadBytes(path);
    // The breaks on both sides make this a match of the whole line, so a value cut short or with
    // something added fails. The section line supplies the first break.
    QVERIFY2(after.contains("\n" + (written.isEmpty() ? line : written) + "\n"), after.constData());
    Settings again = DefaultSettings(kDocs);
    QVERIFY(LoadSettings(again, path));
    QCOMPARE(again, s);
}

void TestSettings::saveFailure_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::newRow("folder missing") << "missing";
    QTest::newRow("no room for a temporary name") << "longname";
    QTest::newRow("read-only folder") << "readonly";
    QTest::newRow("full file system") << "full";
}

// Each fixture makes the save fail at a different point. In each case SaveSettings has to throw an
// Error naming the path, and where an old file exists it must stay as it was with no extra file
// beside it.
void TestSettings::saveFailure()
{
    QFETCH(QString, fixture);
    const QString folder = m_dir.filePath(fixture);
    QString path = folder + QStringLiteral("/System.dat");
    const QByteArray old = "[System]\nPromptRemove=1\n";
    // Neither this folder nor the one below it is created, so there is no place for the file or
    // for a temporary one.
    if (fixture == u"missing") {
        path = folder + QStringLiteral("/absent/System.dat");
    } else {
        QVERIFY(QDir().mkpath(folder));
        if (fixture == u"full") {
            // A small file system of its own, filled up after the old settings are in place.
            QVERIFY2(::mount("tmpfs", qPrintable(folder), "tmpfs", 0, "size=64k") == 0,
                     "mounting a tmpfs needs root");
            // Noted right after the mount, so that cleanup releases it even if a later check ends
            // the test.
            m_mounts.append(folder);
        }
        // 251 letters and ".dat" make 255, so a temporary name formed by adding to this one is too
        // long.
        if (fixture == u"longname")   // the longest name the file system takes
            path = folder + u'/' + QString(255 - 4, u'n') + QStringLiteral(".dat");
        // On the small file system this must come before the filler, which leaves no room for it.
        WriteBytes(path, old);
        if (fixture == u"full") {
            QFile filler(folder + QStringLiteral("/filler"));
            // Unbuffered, so that each write reports what the file system took. The loop ends at
            // the first short or failed write, when the 64k are used up.
            QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
            const QByteArray block(4096, 'x');
            while (filler.write(block) == block.size()) {}
        }
        if (fixture == u"readonly") {
            // Folder permissions do not stop root: a file system mounted read-only stops everyone.
            QVERIFY2(::mount("tmpfs", qPrintable(folder), "tmpfs", 0, "size=64k") == 0,
                     "mounting a tmpfs needs root");
            m_mounts.append(folder);
            // The new mount hides the file written above, so the old settings are written again
            // inside it, before the remount forbids writing.
            WriteBytes(path, old);
            // MS_REMOUNT changes the existing mount and adds no second one, so one entry in
            // m_mounts is enough.
            QVERIFY(::mount("tmpfs", qPrintable(folder), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0);
        }
    }

    Settings s = DefaultSettings(kDocs);
    try {
        SaveSettings(s, path);
        // QFAIL leaves the test, so the checks after the try block run only once an Error has been
        // caught.
        QFAIL("the save reported success");
    } catch (const Error &e) {
        QCOMPARE(e.message(), QStringLiteral("Unable to write to ") + path);
    }
    if (fixture != u"missing") {
        QCOMPARE(ReadBytes(path), old);
        // The full file system holds the settings and the filler, the others just the settings.
        // Anything beyond that is a leftover of the save, and hidden files are counted because a
        // temporary name may begin with a dot.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), fixture == u"full" ? 2 : 1);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

void TestSettings::settingsFileName_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("name");
    // Blanks and the slash are removed and the letters lowered before "System.dat" is added, so
    // the title cannot bring a folder separator into the name.
    QTest::newRow("blanks and slash") << "Sample Tool / Pro" << "sampletoolproSystem.dat";
    QTest::newRow("empty") << "" << "System.dat";
    QTest::newRow("backslash") << "A\\B" << "abSystem.dat";
    QTest::newRow("product") << "PDF Batch Converter" << "pdfbatchconverterSystem.dat";
    // The umlauts keep their capitals while the T is lowered, so the name does not depend on case
    // rules beyond ASCII.
    QTest::newRow("only ASCII lowered") << QString::fromUtf8("ÄÖ Tool") << QString::fromUtf8("ÄÖtoolSystem.dat");
}

void TestSettings::settingsFileName()
{
    QFETCH(QString, title);
    QFETCH(QString, name);
    QCOMPARE(SettingsFileName(title), name);
}

void TestSettings::shellFolders()
{
    const QString config = m_dir.filePath("home/.config");
    QCOMPARE(GetShellFolder(QStringLiteral("AppData")), config);
    QVERIFY(QDir().mkpath(m_dir.filePath("home/Documents")));
    QCOMPARE(GetShellFolder(QStringLiteral("Personal")), m_dir.filePath("home/Documents"));
    // Favorites has no folder of its own here, so the home folder is the answer.
    QCOMPARE(GetShellFolder(QStringLiteral("Favorites")), m_dir.filePath("home"));
}

void TestSettings::dataFolder_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("relative");   // below the config folder
    QTest::newRow("title") << "PDF Batch Converter" << "PDF Batch Converter/";
    // A slash would split the title into nested folders, so the config folder itself is used,
    // shown here by an empty relative path. A usable title keeps its capitals and blanks, unlike
    // in the settings file name.
    QTest::newRow("slash in title falls back") << "Sample Tool / Pro" << "";
    QTest::newRow("empty title") << "" << "";
}

void TestSettings::dataFolder()
{
    QFETCH(QString, title);
    QFETCH(QString, relative);
    const QString config = m_dir.filePath("home/.config");
    // A fresh account may have no config folder yet.
    QVERIFY(QDir(config).removeRecursively());

    // Has to create the missing config folder too, and returns a path ending in a slash, so a file
    // name can be added directly.
    const QString folder = SetUpDataFolder(title);
    QCOMPARE(folder, config + u'/' + relative);
    QVERIFY(QFileInfo(folder).isDir());

    // The settings file can be created there.
    Settings s = DefaultSettings(kDocs);
    // False again means that no file was there yet. For "PDF Batch Converter" the path ends in
    // "PDF Batch Converter/pdfbatchconverterSystem.dat".
    QVERIFY(!LoadSettings(s, folder + SettingsFileName(title)));
}

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
