// What Convert.dll guarantees about the files around its output, its deadlines, its page count,
// and what it prints: a failed run changes nothing, the user's files are never touched, killed
// runs are cleaned up after, and only our own lines appear.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "ConverterRun.h"
#include "PdfFixtures.h"

using namespace fixtures;

namespace {

// Every entry of a folder tree with its content ("<folder>" for folders).
QMap<QString, QByteArray> snapshot(const QString &root)
{
    QMap<QString, QByteArray> state;
    for (const QString &name : listTree(root)) {
        const QString path = root + "/" + name;
        QFile f(path);
        if (QFileInfo(path).isDir())
            state[name] = "<folder>";
        else if (f.open(QIODevice::ReadOnly))
            state[name] = QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
        else
            state[name] = "<special>";
    }
    return state;
}

// Entries as "path=content" for files, "path/" for folders, "path->target" for symbolic links.
void makeTree(const QString &root, const QStringList &spec)
{
    for (const QString &entry : spec) {
        if (entry.contains("->")) {
            QVERIFY(QFile::link(entry.section("->", 1), root + "/" + entry.section("->", 0, 0)));
            continue;
        }
        if (entry.endsWith('/')) {
            QVERIFY(QDir().mkpath(root + "/" + entry));
            continue;
        }
        const QString path = root + "/" + entry.section('=', 0, 0);
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        writeFile(path.toStdString(), entry.section('=', 1).toStdString());
    }
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

bool hasStagedFiles(const QString &root)
{
    for (const QString &name : listTree(root))
        if (name.contains(".pdfbatch-"))
            return true;
    return false;
}

// A unix socket bound at path; stays open for the test's life.
int bindSocket(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray p = QFile::encodeName(path);
    std::memcpy(addr.sun_path, p.constData(), std::min<size_t>(size_t(p.size()), sizeof addr.sun_path - 1));
    ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    return fd;
}

std::vector<Page> samplePages(int count, bool withImage = true)
{
    std::vector<Page> pages;
    for (int i = 1; i <= count; ++i)
        pages.push_back(samplePage(i, 612, 792, withImage));
    return pages;
}

// A page tree whose root declares `count` pages; its kids are `pageKids` real pages and
// `brokenKids` references to a node that contains itself.
std::string pdfWithPageTree(long long count, int pageKids, int brokenKids)
{
    std::string kids;
    for (int i = 0; i < pageKids; ++i)
        kids += "3 0 R ";
    for (int i = 0; i < brokenKids; ++i)
        kids += "5 0 R ";
    return rawPdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(count) + " >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>",
        streamObject("0 0 1 rg 10 10 100 100 re f"),
        "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R] /Count 1 >>",
    });
}

// Runs the converter under /usr/bin/time for its peak resident size. (A child spawned by this
// test process would be charged this process's own peak: the kernel records it at exec.)
struct Measured {
    int exitCode = -1;
    long peakKb = 0;
};

Measured runMeasured(const QStringList &arguments, const QStringList &extraEnv)
{
    QTemporaryDir dir;
    const QString report = dir.filePath("time.txt");
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &kv : extraEnv)
        env.insert(kv.section('=', 0, 0), kv.section('=', 1));
    p.setProcessEnvironment(env);
    p.start("/usr/bin/time", QStringList{"-f", "%M", "-o", report, converterPath()} + arguments);
    Measured m;
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit)
        return m;
    m.exitCode = p.exitCode();
    m.peakKb = readAll(report).trimmed().split('\n').last().toLong();
    return m;
}

} // namespace

class TestConvertReliability : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void htmlImagesGoBesideTheUsersFiles();
    void failedRunChangesNothing_data();
    void failedRunChangesNothing();
    void targetThatIsNotAFileIsRefused_data();
    void targetThatIsNotAFileIsRefused();
    void killedRunIsCleanedUpLater_data();
    void killedRunIsCleanedUpLater();
    void outputNameTakenMeanwhile_data();
    void outputNameTakenMeanwhile();
    void outputIntent_data();
    void outputIntent();
    void imagesListThatIsNotAFile_data();
    void imagesListThatIsNotAFile();
    void cleanupRemovesOnlyWhatProvesToBeOurs_data();
    void cleanupRemovesOnlyWhatProvesToBeOurs();
    void fewOpenFilesStillOwnTheWork();
    void progressLines_data();
    void progressLines();
    void stderrHoldsOnlyOurLines_data();
    void stderrHoldsOnlyOurLines();
    void hardDeadlineEndsTheRun_data();
    void hardDeadlineEndsTheRun();
    void pageCountComesFromThePageTree_data();
    void pageCountComesFromThePageTree();
    void memoryCapHoldsForTheWholeProcess();
    void scarceMemoryNeverCrashes_data();
    void scarceMemoryNeverCrashes();

