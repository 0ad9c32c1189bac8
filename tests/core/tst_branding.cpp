/*
 * Checks how branding text is parsed, stored and turned into settings, along with the number and
 * path helpers beside it. Plain INI text goes through EncodeBranding into a file, ReadBrandingFile
 * brings it back as an IniText, and BrandingFrom and BrandingTitle take their values from that.
 * Table-driven tests pair a _data slot, which fills rows, with a slot of the same name that Qt
 * Test runs once per row. The tests that need files write them into one temporary folder that
 * lives as long as the test object.
 */
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "core/Branding.h"
#include "core/Error.h"
#include "core/NumberSyntax.h"
#include "core/PathUtils.h"

using namespace core;

class TestBranding : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Returns a value, so QVERIFY, which expands to a plain return, can't be used here; qFatal
    // ends the whole run instead. A short write counts as a failure too. Writing the same name
    // again replaces the earlier content, which lets the rows of one test share a file name.
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write fixture %s", qPrintable(path));
        return path;
    }

private slots:
    void numberSyntax_data();
    void numberSyntax();
    void iniRules_data();
    void iniRules();
    void switches_data();
    void switches();
    void storedFile();
    void unstoredFileGivesDefaults_data();
    void unstoredFileGivesDefaults();
    void missingFileNamesPathAndReason();
    void encodeRefusesUnstorableBytes_data();
    void encodeRefusesUnstorableBytes();
    void encodeDecodeRoundTrip();
    void addTrailingBackslash_data();
    void addTrailingBackslash();
    void nameAndFolderSplit_data();
    void nameAndFolderSplit();
    void pdfExtension_data();
    void pdfExtension();
};

// Rows with valid set to false carry 0 only to fill the column; the test doesn't compare it.
void TestBranding::numberSyntax_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("value");

    QTest::newRow("decimal") << "120" << true << 120;
    QTest::newRow("zero") << "0" << true << 0;
    QTest::newRow("minus") << "-5" << true << -5;
    QTest::newRow("plus") << "+7" << true << 7;
    // Blanks are accepted in front of a number but not behind it, as the "trailing blank" row
    // shows.
    QTest::newRow("leading blanks") << "  42" << true << 42;
    QTest::newRow("0x") << "0x10" << true << 16;
    QTest::newRow("0X mixed case digits") << "0X1f" << true << 31;
    QTest::newRow("dollar") << "$ff" << true << 255;
    QTest::newRow("x") << "x10" << true << 16;
    QTest::newRow("X") << "X10" << true << 16;
    QTest::newRow("negative hex") << "-0x10" << true << -16;
    QTest::newRow("int max") << "2147483647" << true << 2147483647;
    // Written as a subtraction because 2147483648 does not fit an int, so the minimum has no
    // direct int literal.
    QTest::newRow("int min") << "-2147483648" << true << int(-2147483647 - 1);
    QTest::newRow("hex max") << "$7FFFFFFF" << true << 2147483647;
    QTest::newRow("above int max") << "2147483648" << false << 0;
    QTest::newRow("below int min") << "-2147483649" << false << 0;
    // 0x80000000 is 2147483648, one above the int maximum. It must be refused, not wrapped round
    // to -2147483648.
    QTest::newRow("hex above int max") << "0x80000000" << false << 0;
    QTest::newRow("huge") << "99999999999999999999" << false << 0;
    QTest::newRow("trailing letters") << "12abc" << false << 0;
    QTest::newRow("trailing blank") << "1 " << false << 0;
    QTest::newRow("fraction") << "1.5" << false << 0;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("blanks only") << "   " << false << 0;
    QTest::newRow("sign only") << "-" << false << 0;
    QTest::newRow("prefix only") << "0x" << false << 0;
    QTest::newRow("dollar only") << "$" << false << 0;
    QTest::newRow("hex digit without prefix") << "ff" << false << 0;
    QTest::newRow("word") << "yes" << false << 0;
    QTest::newRow("two signs") << "--1" << false << 0;
    // U+0663 is a digit by its Unicode category, so a parser that asks QChar::isDigit would let it
    // through; only ASCII digits count.
    QTest::newRow("non-ASCII digit") << QString::fromUtf8("\u0663") << false << 0;
}

