// Damaged input, pages that cannot be rendered, budgets, cancellation and thread-count
// independence of Convert.dll.
#include <algorithm>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <tiffio.h>

#include "ConverterRun.h"
#include "PdfFixtures.h"

using namespace fixtures;

namespace {

// Three pages; the second is a page-tree node that contains itself.
std::string pdfWithCyclicSecondPage()
{
    // Objects are numbered by their position in the list, starting at 1. Kids therefore names
    // object 3 (the page), object 5 (the node whose only kid is itself) and object 3 again, so
    // pages 1 and 3 are the same page and only page 2 can fail.
    const std::string content = streamObject("0 0 1 rg 10 10 100 100 re f");
    return rawPdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 5 0 R 3 0 R] /Count 3 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>",
        content,
        "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R] /Count 1 >>",
    });
}

// Pages that are all cycles: nothing can be rendered.
std::string pdfWithoutRenderablePages()
{
    // Object 3 is both entries of the page list and its own only kid. Listing it twice gives two
    // failing pages, which is why noPageConvertedLeavesNothing expects two warnings.
    return rawPdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 3 0 R] /Count 2 >>",
        "<< /Type /Pages /Parent 2 0 R /Kids [3 0 R] /Count 1 >>",
    });
}

// Page 1 draws a form that draws the next one ten times, seven levels deep: a million shapes
// from a few hundred bytes. Page 2 is plain.
std::string pdfWithSlowFirstPage()
{
    // The six objects here are fixed, so the first form pushed by the loop becomes object 7, the
    // number that page 1 binds to /X. Adding an object here means changing that 7 as well.
    std::vector<std::string> objs = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 5 0 R "
        "/Resources << /XObject << /X 7 0 R >> >> >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 6 0 R >>",
        streamObject("/X Do"),
        streamObject("0 0 1 rg 100 100 200 200 re f"),
    };
    // Levels 0 to 5 each draw the next form ten times and level 6 draws one triangle, which gives
    // 10^6 triangles. Each further level multiplies the work by ten but adds only one object.
    const int levels = 7;
    for (int level = 0; level < levels; ++level) {
        // Number of the form about to be pushed: six objects exist at level 0, so it is 7, and the
        // form it draws is self + 1 = 8.
        const int self = int(objs.size()) + 1;
        std::string body;
        std::string res;
        if (level == levels - 1) {
            // The deepest form paints directly and leaves res empty, which ends the chain. Any
            // reference from here would name an object that does not exist.
            body = "0.2 0.4 0.6 rg 0 0 m 30 0 l 15 25 l h f";
        } else {
            // q and Q enclose each copy so that its scale and offset do not carry over to the next
            // of the ten. The scale does build up with depth: after six levels it is 0.55^6, about
            // 0.028, so the 30 point triangle ends up less than a point wide.
            for (int i = 0; i < 10; ++i)
                body += "q 0.55 0 0 0.55 " + std::to_string(i * 5) + " " + std::to_string(i * 7) +
                        " cm /Y Do Q\n";
            res = "/Resources << /XObject << /Y " + std::to_string(self + 1) + " 0 R >> >>";
        }
        objs.push_back(streamObject(body, "/Type /XObject /Subtype /Form /BBox [0 0 612 792] " + res));
    }
    return rawPdf(objs);
}

// Maps each name below the folder to the SHA-256 of its content. The map is ordered by name, so
// two folders compare equal whatever order their files were written or listed in.
QMap<QString, QByteArray> fileHashes(const QString &folder)
{
    QMap<QString, QByteArray> hashes;
    for (const QString &name : listTree(folder)) {
        // Entries that cannot be opened for reading, such as subfolders, get no hash. Callers
        // should check the number of entries too, because two empty maps are equal.
        QFile f(folder + "/" + name);
        if (f.open(QIODevice::ReadOnly))
            hashes[name] = QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    }
    return hashes;
}

} // namespace