private:
    QTemporaryDir m_dir;
    QString m_threePages;
    QString m_thirtyPages;
};

void TestConvertReliability::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_threePages = m_dir.filePath("three.pdf");
    writePdf(m_threePages.toStdString(), samplePages(3));
    m_thirtyPages = m_dir.filePath("thirty.pdf");
    writePdf(m_thirtyPages.toStdString(), samplePages(30, false));
}

// The images folder is shared with whatever the user keeps there, even the input itself:
// a run adds its images, replaces only its own, and refuses to overwrite anything else.
void TestConvertReliability::htmlImagesGoBesideTheUsersFiles()
{
    QTemporaryDir dir;
    makeTree(dir.path(), {"out_files/notes.txt=keep me"});
    const QString in = dir.filePath("out_files/in.pdf");
    QVERIFY(QFile::copy(m_threePages, in));
    const QString out = dir.filePath("out.html");

    ConverterResult r = runConverter(ConverterArgs("HTML", in, out));
    QVERIFY2(r.exitCode == 0, r.err.constData());
    const QStringList images = QDir(dir.filePath("out_files")).entryList({"page*"}, QDir::Files);
    QVERIFY(images.size() >= 3); // each page's image, and its drawings as pictures
    QCOMPARE(readAll(dir.filePath("out_files/notes.txt")), QByteArray("keep me"));
    QCOMPARE(readAll(in), readAll(m_threePages));

    // Again: our own images are replaced, nothing else changes.
    const auto before = snapshot(dir.path());
    r = runConverter(ConverterArgs("HTML", in, out));
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QCOMPARE(listTree(dir.path()), before.keys());

    // A file of the user's under an image's name ends the run before anything is replaced.
    writeFile(dir.filePath("out_files/" + images.first()).toStdString(), "the user's picture");
    writeFile(out.toStdString(), "the user's page");
    const auto edited = snapshot(dir.path());
    r = runConverter(ConverterArgs("HTML", in, out));
    QCOMPARE(r.exitCode, 3);
    QVERIFY2(r.errorLines().value(0).contains("did not write"), r.err.constData());
    QCOMPARE(snapshot(dir.path()), edited);
}

void TestConvertReliability::failedRunChangesNothing_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QStringList>("existing");
    QTest::newRow("IMAGE, a later page's name is a folder")
        << "IMAGE" << "r.IMAGE" << QStringList{"r-1.png=old page 1", "r-2.png/", "r-3.png=old page 3"};
    QTest::newRow("HTML, the images folder is a file")
        << "HTML" << "out.html" << QStringList{"out.html=old page", "out_files=a file"};
    QTest::newRow("WORD, the output is a folder with content")
        << "WORD" << "out.doc" << QStringList{"out.doc/inside.txt=mine"};
}

void TestConvertReliability::failedRunChangesNothing()
{
    QFETCH(QString, mode);
    QFETCH(QString, output);
    QFETCH(QStringList, existing);
    QTemporaryDir dir;
    makeTree(dir.path(), existing);
    const auto before = snapshot(dir.path());
    ConverterArgs args(mode, m_threePages, dir.filePath(output));
    args.set(16, "PNG").set(17, "30");
    const ConverterResult r = runConverter(args);
    QCOMPARE(r.exitCode, 3);
    QCOMPARE(r.errorLines().size(), 1);
    QCOMPARE(snapshot(dir.path()), before);
}