// The number is read only when one is expected, because dereferencing an empty optional is
// undefined.
void TestBranding::numberSyntax()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, value);
    const std::optional<qint32> n = ParseIntLiteral(text);
    QCOMPARE(n.has_value(), valid);
    if (valid)
        QCOMPARE(*n, value);
}

// Each row is a small INI text and one lookup in it. The present column separates a key that is
// missing from a key whose value is empty, which is why the lookup returns an optional.
void TestBranding::iniRules_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("value");

    QTest::newRow("plain") << QByteArray("[SYSTEM]\nName=Tool\n") << "SYSTEM" << "Name" << true << "Tool";
    QTest::newRow("lower-case section and key")
        << QByteArray("[system]\nname=Tool\n") << "SYSTEM" << "Name" << true << "Tool";
    QTest::newRow("blanks around name and value")
        << QByteArray("[ SYSTEM ]\n  Name  =  My Tool  \n") << "SYSTEM" << "Name" << true << "My Tool";
    QTest::newRow("control characters stripped")
        << QByteArray("[SYSTEM]\n\tName=Tool\x01\x1f\n") << "SYSTEM" << "Name" << true << "Tool";
    QTest::newRow("comment skipped")
        << QByteArray("[SYSTEM]\n;Name=Old\nName=New\n") << "SYSTEM" << "Name" << true << "New";
    QTest::newRow("indented comment skipped")
        << QByteArray("[SYSTEM]\n   ; Name=Old\n") << "SYSTEM" << "Name" << false << "";
    QTest::newRow("line before section ignored")
        << QByteArray("Name=Early\n[SYSTEM]\nVersion=1\n") << "SYSTEM" << "Name" << false << "";
    // Only the first equals sign separates name from value, so a value such as a link with a query
    // keeps its own equals signs.
    QTest::newRow("first equals splits")
        << QByteArray("[SYSTEM]\nName=a=b\n") << "SYSTEM" << "Name" << true << "a=b";
    QTest::newRow("empty value is present")
        << QByteArray("[SYSTEM]\nName=\n") << "SYSTEM" << "Name" << true << "";
    QTest::newRow("line without equals")
        << QByteArray("[SYSTEM]\nName\n") << "SYSTEM" << "Name" << false << "";
    QTest::newRow("other section")
        << QByteArray("[OTHER]\nName=Tool\n") << "SYSTEM" << "Name" << false << "";
    QTest::newRow("key after another section")
        << QByteArray("[SYSTEM]\nVersion=1\n[OTHER]\nName=Tool\n") << "SYSTEM" << "Name" << false << "";
    // A lone CR, a lone LF and a CR LF pair each end a line, and the last line needs no break at
    // all, as the next row shows.
    QTest::newRow("CR breaks")
        << QByteArray("[SYSTEM]\rVersion=1\rName=Tool\r") << "SYSTEM" << "Name" << true << "Tool";
    QTest::newRow("CR LF breaks")
        << QByteArray("[SYSTEM]\r\nVersion=1\r\nName=Tool") << "SYSTEM" << "Name" << true << "Tool";
    // The explicit length carries the zero byte into the array. Built from the literal alone, the
    // QByteArray would end at that byte and the parser would never meet it.
    QTest::newRow("zero byte ends the text")
        << QByteArray("[SYSTEM]\nName=To\0ol\nVersion=1\n", 27) << "SYSTEM" << "Name" << true << "To";
    QTest::newRow("nothing after the zero byte")
        << QByteArray("[SYSTEM]\nName=Tool\n\0Version=1\n", 30) << "SYSTEM" << "Version" << false << "";
    QTest::newRow("UTF-8 value")
        << QByteArray("[SYSTEM]\nName=Caf\xc3\xa9\n") << "SYSTEM" << "Name" << true << QString::fromUtf8("Café");
}