// Runs the converter as a separate process on PDFs built for each test, then judges it by exit
// code, error output and the files left behind. Qt Test calls initTestCase first and each _data
// function before the test of the same name, which then runs once per row. Every test works in its
// own temporary folder, so no test sees another's files.
class TestConvertRobustness : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void damagedInput_data();
    void damagedInput();
    void unrenderablePageIsSkipped_data();
    void unrenderablePageIsSkipped();
    void noPageConvertedLeavesNothing_data();
    void noPageConvertedLeavesNothing();
    void pageTooLarge_data();
    void pageTooLarge();
    void slowPageIsAbandoned();
    void terminationLeavesNothing_data();
    void terminationLeavesNothing();
    void outputIndependentOfThreadCount_data();
    void outputIndependentOfThreadCount();
    void outputNeverReplacesTheInput();
    void unwritableOutputEndsTheRun_data();
    void unwritableOutputEndsTheRun();

private:
    QTemporaryDir m_dir;
    // Bytes of a valid six-page PDF, filled by initTestCase and only read afterwards. Tests damage
    // or write out copies of it.
    QByteArray m_goodPdf;
};

void TestConvertRobustness::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString path = m_dir.filePath("good.pdf");
    std::vector<Page> pages;
    // Odd pages are 612 by 792 points and even ones 842 by 595, so size and orientation change
    // from each page to the next.
    for (int i = 1; i <= 6; ++i)
        pages.push_back(samplePage(i, i % 2 ? 612 : 842, i % 2 ? 792 : 595));
    writePdf(path.toStdString(), pages);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    m_goodPdf = f.readAll();
}

void TestConvertRobustness::damagedInput_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray good = m_goodPdf;
    QTest::newRow("cut at 30%") << good.left(good.size() * 3 / 10);
    QTest::newRow("cut at 90%") << good.left(good.size() * 9 / 10);
    QTest::newRow("cross-reference table gone") << good.left(good.lastIndexOf("xref"));
    // Writing to this copy detaches it from the shared data, so good and m_goodPdf keep their
    // bytes.
    QByteArray flipped = good;
    // The first 400 bytes stay intact, so the header is still recognised and the damage falls in
    // the body. XOR with a non-zero value changes every byte it touches.
    for (qsizetype i = 400; i < flipped.size(); i += 97)
        flipped[i] = char(flipped[i] ^ 0x5A);
    QTest::newRow("bytes flipped") << flipped;
    QByteArray noise("%PDF-1.5\n");
    quint32 x = 12345;
    for (int i = 0; i < 20000; ++i) {
        // Unsigned arithmetic wraps modulo 2^32, so this generator gives the same noise in every
        // run and a failure can be repeated.
        x = x * 1103515245u + 12345u;
        // The top byte is used because the low bits of such a generator repeat after very short
        // periods.
        noise.append(char(x >> 24));
    }
    QTest::newRow("header and noise") << noise;
}

// Whatever the damage: no crash, no hang, a proper exit code, and output only on success.
void TestConvertRobustness::damagedInput()
{
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString in = dir.filePath("in.pdf");
    writeFile(in.toStdString(), bytes.toStdString());
    // Both modes read the same input but write to a folder of their own, so files from the first
    // run cannot satisfy or spoil the checks on the second.
    for (const QString &mode : {QStringLiteral("IMAGE"), QStringLiteral("MultipageTIFF")}) {
        const QString out = dir.filePath(mode);
        ConverterArgs args(mode, in, out + "/r.tif");
        // Positions 16 and 17 hold the format and resolution for IMAGE, 21 and 23 the resolution
        // and compression for MultipageTIFF. Setting both groups lets one argument list serve
        // either mode.
        args.set(16, "PNG").set(17, "30").set(21, "30").set(23, "CCITT4");
        const ConverterResult r = runConverter(args);
        // Checked before the exit code, which means nothing for a process that crashed.
        QVERIFY(!r.crashed);
        QVERIFY2(r.exitCode == 0 || r.exitCode == 2 || r.exitCode == 3, r.err.constData());
        if (r.exitCode == 0) {
            QVERIFY(!listTree(out).isEmpty());
        } else {
            QCOMPARE(r.errorLines().size(), 1);
            // A failed run may leave the output folder itself, but nothing in it.
            QVERIFY(!QDir(out).exists() || listTree(out).isEmpty());
        }
        // Applies to successful runs too: no name with this marker may remain beside the finished
        // output.
        for (const QString &name : listTree(out))
            QVERIFY2(!name.contains(".pdfbatch-"), qPrintable(name));
    }
}