void TestConvertReliability::targetThatIsNotAFileIsRefused_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("node"); // what sits at the output's name
    QTest::addColumn<QString>("reason");
    QTest::newRow("WORD over a named pipe") << "WORD" << "fifo" << "a named pipe has that name";
    QTest::newRow("IMAGE over a named pipe") << "IMAGE" << "fifo" << "a named pipe has that name";
    QTest::newRow("MultipageTIFF over a socket") << "MultipageTIFF" << "socket" << "a socket has that name";
}

// A device, pipe or socket under the output's name is never replaced by a regular file.
void TestConvertReliability::targetThatIsNotAFileIsRefused()
{
    QFETCH(QString, mode);
    QFETCH(QString, node);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString target = dir.filePath(mode == "IMAGE" ? "r.png" : "r.out");
    int socketFd = -1;
    if (node == "fifo")
        QCOMPARE(mkfifo(QFile::encodeName(target).constData(), 0600), 0);
    else
        socketFd = bindSocket(target);
    ConverterArgs args(mode, m_threePages, dir.filePath("r.out"));
    args.set(4, "1").set(5, "1").set(16, "PNG").set(17, "30");
    const ConverterResult r = runConverter(args);
    if (socketFd >= 0)
        ::close(socketFd);
    QCOMPARE(r.exitCode, 3);
    QCOMPARE(r.errorLines(), QStringList{"error: cannot write \"" + target + "\": " + reason});
    struct stat st {};
    QCOMPARE(lstat(QFile::encodeName(target).constData(), &st), 0);
    QVERIFY(node == "fifo" ? S_ISFIFO(st.st_mode) : S_ISSOCK(st.st_mode));
    QCOMPARE(listTree(dir.path()), QStringList{QFileInfo(target).fileName()});
}

void TestConvertReliability::killedRunIsCleanedUpLater_data()
{
    QTest::addColumn<QString>("laterOutput"); // relative to the folder the killed run wrote under
    QTest::addColumn<QString>("heldFile");    // a staged file a live run holds
    QTest::addColumn<QStringList>("expected"); // in the later run's folder
    // (The killed run's record that claims "sub" stays beside it until a run writes there.)
    QTest::newRow("into the folder the killed run created")
        << "sub/later.IMAGE" << "sub/.live.png.part-AAAAAA"
        << QStringList{".live.png.part-AAAAAA", "later.png"};
    QTest::newRow("beside the folder the killed run created")
        << "later.IMAGE" << ".live.png.part-AAAAAA"
        << QStringList{".live.png.part-AAAAAA", "later.png"};
}