void TestBranding::iniRules()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(bool, present);
    QFETCH(QString, value);
    const std::optional<QString> v = IniText::parse(text).value(section, key);
    QCOMPARE(v.has_value(), present);
    if (present)
        QCOMPARE(*v, value);
}

// A switch is off only when its value parses as the number zero, in whichever notation. A missing
// key, an empty value, a word such as "false" and a number out of range all leave it on.
void TestBranding::switches_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("word");

    QTest::newRow("missing") << QByteArray() << true;
    QTest::newRow("0") << QByteArray("ToWord=0") << false;
    QTest::newRow("0x0") << QByteArray("ToWord=0x0") << false;
    QTest::newRow("$0") << QByteArray("ToWord=$0") << false;
    QTest::newRow("-0") << QByteArray("ToWord=-0") << false;
    QTest::newRow("0 with blanks") << QByteArray("ToWord =  0  ") << false;
    QTest::newRow("lower-case key") << QByteArray("toword=0") << false;
    QTest::newRow("1") << QByteArray("ToWord=1") << true;
    QTest::newRow("2") << QByteArray("ToWord=2") << true;
    QTest::newRow("-1") << QByteArray("ToWord=-1") << true;
    QTest::newRow("false") << QByteArray("ToWord=false") << true;
    QTest::newRow("yes") << QByteArray("ToWord=yes") << true;
    QTest::newRow("empty") << QByteArray("ToWord=") << true;
    // 4294967296 is 2 to the power of 32, so its low 32 bits are all zero. Cutting it down to an
    // int would read as 0 and turn the switch off; the range check must refuse it first.
    QTest::newRow("out of range") << QByteArray("ToWord=4294967296") << true;
}

void TestBranding::switches()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, word);
    // The line under test is placed inside [SYSTEM] ahead of ToExcel=0, so a malformed line that
    // swallowed its successor would show up as ToExcel being on.
    const Branding b = BrandingFrom(IniText::parse("[SYSTEM]\n" + line + "\nToExcel=0\n"));
    QCOMPARE(b.ToWord, word);
    // The neighbours are read independently of the switch under test.
    QCOMPARE(b.ToExcel, false);
    QCOMPARE(b.ToHTML, true);
    // ToExcel is off and HTML, Image and TIFF are on by default, which makes three; Word adds the
    // fourth when its switch is on.
    QCOMPARE(b.formatsOffered(), 3 + int(word));
}

void TestBranding::storedFile()
{
    // Mixes CR LF, CR and LF breaks, a lower-case section name and padded values, so the rules
    // tested one by one above also have to hold together after encoding. ToWord, ToExcel and
    // ToImage are left out on purpose: they must come back as on.
    const QByteArray plain = "; product\r\n[system]\r\nName =  Sample Tool  \r\nVersion=2.5\rCopyright=Us\n"
                             "HelpContectLink=https://example.org/help\nHelpHowTosTutorialVideosLink=v\n"
                             "HelpHomePageLink=h\nHelpMoreFreeToolsLink=m\nHelpCheckForUpdatesLink=u\n"
                             "HelpSupportLink=s\nSkin=Fusion\nToHTML=0\nToTIFF=$0\n";
    // Text after a stored zero byte is not read.
    const QByteArray stored = EncodeBranding(plain) + '\0' + EncodeBranding("ToWord=0\n");
    const IniText ini = ReadBrandingFile(writeFile("PDF.dll", stored));

    QCOMPARE(BrandingTitle(ini), QStringLiteral("Sample Tool"));
    const Branding b = BrandingFrom(ini);
    QCOMPARE(b.Version, QStringLiteral("2.5"));
    QCOMPARE(b.Copyright, QStringLiteral("Us"));
    QCOMPARE(b.HelpContectLink, QStringLiteral("https://example.org/help"));
    QCOMPARE(b.HelpHowTosTutorialVideosLink, QStringLiteral("v"));
    QCOMPARE(b.HelpHomePageLink, QStringLiteral("h"));
    QCOMPARE(b.HelpMoreFreeToolsLink, QStringLiteral("m"));
    QCOMPARE(b.HelpCheckForUpdatesLink, QStringLiteral("u"));
    QCOMPARE(b.HelpSupportLink, QStringLiteral("s"));
    QCOMPARE(b.Skin, QStringLiteral("Fusion"));
    QVERIFY(b.ToWord);
    QVERIFY(b.ToExcel);
    QVERIFY(!b.ToHTML);
    QVERIFY(b.ToImage);
    QVERIFY(!b.ToTIFF);
}