void TestConvertRobustness::unrenderablePageIsSkipped_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<int>("tiffPages");
    // Image files keep the number of their page, so page 3 is r-3.png even though page 2 produced
    // nothing. A tiffPages of 0 turns off the directory count below.
    QTest::newRow("IMAGE") << "IMAGE" << QStringList{"r-1.png", "r-3.png"} << 0;
    // The TIFF gets no placeholder for the skipped page: three pages in, two directories out.
    QTest::newRow("MultipageTIFF") << "MultipageTIFF" << QStringList{"r.tif"} << 2;
}

void TestConvertRobustness::unrenderablePageIsSkipped()
{
    QFETCH(QString, mode);
    QFETCH(QStringList, files);
    QFETCH(int, tiffPages);
    QTemporaryDir dir;
    const QString in = dir.filePath("in.pdf");
    writeFile(in.toStdString(), pdfWithCyclicSecondPage());
    ConverterArgs args(mode, in, dir.filePath("out/r.tif"));
    args.set(16, "PNG").set(17, "30").set(21, "30");
    const ConverterResult r = runConverter(args);
    QVERIFY2(r.exitCode == 0, r.err.constData());
    // Exactly one warning is allowed, so pages 1 and 3 must convert without complaint.
    QCOMPARE(r.warningLines().size(), 1);
    QVERIFY(r.warningLines().first().startsWith("warning: page 2: "));
    QCOMPARE(listTree(dir.filePath("out")), files);
    if (tiffPages) {
        TIFF *tif = TIFFOpen(dir.filePath("out/r.tif").toLocal8Bit().constData(), "r");
        QVERIFY(tif);
        QCOMPARE(int(TIFFNumberOfDirectories(tif)), tiffPages);
        TIFFClose(tif);
    }
}

void TestConvertRobustness::noPageConvertedLeavesNothing_data()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("IMAGE") << "IMAGE";
    QTest::newRow("MultipageTIFF") << "MultipageTIFF";
}

void TestConvertRobustness::noPageConvertedLeavesNothing()
{
    QFETCH(QString, mode);
    QTemporaryDir dir;
    const QString in = dir.filePath("in.pdf");
    writeFile(in.toStdString(), pdfWithoutRenderablePages());
    ConverterArgs args(mode, in, dir.filePath("out/r.tif"));
    args.set(16, "PNG").set(17, "30").set(21, "30");
    const ConverterResult r = runConverter(args);
    // Skipped pages alone still give exit code 0, as in unrenderablePageIsSkipped. Only when none
    // is left does the run fail with 3, after one warning for each page.
    QCOMPARE(r.exitCode, 3);
    QCOMPARE(r.warningLines().size(), 2);
    QCOMPARE(r.errorLines(), QStringList{"error: no page could be converted"});
    QVERIFY(listTree(dir.filePath("out")).isEmpty());
}

void TestConvertRobustness::pageTooLarge_data()
{
    QTest::addColumn<double>("pageSide"); // points
    QTest::addColumn<QString>("dpi");
    QTest::addColumn<QString>("memoryMb");
    QTest::addColumn<QString>("reason");
    // 14400 points at 2400 dpi is 14400 / 72 * 2400 = 480,000 pixels a side.
    QTest::newRow("beyond the format") << 14400.0 << "2400" << "" << "pixels a side";
    // 612 points at 1200 dpi is 10,200 pixels a side, about 104 million pixels, which exceeds 37
    // MB even at one byte each.
    QTest::newRow("beyond the memory cap") << 612.0 << "1200" << "100" << "the limit is 37 MB";
}

