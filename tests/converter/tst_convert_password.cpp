// Documents that need a password: the password comes as one line on standard input.
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include "ConverterRun.h"
#include "PdfFixtures.h"

using namespace fixtures;

// Encrypts small PDFs with a known password, runs the converter on them and checks the exit code,
// the files written and the error text. QtTest calls each test once per row of the _data slot that
// shares its name, so a new case is normally just a new row. The first pair hands the converter a
// finite input through runConverter; the second drives QProcess itself, for input that never comes
// or never ends.
class TestConvertPassword : public QObject {
    Q_OBJECT
private slots:
    void passwordOnStandardInput_data();
    void passwordOnStandardInput();
    void inputThatGivesNoLine_data();
    void inputThatGivesNoLine();
};

void TestConvertPassword::passwordOnStandardInput_data()
{
    QTest::addColumn<int>("cipher");
    QTest::addColumn<QByteArray>("password");   // the document's user password
    QTest::addColumn<QByteArray>("input");      // standard input
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("reason");

    // Held as int in the table; the test casts it back to WriteOptions::Cipher.
    const int aes = int(WriteOptions::Cipher::Aes256);
    const int rc4 = int(WriteOptions::Cipher::Rc4_128);
    for (const auto &[cipherName, cipher] : {std::pair{"AES-256", aes}, std::pair{"RC4", rc4}}) {
        const char *name = cipherName; // a lambda may capture a structured binding from clang 16 on
        // Returns the row by reference so that the values streamed after the call land in that
        // row. The eight calls below run once per cipher, which makes 16 rows.
        auto row = [&](const char *what) -> QTestData & { return QTest::addRow("%s, %s", name, what); };
        row("right") << cipher << QByteArray("s3cret pass") << QByteArray("s3cret pass\n") << 0 << "";
        // End of input ends the line as well as a line feed does.
        row("right, no line end") << cipher << QByteArray("s3cret pass") << QByteArray("s3cret pass")
                                  << 0 << "";
        row("right, CR LF and more lines") << cipher << QByteArray("s3cret pass")
                                           << QByteArray("s3cret pass\r\nother\n") << 0 << "";
        // The input is a prefix of the real password, so a partial match must not open the
        // document.
        row("wrong") << cipher << QByteArray("s3cret pass") << QByteArray("s3cret\n") << 4
                     << "the password is wrong";
        row("second line only is right") << cipher << QByteArray("s3cret pass")
                                         << QByteArray("x\ns3cret pass\n") << 4 << "the password is wrong";
        row("none") << cipher << QByteArray("s3cret pass") << QByteArray() << 4
                    << "the document needs a password";
        // An empty line counts as no password given, hence the same reason as for no input at all.
        row("empty line") << cipher << QByteArray("s3cret pass") << QByteArray("\n") << 4
                          << "the document needs a password";
        // The line is 11 + 5000 = 5011 bytes before its line feed. It starts with the right
        // password, yet must not pass, neither by trimming the spaces nor by cutting the line
        // short.
        row("the right one in a line past 4 KiB") << cipher << QByteArray("s3cret pass")
                                                  << QByteArray("s3cret pass") + QByteArray(5000, ' ') + "\n"
                                                  << 4 << "the password is wrong";
    }
    QTest::addRow("AES-256, UTF-8 password") << aes << QByteArray("pässwörd ✓")
                                             << QByteArray("pässwörd ✓\n") << 0 << "";
}

// Converts the same locked file in both modes, so each row starts the converter twice.
void TestConvertPassword::passwordOnStandardInput()
{
    QFETCH(int, cipher);
    QFETCH(QByteArray, password);
    QFETCH(QByteArray, input);
    QFETCH(int, exitCode);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    const QString pdf = dir.filePath("locked.pdf");
    WriteOptions o;
    o.userPassword = password.toStdString();
    o.cipher = WriteOptions::Cipher(cipher);
    writePdf(pdf.toStdString(), {samplePage(1, 300, 200, false), samplePage(2, 300, 200, false)}, o);

    const QString out = dir.filePath("out");
    for (const QString mode : {"IMAGE", "MultipageTIFF"}) {
        ConverterArgs args(mode, pdf, out + "/r." + mode);
        args.set(16, "PNG").set(17, "30").set(21, "30");
        const ConverterResult r = runConverter(args.values, {}, input);
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY(!r.crashed);
        // The password shows nowhere, not even in an error line.
        QVERIFY(!r.out.contains(password) && !r.err.contains(password));
        // In the "wrong" row the input is only "s3cret", which the check for the full password
        // would miss if it were echoed.
        QVERIFY(!r.out.contains("s3cret") && !r.err.contains("s3cret"));
        if (exitCode == 0) {
            QVERIFY2(r.err.isEmpty(), r.err.constData());
            // IMAGE writes one numbered file per page; MultipageTIFF puts both pages into the one
            // file named in the arguments.
            const QStringList expected = mode == "IMAGE" ? QStringList{"r-1.png", "r-2.png"}
                                                         : QStringList{"r.MultipageTIFF"};
            QCOMPARE(listTree(out), expected);
            // The second mode must start without this folder: its files would spoil the next
            // listing.
            QVERIFY(QDir(out).removeRecursively());
        } else {
            // Compares the whole list, so a second error line fails the test too.
            QCOMPARE(r.errorLines(), QStringList{"error: cannot open \"" + pdf + "\": " + reason});
            QVERIFY(!QDir(out).exists());
        }
    }
}

void TestConvertPassword::inputThatGivesNoLine_data()
{
    QTest::addColumn<bool>("userPassword");   // else an owner password only
    QTest::addColumn<QString>("input");       // "silent": a pipe left open; else a file
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("error");
    // A converter that waited for a line would hang.
    QTest::newRow("owner password only, input left open and silent") << false << "silent" << 0 << "";
    // A never-ending line: the converter reads a bounded part of it and gives up.
    QTest::newRow("endless input") << true << "/dev/zero" << 4 << "the password is wrong";
}

// Locks a one-page file with either a user or an owner password and requires the converter to
// finish by itself.
void TestConvertPassword::inputThatGivesNoLine()
{
    QFETCH(bool, userPassword);
    QFETCH(QString, input);
    QFETCH(int, exitCode);
    QFETCH(QString, error);
    QTemporaryDir dir;
    const QString pdf = dir.filePath("locked.pdf");
    WriteOptions o;
    (userPassword ? o.userPassword : o.ownerPassword) = "s3cret pass";
    writePdf(pdf.toStdString(), {samplePage(1, 300, 200, false)}, o);
    QProcess p;
    ConverterArgs args("IMAGE", pdf, dir.filePath("r.IMAGE"));
    args.set(16, "PNG").set(17, "30");
    // For "silent" nothing is redirected: QProcess keeps the write end of the pipe open, and a
    // read would block until the wait below times out and fails the test.
    if (input != "silent")
        p.setStandardInputFile(input);
    p.start(converterPath(), args.values);
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), exitCode);
    if (exitCode == 0)
        QVERIFY(QFile::exists(dir.filePath("r.png")));
    else
        QCOMPARE(QString::fromUtf8(p.readAllStandardError()), "error: cannot open \"" + pdf + "\": " + error + "\n");
}

QTEST_GUILESS_MAIN(TestConvertPassword)
#include "tst_convert_password.moc"