// Content that was not stored by EncodeBranding must not fail and must not leak values. Decoding
// complements the bytes between line breaks, so plain INI text turns into bytes in which no
// [SYSTEM] section is found.
void TestBranding::unstoredFileGivesDefaults_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("plain text") << QByteArray("[SYSTEM]\nName=Plain\nToWord=0\nToExcel=0\n");
    // The length of 18 keeps the three zero bytes in the middle, where the literal alone would be
    // cut off.
    QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR\xff\xfe", 18);
    QTest::newRow("stored without SYSTEM") << EncodeBranding("[OTHER]\nName=X\nToWord=0\n");
}

void TestBranding::unstoredFileGivesDefaults()
{
    QFETCH(QByteArray, bytes);
    const IniText ini = ReadBrandingFile(writeFile("unstored.dll", bytes));
    QCOMPARE(BrandingTitle(ini), QString());
    const Branding b = BrandingFrom(ini);
    QCOMPARE(b.Version, QString());
    QCOMPARE(b.Skin, QString());
    // With no value read, all five formats are on offer.
    QCOMPARE(b.formatsOffered(), 5);
}

void TestBranding::missingFileNamesPathAndReason()
{
    const QString path = m_dir.filePath("absent/PDF.dll");
    try {
        ReadBrandingFile(path);
        QFAIL("no error for a missing branding file");
    } catch (const Error &e) {
        QVERIFY2(e.message().contains(path), qPrintable(e.message()));
        // Opening the same path again produces the system's own wording of the reason, so the
        // check doesn't depend on the language or platform of the message.
        QFile probe(path);
        QVERIFY(!probe.open(QIODevice::ReadOnly));
        QVERIFY2(e.message().contains(probe.errorString()), qPrintable(e.message()));
    }
}

void TestBranding::encodeRefusesUnstorableBytes_data()
{
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<QString>("line");
    QTest::newRow("0xF2 on line 1") << QByteArray("Name=\xf2") << "Line 1 ";
    QTest::newRow("0xF5 after CR LF") << QByteArray("[SYSTEM]\r\nName=\xf5") << "Line 2 ";
    QTest::newRow("0xFF after CR and LF") << QByteArray("a\rb\nName=\xff\n") << "Line 3 ";
}

void TestBranding::encodeRefusesUnstorableBytes()
{
    QFETCH(QByteArray, plain);
    QFETCH(QString, line);
    try {
        EncodeBranding(plain);
        QFAIL("an unstorable byte was encoded");
    } catch (const Error &e) {
        QVERIFY2(e.message().startsWith(line), qPrintable(e.message()));
    }
}