// A page too large for memory at the chosen resolution is refused with its size, before any
// allocation; the other pages are converted.
void TestConvertRobustness::pageTooLarge()
{
    QFETCH(double, pageSide);
    QFETCH(QString, dpi);
    QFETCH(QString, memoryMb);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString in = dir.filePath("in.pdf");
    // Page 1 is one inch square, so it stays small at either resolution and shows that the run
    // continues around the refused page.
    writePdf(in.toStdString(), {samplePage(1, 72, 72, false), samplePage(2, pageSide, pageSide, false)});
    for (const QString &mode : {QStringLiteral("IMAGE"), QStringLiteral("MultipageTIFF")}) {
        ConverterArgs args(mode, in, dir.filePath(mode + "/r.tif"));
        args.set(16, "JPG").set(17, dpi).set(21, dpi);
        // The last argument adds NAME=value settings to the converter's environment. An empty
        // memoryMb adds none, so that row runs without a cap set by the test.
        const ConverterResult r =
            runConverter(args, memoryMb.isEmpty() ? QStringList{} : QStringList{"PDFBATCH_MEMORY_MB=" + memoryMb});
        QVERIFY2(r.exitCode == 0, r.err.constData());
        QCOMPARE(r.warningLines().size(), 1);
        const QString w = r.warningLines().first();
        QVERIFY2(w.startsWith("warning: page 2: too large to render at " + dpi + " dpi") &&
                     w.contains(reason),
                 qPrintable(w));
        QCOMPARE(listTree(dir.filePath(mode)), QStringList{mode == "IMAGE" ? "r-1.jpg" : "r.tif"});
    }
}

void TestConvertRobustness::slowPageIsAbandoned()
{
    QTemporaryDir dir;
    const QString in = dir.filePath("in.pdf");
    writeFile(in.toStdString(), pdfWithSlowFirstPage());
    ConverterArgs args("IMAGE", in, dir.filePath("out/r.IMAGE"));
    args.set(16, "PNG").set(17, "150");
    // The test relies on page 1 needing more than this one second, while page 2, a single
    // rectangle, must finish well within it.
    const ConverterResult r = runConverter(args, {"PDFBATCH_PAGE_SECONDS=1"});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    // The whole list is compared, so a warning about page 2 would fail the test as well.
    QCOMPARE(r.warningLines(),
             QStringList{"warning: page 1: abandoned after 1 s (the page takes too long to process)"});
    QCOMPARE(listTree(dir.filePath("out")), QStringList{"r-2.png"});
}

void TestConvertRobustness::terminationLeavesNothing_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("signal");
    QTest::newRow("IMAGE, SIGTERM") << "IMAGE" << "TERM";
    QTest::newRow("MultipageTIFF, SIGTERM") << "MultipageTIFF" << "TERM";
    QTest::newRow("IMAGE, SIGINT") << "IMAGE" << "INT";
    QTest::newRow("IMAGE, SIGHUP") << "IMAGE" << "HUP";
    QTest::newRow("IMAGE, SIGPIPE") << "IMAGE" << "PIPE";
    QTest::newRow("MultipageTIFF, SIGALRM") << "MultipageTIFF" << "ALRM";
    QTest::newRow("IMAGE, SIGUSR1") << "IMAGE" << "USR1";
    QTest::newRow("IMAGE, SIGUSR2") << "IMAGE" << "USR2";
}