// A run killed with SIGKILL leaves its staged files; the next run into that folder removes
// the ones no live run holds, and the folders the killed run created once they are empty.
void TestConvertReliability::killedRunIsCleanedUpLater()
{
    QFETCH(QString, laterOutput);
    QFETCH(QString, heldFile);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    const QString in = dir.filePath("long.pdf");
    writePdf(in.toStdString(), samplePages(200));
    const QString out = dir.filePath("out");
    QVERIFY(QDir().mkpath(out));

    ConverterArgs args("IMAGE", in, out + "/sub/long.IMAGE");
    args.set(16, "PNG").set(17, "150");
    QProcess p;
    p.start(converterPath(), args.values);
    QVERIFY(p.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(listTree(out).size() >= 5, 60000);
    p.kill();
    QVERIFY(p.waitForFinished());
    QVERIFY(hasStagedFiles(out));

    // A live run's staged file: held with a lock, as the converter holds its own.
    makeTree(out, {heldFile + "=partial"});
    const int held = ::open(QFile::encodeName(out + "/" + heldFile).constData(), O_RDONLY);
    QVERIFY(held >= 0);
    QCOMPARE(flock(held, LOCK_EX), 0);

    ConverterArgs later("IMAGE", m_threePages, out + "/" + laterOutput);
    later.set(4, "1").set(5, "1").set(16, "PNG").set(17, "30");
    const ConverterResult r = runConverter(later);
    ::close(held);
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QCOMPARE(listTree(QFileInfo(out + "/" + laterOutput).path()), expected);
}

void TestConvertReliability::outputNameTakenMeanwhile_data()
{
    QTest::addColumn<bool>("existedAtStart");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("free at the start, taken meanwhile") << false << 5;
    QTest::newRow("there at the start (overwrite)") << true << 0;
}

// A name that was free when the run started is never taken over from another writer: the run
// gives way with exit code 5 and leaves the other file as it is.
void TestConvertReliability::outputNameTakenMeanwhile()
{
    QFETCH(bool, existedAtStart);
    QFETCH(int, exitCode);
    QTemporaryDir dir;
    // Page 1 is quick, page 2 takes a while: the other file appears in between. Short of the
    // page budget even on a busy machine, so that the run ends by its own rule.
    const QString in = dir.filePath("long.pdf");
    writeFile(in.toStdString(), pdfWithEndlessComment(256, true));
    const QString out = dir.filePath("out.doc");
    if (existedAtStart)
        writeFile(out.toStdString(), "earlier result");

    QProcess p;
    p.start(converterPath(), ConverterArgs("WORD", in, out).values);
    QVERIFY(p.waitForStarted());
    QVERIFY(p.waitForReadyRead(60000));
    QVERIFY(p.readAllStandardOutput().startsWith("progress: "));
    writeFile(out.toStdString(), "another run's result");
    QVERIFY(p.waitForFinished(120000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), exitCode);
    const QByteArray err = p.readAllStandardError();
    if (exitCode == 5) {
        QCOMPARE(err, "error: cannot write \"" + out.toUtf8() +
                          "\": the name was taken by another run meanwhile\n");
        QCOMPARE(readAll(out), QByteArray("another run's result"));
    } else {
        QVERIFY(readAll(out).startsWith("{\\rtf1"));
    }
    QCOMPARE(listTree(dir.path()), (QStringList{"long.pdf", "out.doc"}));
}

void TestConvertReliability::outputIntent_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("intent");       // the optional argument after the 23 positions
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("after");    // the folder's entries afterwards
    const QStringList written{"in.pdf", "r.doc"};
    QTest::newRow("new, free") << "WORD" << "OutputIntent=new" << QStringList{} << 0 << written;
    QTest::newRow("new, a file there") << "WORD" << "OutputIntent=NEW" << QStringList{"r.doc=theirs"} << 5 << written;
    QTest::newRow("new, a link to nowhere there")
        << "WORD" << "OutputIntent=new" << QStringList{"r.doc->/nonexistent/r.doc"} << 5 << written;
    QTest::newRow("new, a folder there")
        << "WORD" << "OutputIntent=new" << QStringList{"r.doc/"} << 5 << written;
    QTest::newRow("new, a later page's name there")
        << "IMAGE" << "OutputIntent=new" << QStringList{"r-3.png=theirs"} << 5
        << QStringList{"in.pdf", "r-3.png"};
    QTest::newRow("replace, a file there") << "WORD" << "OutputIntent=replace" << QStringList{"r.doc=theirs"} << 0
                                           << written;
    QTest::newRow("bad value") << "WORD" << "OutputIntent=maybe" << QStringList{} << 1 << QStringList{"in.pdf"};
    QTest::newRow("unknown key") << "WORD" << "Speed=fast" << QStringList{} << 1 << QStringList{"in.pdf"};
    QTest::newRow("not Key=Value") << "WORD" << "x" << QStringList{} << 1 << QStringList{"in.pdf"};
}

// The caller says what it chose the name for: a name chosen as new is never replaced, whatever
// is there (exit code 5, nothing written); overwrite replaces.
void TestConvertReliability::outputIntent()
{
    QFETCH(QString, mode);
    QFETCH(QString, intent);
    QFETCH(QStringList, existing);
    QFETCH(int, exitCode);
    QFETCH(QStringList, after);
    QTemporaryDir dir;
    makeTree(dir.path(), existing);
    QVERIFY(QFile::copy(m_threePages, dir.filePath("in.pdf")));
    const auto before = snapshot(dir.path());
    ConverterArgs args(mode, dir.filePath("in.pdf"), dir.filePath(mode == "IMAGE" ? "r.IMAGE" : "r.doc"));
    args.set(4, "2").set(5, "3").set(16, "PNG").set(17, "30");
    const ConverterResult r = runConverter(args.values + QStringList{intent});
    QCOMPARE(r.exitCode, exitCode);
    QCOMPARE(listTree(dir.path()), after);
    if (exitCode == 1)
        QVERIFY2(r.errorLines().value(0).startsWith("error: position 24: "), r.err.constData());
    if (exitCode == 5) {
        QVERIFY2(r.errorLines().value(0).endsWith("the name was taken by another run meanwhile"), r.err.constData());
        QCOMPARE(snapshot(dir.path()), before);
    }
    if (intent.endsWith("replace"))
        QVERIFY(readAll(dir.filePath("r.doc")).startsWith("{\\rtf1"));
}