void TestBranding::encodeDecodeRoundTrip()
{
    // 0xF1, 0xF3 and 0xFE lie right next to the refused bytes and must pass; they are stored as
    // 0x0E, 0x0C and 0x01.
    QByteArray plain = "[SYSTEM]\r\nName=Caf\xc3\xa9 \x01\rVersion=1\n\nCopyright=\xf1\xf3\xfe\n";
    const QByteArray stored = EncodeBranding(plain);
    QCOMPARE(stored.size(), plain.size());
    QVERIFY(!stored.contains('\0'));
    // Equal counts show that line breaks are stored as they are and that no complemented byte has
    // turned into a new one.
    QCOMPARE(stored.count('\r'), plain.count('\r'));
    QCOMPARE(stored.count('\n'), plain.count('\n'));
    QCOMPARE(DecodeBranding(stored), plain);
    QCOMPARE(ComplementLine(ComplementLine(plain)), plain);
    // The bare complement refuses nothing: 0x41 becomes 0xBE, 0x00 becomes 0xFF and 0xFF becomes
    // 0x00. The check for unstorable bytes is thus up to EncodeBranding.
    QCOMPARE(ComplementLine(QByteArray("A\x00\xff", 3)), QByteArray("\xbe\xff\x00", 3));
}

// Despite the name, the separator added is "/". A backslash is an ordinary character in a name
// here, so a folder that ends in one still gets its slash.
void TestBranding::addTrailingBackslash_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("expected");
    QTest::newRow("appends") << "/home/u/App" << "/home/u/App/";
    QTest::newRow("keeps one") << "/home/u/App/" << "/home/u/App/";
    QTest::newRow("root") << "/" << "/";
    QTest::newRow("keeps two") << "/home/u//" << "/home/u//";
    QTest::newRow("backslash is a name character") << "/a\\" << "/a\\/";
    // Adding a slash to an empty folder would turn "no folder" into the root folder.
    QTest::newRow("empty stays empty") << "" << "";
}

void TestBranding::addTrailingBackslash()
{
    QFETCH(QString, folder);
    QFETCH(QString, expected);
    QCOMPARE(AddTrailingBackslash(folder), expected);
}

// In each row folder and name joined together give the path again, since the folder keeps its
// closing slash. The extension starts at the last dot and includes it.
void TestBranding::nameAndFolderSplit_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("ext");
    QTest::newRow("plain") << "/in/a.b.pdf" << "a.b.pdf" << "/in/" << ".pdf";
    QTest::newRow("colon in name") << "/in/c:x.pdf" << "c:x.pdf" << "/in/" << ".pdf";
    QTest::newRow("backslash in name") << "/in/a\\b.pdf" << "a\\b.pdf" << "/in/" << ".pdf";
    // The search for the dot must stop at the last slash; otherwise the extension would come out
    // as ".d/readme".
    QTest::newRow("dot in folder only") << "/in.d/readme" << "readme" << "/in.d/" << "";
    QTest::newRow("bare name") << "a.PDF" << "a.PDF" << "" << ".PDF";
    QTest::newRow("trailing dot") << "/in/a." << "a." << "/in/" << ".";
}

void TestBranding::nameAndFolderSplit()
{
    QFETCH(QString, path);
    QFETCH(QString, name);
    QFETCH(QString, folder);
    QFETCH(QString, ext);
    QCOMPARE(ExtractFileName(path), name);
    QCOMPARE(ExtractFileDir(path), folder);
    QCOMPARE(ExtractFileExt(path), ext);
}

// The whole extension is compared, dot included and case ignored. Nothing is trimmed, so ".pdf "
// with a blank is not a match.
void TestBranding::pdfExtension_data()
{
    QTest::addColumn<QString>("ext");
    QTest::addColumn<bool>("pdf");
    QTest::newRow(".pdf") << ".pdf" << true;
    QTest::newRow(".PDF") << ".PDF" << true;
    QTest::newRow(".Pdf") << ".Pdf" << true;
    QTest::newRow(".pdfx") << ".pdfx" << false;
    QTest::newRow(".bak") << ".bak" << false;
    QTest::newRow("no dot") << "pdf" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("trailing blank") << ".pdf " << false;
}

void TestBranding::pdfExtension()
{
    QFETCH(QString, ext);
    QFETCH(bool, pdf);
    QCOMPARE(IsPdfExtension(ext), pdf);
}

// Supplies a main with a QCoreApplication, so no display is needed. The include below it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestBranding)
#include "tst_branding.moc"