// Stopped in the middle of a long document, the converter removes its unfinished files.
void TestConvertRobustness::terminationLeavesNothing()
{
    QFETCH(QString, mode);
    QFETCH(QString, signal);
    QTemporaryDir dir;
    const QString in = dir.filePath("long.pdf");
    std::vector<Page> pages;
    // 400 pages on a single thread at 200 dpi keep the converter busy long enough for the signal
    // to arrive in mid-run.
    for (int i = 1; i <= 400; ++i)
        pages.push_back(samplePage(i));
    writePdf(in.toStdString(), pages);
    const QString out = dir.filePath("out");

    ConverterArgs args(mode, in, out + "/long.tif");
    args.set(16, "PNG").set(17, "200").set(21, "200").set(23, "LZW");
    // Started directly because the test needs the process id and state while the converter is
    // still running.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PDFBATCH_THREADS", "1");
    p.setProcessEnvironment(env);
    p.start(converterPath(), args.values);
    QVERIFY(p.waitForStarted());
    // Wait until the run is under way: several pages staged (IMAGE) or the file staged and
    // growing (TIFF).
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const QStringList entries = listTree(out);
            if (mode == "IMAGE")
                return entries.size() >= 3;
            // Beside the staged file the folder holds the run's record of what it staged.
            return std::any_of(entries.begin(), entries.end(), [&](const QString &e) {
                return e.endsWith(".part") && QFileInfo(out + "/" + e).size() > 200000;
            });
        }(),
        60000);
    // If the converter had already finished, the signal would prove nothing and the folder would
    // rightly hold its output.
    QVERIFY(p.state() == QProcess::Running);
    // The rows carry names and this table maps them to the platform's own constants, since some
    // signal numbers differ between systems.
    static const QMap<QString, int> numbers{{"TERM", SIGTERM}, {"INT", SIGINT},   {"HUP", SIGHUP},
                                            {"PIPE", SIGPIPE}, {"ALRM", SIGALRM}, {"USR1", SIGUSR1},
                                            {"USR2", SIGUSR2}};
    ::kill(pid_t(p.processId()), numbers.value(signal));
    QVERIFY(p.waitForFinished(30000));
    // QProcess reports CrashExit for a process killed by a signal. A converter that cleaned up and
    // then called exit would give NormalExit and fail here.
    QCOMPARE(p.exitStatus(), QProcess::CrashExit); // ended by the signal
    QCOMPARE(listTree(out), QStringList{});
}

void TestConvertRobustness::outputIndependentOfThreadCount_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("depth");
    QTest::addColumn<QString>("compression");
    QTest::newRow("PNG colour") << "IMAGE" << "PNG" << "Colored 24-bit, Truecolor" << "";
    QTest::newRow("GIF dithered") << "IMAGE" << "GIF" << "Colored 32-bit, Truecolor" << "";
    QTest::newRow("TIFF CCITT4") << "MultipageTIFF" << "" << "Grayscale 24-bit" << "CCITT4";
    QTest::newRow("TIFF LZW colour") << "MultipageTIFF" << "" << "Colored 24-bit, Truecolor" << "LZW";
}

void TestConvertRobustness::outputIndependentOfThreadCount()
{
    QFETCH(QString, mode);
    QFETCH(QString, format);
    QFETCH(QString, depth);
    QFETCH(QString, compression);
    QTemporaryDir dir;
    const QString in = dir.filePath("in.pdf");
    writeFile(in.toStdString(), m_goodPdf.toStdString());
    // Indexed by the thread count itself, so the two runs fill slots 1 and 2.
    QMap<QString, QByteArray> results[3];
    for (int threads : {1, 2}) {
        const QString out = dir.filePath(QString("t%1").arg(threads));
        ConverterArgs args(mode, in, out + "/r.tif");
        // Rows leave the setting that their mode does not use empty, and a valid word is put in
        // its place.
        args.set(16, format.isEmpty() ? "PNG" : format).set(17, "60").set(18, depth);
        args.set(21, "60").set(22, depth).set(23, compression.isEmpty() ? "(None)" : compression);
        const ConverterResult r = runConverter(args, {QString("PDFBATCH_THREADS=%1").arg(threads)});
        QVERIFY2(r.exitCode == 0, r.err.constData());
        results[threads] = fileHashes(out);
    }
    // Six pages give six images or one TIFF. Without this check two empty results would pass as
    // equal.
    QCOMPARE(results[1].size(), mode == "IMAGE" ? 6 : 1);
    // Hashes cover whole files, so page order, dithering and compressed bytes must all match, not
    // just the decoded picture.
    QCOMPARE(results[1], results[2]);
}