void TestConvertReliability::imagesListThatIsNotAFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("a named pipe (would block)") << "fifo" << 3;
    QTest::newRow("a link to an endless device") << "zero" << 0;
}

// The images folder's list is read only when it is a regular file of sane size; the run ends
// either way instead of waiting or spinning for good.
void TestConvertReliability::imagesListThatIsNotAFile()
{
    QFETCH(QString, kind);
    QFETCH(int, exitCode);
    QTemporaryDir dir;
    QVERIFY(QDir().mkpath(dir.filePath("out_files")));
    const QString list = dir.filePath("out_files/.pdfbatch-images");
    if (kind == "fifo")
        QCOMPARE(mkfifo(QFile::encodeName(list).constData(), 0600), 0);
    else
        QVERIFY(QFile::link("/dev/zero", list));
    const ConverterResult r = runConverter(ConverterArgs("HTML", m_threePages, dir.filePath("out.html")));
    QCOMPARE(r.exitCode, exitCode);
    QFileInfo after(list);
    if (exitCode == 0)
        QVERIFY(after.isFile() && !after.isSymLink());
    else
        QVERIFY2(r.errorLines().value(0).contains("a named pipe has that name"), r.err.constData());
}

void TestConvertReliability::cleanupRemovesOnlyWhatProvesToBeOurs_data()
{
    // Paths below the test's folder; the run writes into out/. In a file's content, @{path} is
    // the device and inode of that path, as a run's record lists them.
    QTest::addColumn<QStringList>("tree");
    QTest::addColumn<QStringList>("gone");   // afterwards; everything else of the tree stays
    const QString header = "pdfbatch run record 1\n";
    const QString a = "out/.pdfbatch-AAAAAAAAAAAAAAAA.run";
    const QString b = ".pdfbatch-BBBBBBBBBBBBBBBB.part";
    QTest::newRow("a dead run's record and its staged file go")
        << QStringList{"out/" + b + "=partial", a + "=" + header + "file @{out/" + b + "} " + b + "\n"}
        << QStringList{"out/" + b, a};
    QTest::newRow("names like the old staged files are the user's")
        << QStringList{"out/.diary.part-2024ab=dear diary", "out/.video.mkv.part-000002=" + QString(100000, 'v')}
        << QStringList{};
    QTest::newRow("a record never removes a file of the user's")
        << QStringList{"out/notes.txt=mine", a + "=" + header + "file @{out/notes.txt} notes.txt\n"}
        << QStringList{a};
    QTest::newRow("a record never leaves its folder")
        << QStringList{b + "=partial", "victim/" + b + "=partial",
                       a + "=" + header + "folder @{.} ..\nfile @{" + b + "} ../" + b + "\nfolder @{victim} ../victim\n"}
        << QStringList{a};
    QTest::newRow("without our first line a record proves nothing")
        << QStringList{"out/" + b + "=partial", a + "=notes of mine\nfile @{out/" + b + "} " + b + "\n"}
        << QStringList{};
    QTest::newRow("a staged name holding another file stays")
        << QStringList{"out/other=x", "out/" + b + "=partial", a + "=" + header + "file @{out/other} " + b + "\n"}
        << QStringList{a};
}

