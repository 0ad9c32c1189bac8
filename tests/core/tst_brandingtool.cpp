/*
 * Runs the branding command-line tool as a separate process and judges it by its exit code, its
 * error text and the files it writes. A round trip encodes a text, decodes it again and also reads
 * the stored file through the library, so the tool and the program's reader are held to the same
 * format. The last test reads the branding file named by the BRANDING_FILE macro and checks its
 * values.
 */
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "core/Branding.h"

using namespace core;

class TestBrandingTool : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // An exitCode of -1 means the tool did not start, did not finish in time or crashed. The tests
    // expect only 0, 1 or 2, so it can't pass for a real result.
    struct Run {
        int exitCode;
        QString err;
    };

    // BRANDINGTOOL is the path of the tool and has to be defined by the build. The arguments go to
    // the process as a list, with no shell in between.
    static Run brandingtool(const QStringList &args)
    {
        QProcess p;
        p.start(QStringLiteral(BRANDINGTOOL), args);
        // The wait comes first because the exit status means something only once the process has
        // ended. A crash can leave any exit code, so it is sorted out here.
        if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit)
            return {-1, QStringLiteral("did not finish")};
        return {p.exitCode(), QString::fromLocal8Bit(p.readAllStandardError())};
    }

    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    // A file that can't be opened reads as empty, so comparing it with non-empty text fails as it
    // should.
    static QByteArray read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void roundTrip();
    void refusesUnstorableLine();
    void failures_data();
    void failures();
    void builtBrandingFile();
};

void TestBrandingTool::roundTrip()
{
    const QByteArray plain = "; variant\r\n[SYSTEM]\r\nName=Sample Tool\r\nToExcel=0\nSkin=Caf\xc3\xa9\n";
    const QString in = write("variant.ini", plain);
    const QString stored = m_dir.filePath("PDF.dll");
    const QString back = m_dir.filePath("back.ini");

    Run r = brandingtool({QStringLiteral("encode"), in, stored});
    QCOMPARE(r.exitCode, 0);
    QVERIFY(read(stored) != plain);
    r = brandingtool({QStringLiteral("decode"), stored, back});
    QCOMPARE(r.exitCode, 0);
    // The comparison is byte for byte, so the mix of CR LF and LF breaks must survive both runs.
    QCOMPARE(read(back), plain);

    // What the tool writes is what the program reads.
    const IniText ini = ReadBrandingFile(stored);
    QCOMPARE(BrandingTitle(ini), QStringLiteral("Sample Tool"));
    const Branding b = BrandingFrom(ini);
    QVERIFY(!b.ToExcel);
    QCOMPARE(b.Skin, QString::fromUtf8("Café"));
}

void TestBrandingTool::refusesUnstorableLine()
{
    const QString in = write("bad.ini", "[SYSTEM]\nName=Tool\nCopyright=\xf5 us\n");
    const QString out = m_dir.filePath("bad.dll");
    const Run r = brandingtool({QStringLiteral("encode"), in, out});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(QStringLiteral("Line 3")), qPrintable(r.err));
    QVERIFY2(r.err.contains(in), qPrintable(r.err));
    // A refused input must not leave an output file behind, not even an empty one.
    QVERIFY(!QFile::exists(out));
}

// Exit code 2 together with the usage text stands for a malformed command line, and 1 for a
// well-formed command that failed, whose message names the file.
void TestBrandingTool::failures_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    QTest::newRow("no arguments") << QStringList{} << 2 << "Usage:";
    QTest::newRow("unknown verb") << QStringList{"pack", "a", "b"} << 2 << "Usage:";
    QTest::newRow("missing output") << QStringList{"encode", "a.ini"} << 2 << "Usage:";
    QTest::newRow("missing input") << QStringList{"decode", "/nonexistent/PDF.dll", "out.ini"} << 1
                                   << "/nonexistent/PDF.dll";
}

void TestBrandingTool::failures()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    const Run r = brandingtool(args);
    QCOMPARE(r.exitCode, exitCode);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
}

// These values are fixed by the branding source and the project version, so a change to either
// must be matched here.
void TestBrandingTool::builtBrandingFile()
{
    const IniText ini = ReadBrandingFile(QStringLiteral(BRANDING_FILE));
    QCOMPARE(BrandingTitle(ini), QStringLiteral("PDF Batch Converter"));
    const Branding b = BrandingFrom(ini);
    QCOMPARE(b.Version, QStringLiteral(PROJECT_VERSION_TEXT));
    QCOMPARE(b.Copyright, QStringLiteral("PDF Batch Converter developers"));
    QCOMPARE(b.formatsOffered(), 5);
}

QTEST_GUILESS_MAIN(TestBrandingTool)
#include "tst_brandingtool.moc"