// A PDF that happens to carry the output's name is never overwritten.
void TestConvertRobustness::outputNeverReplacesTheInput()
{
    QTemporaryDir dir;
    const QString in = dir.filePath("doc.tif");
    writeFile(in.toStdString(), m_goodPdf.toStdString());
    QFile f(in);
    // The same path is passed as input and output.
    const ConverterResult r = runConverter(ConverterArgs("MultipageTIFF", in, in));
    QCOMPARE(r.exitCode, 3);
    // value(0) yields an empty string when there is no error line, so the check fails normally
    // instead of reading past the end of the list.
    QVERIFY(r.errorLines().value(0).contains("would replace the input"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), m_goodPdf);
    // No work file may remain beside the untouched input either.
    QCOMPARE(listTree(dir.path()), QStringList{"doc.tif"});
}

void TestConvertRobustness::unwritableOutputEndsTheRun_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("output"); // relative to the test folder
    QTest::addColumn<bool>("fileSizeLimit");
    QTest::addColumn<QString>("reason");
    QTest::newRow("IMAGE, disk full") << "IMAGE" << "out/r.IMAGE" << true << "File too large";
    QTest::newRow("TIFF, disk full") << "MultipageTIFF" << "out/r.tif" << true << "r.tif";
    // in.pdf is a regular file, so no folder can be created at that path. The TIFF row below asks
    // for a folder one level deeper.
    QTest::newRow("IMAGE, folder is a file") << "IMAGE" << "in.pdf/r.IMAGE" << false
                                             << "cannot create the folder";
    QTest::newRow("TIFF, folder is a file") << "MultipageTIFF" << "in.pdf/sub/r.tif" << false
                                            << "cannot create the folder";
}

// A write that fails is not a page to skip: the run ends with code 3 and leaves nothing.
void TestConvertRobustness::unwritableOutputEndsTheRun()
{
    QFETCH(QString, mode);
    QFETCH(QString, output);
    QFETCH(bool, fileSizeLimit);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString in = dir.filePath("in.pdf");
    writeFile(in.toStdString(), m_goodPdf.toStdString());

    ConverterArgs args(mode, in, dir.filePath(output));
    // A 612 by 792 point page at 100 dpi has 850 * 1100 = 935,000 pixels, so uncompressed at a
    // byte or more each it passes the 200,000 byte limit on its own.
    args.set(16, "BMP").set(17, "100").set(21, "100");
    QProcess p;
    if (fileSizeLimit) {
        // Files stop growing at 200 kB, as on a full disk; writes then fail with EFBIG.
        p.setChildProcessModifier([] {
            // This runs in the child between fork and exec, so the limit binds the converter and
            // not the test program.
            struct rlimit limit = {200000, 200000};
            setrlimit(RLIMIT_FSIZE, &limit);
            // An ignored signal stays ignored across exec. By default SIGXFSZ would kill the
            // converter at the limit, and it would never see the failed write that this test is
            // about.
            signal(SIGXFSZ, SIG_IGN);
        });
    }
    p.start(converterPath(), args.values);
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 3);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QVERIFY2(err.contains("error: ") && err.contains(reason), qPrintable(err));
    // listTree also names folders, so an output folder created by the run must be gone too, and
    // the input must still be there.
    QCOMPARE(listTree(dir.path()), QStringList{"in.pdf"});
}

// Creates a QCoreApplication, so the tests need no display. The .moc include below is required
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestConvertRobustness)
#include "tst_convert_robustness.moc"