// Whoever can write into a shared folder may plant files: a run removes only staged files that a
// dead run's record lists and that are still the same file, never a path outside the folder.
void TestConvertReliability::cleanupRemovesOnlyWhatProvesToBeOurs()
{
    QFETCH(QStringList, tree);
    QFETCH(QStringList, gone);
    QTemporaryDir dir;
    QVERIFY(QDir().mkpath(dir.filePath("out")));
    QStringList made;
    for (QString entry : tree) {
        static const QRegularExpression ref("@\\{([^}]*)\\}");
        for (QRegularExpressionMatch m = ref.match(entry); m.hasMatch(); m = ref.match(entry)) {
            struct stat st {};
            QCOMPARE(lstat(QFile::encodeName(dir.filePath(m.captured(1))).constData(), &st), 0);
            entry.replace(m.capturedStart(), m.capturedLength(),
                          QString::number(qulonglong(st.st_dev)) + ' ' + QString::number(qulonglong(st.st_ino)));
        }
        makeTree(dir.path(), {entry});
        made << entry.section('=', 0, 0);
    }
    const ConverterResult r = runConverter(ConverterArgs("WORD", m_threePages, dir.filePath("out/r.doc")).set(4, "1").set(5, "1"));
    QVERIFY2(r.exitCode == 0, r.err.constData());
    for (const QString &path : made)
        QVERIFY2(QFileInfo::exists(dir.filePath(path)) == !gone.contains(path), qPrintable(path));
}

// With few descriptors (a hard limit of 64 open files) a run's staged pages are still its own:
// another run into the folder meanwhile leaves them alone.
void TestConvertReliability::fewOpenFilesStillOwnTheWork()
{
    QTemporaryDir dir;
    const QString in = dir.filePath("long.pdf");
    writePdf(in.toStdString(), samplePages(200));
    const QString out = dir.filePath("out");
    QVERIFY(QDir().mkpath(out));
    ConverterArgs args("IMAGE", in, out + "/long.IMAGE");
    args.set(16, "PNG").set(17, "150");
    QProcess p;
    p.setChildProcessModifier([] {
        struct rlimit files {64, 64};
        setrlimit(RLIMIT_NOFILE, &files);
    });
    p.start(converterPath(), args.values);
    QVERIFY(p.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(listTree(out).size() >= 5, 60000);

    ConverterArgs other("IMAGE", m_threePages, out + "/other.IMAGE");
    other.set(4, "1").set(5, "1").set(16, "PNG").set(17, "30");
    const ConverterResult r = runConverter(other);
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QVERIFY(p.waitForFinished(120000));
    QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
    QCOMPARE(QDir(out).entryList({"long-*.png"}, QDir::Files).size(), 200);
}

void TestConvertReliability::progressLines_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("first");
    QTest::addColumn<int>("pages");
    QTest::newRow("IMAGE") << "IMAGE" << "-1" << 30;
    QTest::newRow("WORD") << "WORD" << "-1" << 30;
    QTest::newRow("WORD, pages 21 to 30") << "WORD" << "21" << 10;
}

// "progress: N/M" after pages, N rising to M, and nothing else on stdout.
void TestConvertReliability::progressLines()
{
    QFETCH(QString, mode);
    QFETCH(QString, first);
    QFETCH(int, pages);
    QTemporaryDir dir;
    ConverterArgs args(mode, m_thirtyPages, dir.filePath("out/r.doc"));
    args.set(4, first).set(16, "PNG").set(17, "20");
    const ConverterResult r = runConverter(args);
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QVERIFY(r.out.endsWith('\n'));
    const QList<QByteArray> lines = r.out.trimmed().split('\n');
    QVERIFY(!lines.isEmpty() && lines.size() <= pages);
    static const QRegularExpression line("^progress: (\\d+)/(\\d+)$");
    int previous = 0;
    for (const QByteArray &l : lines) {
        const auto m = line.match(QString::fromUtf8(l));
        QVERIFY2(m.hasMatch(), l.constData());
        QCOMPARE(m.captured(2).toInt(), pages);
        QVERIFY(m.captured(1).toInt() > previous);
        previous = m.captured(1).toInt();
    }
    QCOMPARE(previous, pages);
}

void TestConvertReliability::stderrHoldsOnlyOurLines_data()
{
    QTest::addColumn<QString>("input");  // relative to the test folder; empty: the sample
    QTest::addColumn<QString>("format"); // IMAGE format
    QTest::addColumn<bool>("diskFull");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("errorPart");
    QTest::newRow("line break in the input's name") << "a\nb.pdf" << "PNG" << false << 2
                                                    << "a\\nb.pdf";
    QTest::newRow("PNG on a full disk") << "" << "PNG" << true << 3 << "Write Error";
}

void TestConvertReliability::stderrHoldsOnlyOurLines()
{
    QFETCH(QString, input);
    QFETCH(QString, format);
    QFETCH(bool, diskFull);
    QFETCH(int, exitCode);
    QFETCH(QString, errorPart);
    QTemporaryDir dir;
    ConverterArgs args("IMAGE", input.isEmpty() ? m_threePages : dir.filePath(input), dir.filePath("r.IMAGE"));
    args.set(16, format).set(17, "150");
    QProcess p;
    if (diskFull) {
        p.setChildProcessModifier([] {
            struct rlimit limit = {20000, 20000};
            setrlimit(RLIMIT_FSIZE, &limit);
            signal(SIGXFSZ, SIG_IGN);
        });
    }
    p.start(converterPath(), args.values);
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), exitCode);
    const QByteArray err = p.readAllStandardError();
    QVERIFY(err.endsWith('\n'));
    const QList<QByteArray> lines = err.chopped(1).split('\n');
    for (const QByteArray &l : lines)
        QVERIFY2(l.startsWith("warning: ") || l.startsWith("error: "), err.constData());
    QVERIFY2(lines.last().startsWith("error: ") && lines.last().contains(errorPart.toUtf8()),
             err.constData());
}

void TestConvertReliability::hardDeadlineEndsTheRun_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("environment");
    QTest::addColumn<QString>("error");
    const QString page = "error: page 1: abandoned after 500 ms (the page takes too long to process "
                         "and does not stop)";
    QTest::newRow("IMAGE, page past its budget") << "IMAGE" << "PDFBATCH_PAGE_SECONDS=0.5" << page;
    QTest::newRow("WORD, page past its budget") << "WORD" << "PDFBATCH_PAGE_SECONDS=0.5" << page;
    QTest::newRow("HTML, the whole document") << "HTML" << "PDFBATCH_DOCUMENT_SECONDS=1"
                                              << "error: the document takes longer than 1 s to "
                                                 "convert (the limit for the whole document)";
}

// Work that never looks at MuPDF's abort flag still ends: the run stops with an error and
// leaves nothing behind.
void TestConvertReliability::hardDeadlineEndsTheRun()
{
    QFETCH(QString, mode);
    QFETCH(QString, environment);
    QFETCH(QString, error);
    QTemporaryDir dir;
    const QString in = dir.filePath("comment.pdf");
    writeFile(in.toStdString(), pdfWithEndlessComment(8192));
    ConverterArgs args(mode, in, dir.filePath("out/r.out"));
    args.set(16, "PNG");
    const ConverterResult r = runConverter(args, {environment});
    QVERIFY(!r.crashed);
    QCOMPARE(r.exitCode, 3);
    QCOMPARE(r.errorLines(), QStringList{error});
    QCOMPARE(listTree(dir.filePath("out")), QStringList{});
}

void TestConvertReliability::pageCountComesFromThePageTree_data()
{
    QTest::addColumn<long long>("declared");
    QTest::addColumn<int>("brokenKids");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("lastWarnings");
    QTest::newRow("a million declared, one real") << 1000000LL << 0 << 0 << QStringList{"r.png"}
                                                  << QStringList{};
    QTest::newRow("2^31-1 declared, one real") << 2147483647LL << 0 << 0 << QStringList{"r.png"}
                                               << QStringList{};
    QTest::newRow("sixty broken kids") << 61LL << 60 << 0 << QStringList{"r-1.png"}
                                       << QStringList{"warning: page 21: cycle in page tree",
                                                      "warning: 40 more warnings not shown"};
}

// A page count the tree does not back costs nothing, and many broken pages print a bounded
// number of lines.
void TestConvertReliability::pageCountComesFromThePageTree()
{
    QFETCH(long long, declared);
    QFETCH(int, brokenKids);
    QFETCH(int, exitCode);
    QFETCH(QStringList, files);
    QFETCH(QStringList, lastWarnings);
    QTemporaryDir dir;
    const QString in = dir.filePath("in.pdf");
    writeFile(in.toStdString(), pdfWithPageTree(declared, 1, brokenKids));
    ConverterArgs args("IMAGE", in, dir.filePath("out/r.IMAGE"));
    args.set(16, "PNG").set(17, "30");
    const ConverterResult r = runConverter(args, {"PDFBATCH_MEMORY_MB=300"});
    QVERIFY(!r.crashed);
    QCOMPARE(r.exitCode, exitCode);
    QCOMPARE(listTree(dir.filePath("out")), files);
    const QStringList warnings = r.warningLines();
    QCOMPARE(warnings.mid(std::max<qsizetype>(0, warnings.size() - 2)), lastWarnings);
}

// Memory the converter allocates outside MuPDF (here: one page's images, each encoded for
// the document) is inside the cap too: the run fails or skips, but never grows past it.
void TestConvertReliability::memoryCapHoldsForTheWholeProcess()
{
#if defined(__SANITIZE_ADDRESS__) // GCC; clang tells it as a feature
#define ADDRESS_SANITIZER
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ADDRESS_SANITIZER
#endif
#endif
#ifdef ADDRESS_SANITIZER
    QSKIP("AddressSanitizer: freed memory is held in quarantine, and the converter sets no data limit");
#endif
    QTemporaryDir dir;
    const QString in = dir.filePath("images.pdf");
    // An 800 x 800 photo-like noise image, drawn 150 times on one page.
    const int side = 800;
    QByteArray pixels(side * side * 3, 0);
    quint32 x = 1;
    for (char &c : pixels) {
        x = x * 1103515245u + 12345u;
        c = char(x >> 24);
    }
    std::string draws;
    for (int i = 0; i < 150; ++i)
        draws += "q 100 0 0 100 " + std::to_string(i % 10 * 50) + " " + std::to_string(i / 10 * 50) +
                 " cm /Im Do Q\n";
    const QByteArray packed = qCompress(pixels, 1).mid(4); // zlib stream without Qt's length
    writeFile(in.toStdString(),
              rawPdf({"<< /Type /Catalog /Pages 2 0 R >>",
                      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                      "/Resources << /XObject << /Im 5 0 R >> >> >>",
                      streamObject(draws),
                      streamObject(packed.toStdString(),
                                   "/Type /XObject /Subtype /Image /Width 800 /Height 800 "
                                   "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode")}));
    const int capMb = 100;
    ConverterArgs args("WORD", in, dir.filePath("r.doc"));
    // As on a machine of many cores: the document modes start no thread for this page, and the
    // stacks of threads that never start must not become room for the heap.
    const Measured m = runMeasured(args.values, {QString("PDFBATCH_MEMORY_MB=%1").arg(capMb), "PDFBATCH_THREADS=32"});
    QVERIFY(m.exitCode == 0 || m.exitCode == 3);
    // The program's own code and the stacks of running threads come on top of the cap.
    QVERIFY2(m.peakKb < (capMb + 80) * 1024, qPrintable(QString::number(m.peakKb)));
}

void TestConvertReliability::scarceMemoryNeverCrashes_data()
{
    QTest::addColumn<QString>("memoryMb");
    for (const char *mb : {"1", "2", "4", "6", "8"})
        QTest::newRow(mb) << mb;
}

// With 64 render threads and little memory, starting the workers fails part-way: the run ends
// with an error line (or converts), never with a crash.
void TestConvertReliability::scarceMemoryNeverCrashes()
{
    QFETCH(QString, memoryMb);
    QTemporaryDir dir;
    ConverterArgs args("IMAGE", m_threePages, dir.filePath("out/r.IMAGE"));
    args.set(16, "PNG").set(17, "20");
    const ConverterResult r = runConverter(args, {"PDFBATCH_THREADS=64", "PDFBATCH_MEMORY_MB=" + memoryMb});
    QVERIFY(!r.crashed);
    QVERIFY2(r.exitCode == 0 || r.exitCode == 3, r.err.constData());
    if (r.exitCode == 3)
        QCOMPARE(r.errorLines().size(), 1);
    QVERIFY(!hasStagedFiles(dir.path()));
}

QTEST_GUILESS_MAIN(TestConvertReliability)
#include "tst_convert_reliability.moc"
