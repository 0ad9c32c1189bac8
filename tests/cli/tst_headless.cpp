// `pdfbatch --convert` run as a program, in a program folder of its own with a stand-in
// converter (or the real one), and with no display: QT_QPA_PLATFORM, DISPLAY and
// WAYLAND_DISPLAY are removed from every run's environment.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include "StandInConverter.h"
#include "core/FileNameText.h"

#include <csignal>
#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What one run of the command left behind. The exit code stays -1 when the run timed out or
// crashed, so it matches no expected code.
struct Result {
    int exitCode = -1;
    QString out;
    QString err;
};

// A missing file reads as empty, so tests can poll a log or a pid file before it exists.
QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Makes the missing parent folders and replaces what the file held. Some callers ignore the result
// and notice a failure only by what the run then does.
bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A process that ended for good: gone, or a zombie nobody has reaped yet.
bool ProcessGone(pid_t pid)
{
    // Signal 0 is not delivered; the call only tells whether the process exists.
    if (::kill(pid, 0) != 0)
        return true;
    // The line reads like "12 (name) Z 1": the state follows the closing bracket and a blank. The
    // last bracket is taken because the name may contain brackets itself.
    const QByteArray stat = ReadAll(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype close = stat.lastIndexOf(')');
    // If the process went away between the two steps the text is empty and the answer is false;
    // callers poll, so the next try sees it gone.
    return close > 0 && stat.mid(close + 2, 1) == "Z";
}

} // namespace

class TestHeadless : public QObject {
    Q_OBJECT
private slots:
    void init();
    void arguments_data();
    void arguments();
    void exitCodes_data();
    void exitCodes();
    void folderSearch();
    void jobsNeverShareAName();
    void replacingKeepsListOrder();
    void twoRunsIntoOneFolder();
    void interruptStopsConvertersAndRemovesOutput_data();
    void interruptStopsConvertersAndRemovesOutput();
    void realConverterWithoutDisplay();
    void realConverterKeepsTheFolderTree();
    void passwordsFromAFile_data();
    void passwordsFromAFile();
    void passwordTypedOnTheTerminal();
    void settingsReadNeverWritten();
    void pageProgressOnlyOnTerminal();
    void formatSwitchedOffByBranding();
    void nameTakenBeforeTheConverterStartsIsNotReplaced();
    void interruptLeavesAnotherProgramsFileAtTheName();
    void interruptTakesBackTheFoldersItMade();
    void closedStandardErrorNeverStopsTheRun();
    void namesThatAreNotUtf8_data();
    void namesThatAreNotUtf8();
    void fileFormatsNamedOrFromTheSettings_data();
    void fileFormatsNamedOrFromTheSettings();
    void recognitionFromTheCommandOrTheSettings_data();
    void recognitionFromTheCommandOrTheSettings();

private:
    QString program() const { return m_program->filePath(QStringLiteral("pdfbatch")); }
    QString doc(const QString &relative) const { return m_docs->filePath(relative); }
    QString pdf(const QString &relative);
    QProcessEnvironment environment() const;
    void prepare(QProcess &p, const QStringList &args) const;
    Result run(const QStringList &args) const;
    QStringList calls() const;
    // The arguments after the 23 positions of the one start that hold `part`, joined by blanks.
    QString optionalArguments(const QString &part) const;
    void useRealConverter();
    // A one-page PDF that opens with the user password "secret" only.
    void lockedPdf(const QString &relative);

    // Replaced by init() before each row, which also deletes the folders of the row before.
    std::unique_ptr<QTemporaryDir> m_program;
    std::unique_ptr<QTemporaryDir> m_docs;
    std::unique_ptr<QTemporaryDir> m_home;
};

// QtTest calls this before every test function and every data row.
void TestHeadless::init()
{
    m_program = std::make_unique<QTemporaryDir>();
    m_docs = std::make_unique<QTemporaryDir>();
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_program->isValid() && m_docs->isValid() && m_home->isValid());
    // The folder with the built programs has to be named in the environment; without it every test
    // fails here.
    const QString bin = qEnvironmentVariable("PDFBATCH_BIN_DIR");
    QVERIFY(!bin.isEmpty());
    // Copies, not links: the command finds its folder through its real path.
    QVERIFY(QFile::copy(bin + "/pdfbatch", program()));
    QVERIFY(QFile::copy(bin + "/PDF.dll", m_program->filePath("PDF.dll")));
    QVERIFY(InstallStandInConverter(m_program->path()));
    QDir().mkpath(m_home->filePath(".config"));
}

// Writes a file that has only the PDF header and returns its full path. The real converter needs a
// document with pages, so those tests make theirs with mutool.
QString TestHeadless::pdf(const QString &relative)
{
    const QString path = doc(relative);
    WriteFile(path, "%PDF-1.4\n");
    return path;
}

// HOME and XDG_CONFIG_HOME point into a temporary folder, so the settings of whoever runs the
// tests neither change a result nor get touched.
QProcessEnvironment TestHeadless::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QString::fromLatin1(name));
    env.insert("HOME", m_home->path());
    env.insert("XDG_CONFIG_HOME", m_home->filePath(".config"));
    return env;
}

void TestHeadless::prepare(QProcess &p, const QStringList &args) const
{
    p.setProgram(program());
    p.setArguments(args);
    // Relative names in the arguments are found among the documents, and the expected messages
    // repeat them as typed.
    p.setWorkingDirectory(m_docs->path());
    p.setProcessEnvironment(environment());
}

// Runs the command to its end and collects both streams. Tests that act while it runs use
// prepare() with a QProcess of their own.
Result TestHeadless::run(const QStringList &args) const
{
    QProcess p;
    prepare(p, args);
    p.start();
    Result r;
    if (!p.waitForFinished(60000))
        return r;
    // A crash is turned into -1, because exitCode() has no meaning after one.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

QStringList TestHeadless::calls() const
{
    // "input|output" for each start of the stand-in, which logs "---" and then its arguments.
    QStringList result;
    const QStringList lines = QString::fromUtf8(ReadAll(m_program->filePath("calls.log"))).split('\n');
    // After "---" the input is the second argument and the output the third, hence i + 2 and i +
    // 3. The bound skips an entry that is not written that far yet.
    for (qsizetype i = 0; i + 3 < lines.size(); ++i) {
        if (lines[i] == u"---")
            result << lines[i + 2] + u'|' + lines[i + 3];
    }
    return result;
}

// Skips 24 lines, the "---" and 23 positions. The log must hold a single start, otherwise the
// lines of the second would count as options too.
QString TestHeadless::optionalArguments(const QString &part) const
{
    // One start: "---", then the program's 23 positions.
    QStringList after = QString::fromUtf8(ReadAll(m_program->filePath("calls.log"))).split('\n', Qt::SkipEmptyParts).mid(24);
    // Leaves the options the test is about: "FileFormat=" keeps WordFileFormat=docx but not
    // RecognizeText=1.
    after.removeIf([&](const QString &a) { return !a.contains(part); });
    return after.join(' ');
}

void TestHeadless::useRealConverter()
{
    // Removed first, because QFile::link does not replace an existing file.
    QFile::remove(m_program->filePath("Convert.dll"));
    QVERIFY(QFile::link(qEnvironmentVariable("PDFBATCH_BIN_DIR") + "/Convert.dll",
                        m_program->filePath("Convert.dll")));
}

// The rows for wrong use name an a.pdf that does not exist: the arguments must be refused before
// the files are looked at.
void TestHeadless::arguments_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");   // on stderr for 2, on stdout for 0

    const QString usage = QStringLiteral("Usage: pdfbatch --convert word|excel|html|image|tiff");
    QTest::newRow("help") << QStringList{"--help"} << 0 << usage;
    // Without --help this would be exit code 2, as no file is named.
    QTest::newRow("help wins over bad use") << QStringList{"--convert", "word", "--help"} << 0 << usage;
    QTest::newRow("version") << QStringList{"--version"} << 0 << QStringLiteral("pdfbatch 1.0.0");
    QTest::newRow("mode without value") << QStringList{"--convert"} << 2 << "--convert needs a value";
    QTest::newRow("unknown mode") << QStringList{"--convert", "pdf", "a.pdf"} << 2 << "unknown format \"pdf\"";
    // The blank form and the "=" form count as the same option.
    QTest::newRow("mode twice") << QStringList{"--convert", "word", "--convert=html", "a.pdf"} << 2
                                << "--convert is given twice";
    QTest::newRow("no paths") << QStringList{"--convert", "word"} << 2 << "no file or folder to convert";
    QTest::newRow("no mode") << QStringList{"--jobs", "2", "a.pdf"} << 2 << "--convert is missing";
    QTest::newRow("jobs zero") << QStringList{"--convert", "word", "--jobs", "0", "a.pdf"} << 2
                               << "--jobs takes a whole number from 1 to 256, not \"0\"";
    QTest::newRow("jobs text") << QStringList{"--convert", "word", "--jobs=two", "a.pdf"} << 2 << "not \"two\"";
    QTest::newRow("unknown option") << QStringList{"--convert", "word", "--fast", "a.pdf"} << 2
                                    << "unknown option \"--fast\"";
    // The option has a value here, but an empty one, which gets another message than a missing
    // value.
    QTest::newRow("empty output") << QStringList{"--convert", "word", "--output=", "a.pdf"} << 2
                                  << "--output needs a folder";
    QTest::newRow("missing settings file") << QStringList{"--convert", "word", "--settings", "none.ini", "a.pdf"}
                                           << 2 << "cannot read the settings file \"none.ini\"";
    // --ocr comes last, so no argument follows that could be its value.
    QTest::newRow("ocr without languages") << QStringList{"--convert", "word", "a.pdf", "--ocr"} << 2
                                           << "--ocr needs a value";
    // Characters of a path must not get through as a language name.
    QTest::newRow("ocr languages not Tesseract names")
        << QStringList{"--convert", "word", "--ocr", "eng+../../x", "a.pdf"} << 2
        << "--ocr needs languages such as eng or deu+eng, not \"eng+../../x\"";
    QTest::newRow("ocr and no-ocr") << QStringList{"--convert", "word", "--no-ocr", "--ocr=eng", "a.pdf"} << 2
                                    << "--ocr and --no-ocr are both given";
    QTest::newRow("no-ocr with a value") << QStringList{"--convert", "word", "--no-ocr=eng", "a.pdf"} << 2
                                         << "--no-ocr takes no value";
    // The only row that converts. After "--" the name "-a.pdf" is a file and not an option, and
    // the empty message picks the --quiet checks.
    QTest::newRow("mode any case, = forms, -- before a dash name")
        << QStringList{"--convert=Word", "--jobs=1", "--quiet", "--", "-a.pdf"} << 0 << QString();
}

void TestHeadless::arguments()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    // Made for every row, though only the last one converts it.
    pdf("-a.pdf");
    const Result r = run(args);
    QCOMPARE(r.exitCode, exitCode);
    if (exitCode == 2) {
        QVERIFY2(r.err.startsWith("pdfbatch: " + message) || r.err.contains(message), qPrintable(r.err));
        // An unreadable settings file is no mistake in the form of the command, so the usage text
        // is not expected with it.
        if (!message.startsWith("cannot read"))
            QVERIFY2(r.err.contains("Usage: pdfbatch --convert"), qPrintable(r.err));
        // Wrong use must be found before any converter starts.
        QVERIFY(calls().isEmpty());
    } else if (!message.isEmpty()) {
        QVERIFY2(r.out.contains(message), qPrintable(r.out));
    } else {
        QCOMPARE(r.err, QString());   // --quiet: nothing on success
        // Without --output the result goes beside its input.
        QVERIFY(QFileInfo::exists(doc("-a.doc")));
    }
}

void TestHeadless::exitCodes_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("expected");   // lines on stderr, in any order

    QTest::newRow("all converted") << QStringList{"a.pdf", "b.pdf"} << 0
                                   << QStringList{"converted a.pdf -> %1/a.doc", "converted b.pdf -> %1/b.doc",
                                                  "2 converted, 0 failed, 2 files in"};
    // The reason is the converter's error line without its "error:" prefix. One failed file makes
    // the exit code 1 though the other was converted.
    QTest::newRow("converter error line") << QStringList{"a.pdf", "exit3.pdf"} << 1
                                          << QStringList{"failed exit3.pdf: cannot write output",
                                                         "1 converted, 1 failed, 2 files in"};
    QTest::newRow("no output") << QStringList{"nooutput.pdf"} << 1
                               << QStringList{"failed nooutput.pdf: the converter wrote no output file"};
    QTest::newRow("crash") << QStringList{"crash.pdf"} << 1
                           << QStringList{"failed crash.pdf: the converter stopped unexpectedly"};
    // A bad name does not stop the run: a.pdf is still converted, and all three count in the
    // total.
    QTest::newRow("missing and not a PDF") << QStringList{"gone.pdf", "notes.txt", "a.pdf"} << 1
                                           << QStringList{"failed gone.pdf: no such file or folder",
                                                          "failed notes.txt: not a PDF file",
                                                          "1 converted, 2 failed, 3 files in"};
}

void TestHeadless::exitCodes()
{
    QFETCH(QStringList, names);
    QFETCH(int, exitCode);
    QFETCH(QStringList, expected);
    for (const QString &n : names) {
        // gone.pdf has to be missing. notes.txt does get the PDF header, so it is refused for its
        // name and not for its content.
        if (n != "gone.pdf")
            pdf(n);
    }
    const Result r = run(QStringList{"--convert", "word"} + names);
    QCOMPARE(r.exitCode, exitCode);
    const QStringList lines = r.err.split('\n', Qt::SkipEmptyParts);
    // One line for each file and a summary at the end.
    QCOMPARE(lines.size(), names.size() + 1);
    // The number counts finished files, so the lines go [1/3], [2/3], [3/3] whichever file ends
    // first.
    for (int i = 0; i < names.size(); ++i)
        QVERIFY2(lines[i].startsWith(QStringLiteral("[%1/%2] ").arg(i + 1).arg(names.size())), qPrintable(r.err));
    // arg() warns about a text without a place marker, so it is used only where there is one.
    for (const QString &e : expected)
        QVERIFY2(r.err.contains(e.contains("%1") ? e.arg(m_docs->path()) : e), qPrintable(r.err));
}

// The search goes into subfolders and hidden folders and takes the ending in any case. Other files
// are passed over without a failure.
void TestHeadless::folderSearch()
{
    pdf("tree/top.pdf");
    pdf("tree/UPPER.PDF");
    pdf("tree/.hidden/h.pdf");
    pdf("tree/deep/er/d.Pdf");
    WriteFile(doc("tree/notes.txt"), "x");
    // A file called just "pdf" has no ending and must not be taken.
    WriteFile(doc("tree/pdf"), "x");
    QVERIFY(QFile::link(doc("tree"), doc("tree/deep/loop")));   // a link loop ends
    // top.pdf is reached twice, through the folder and by its own name, but must be converted
    // once.
    const Result r = run({"--convert", "html", "--output", "out", "tree", "tree/top.pdf"});
    QCOMPARE(r.exitCode, 0);
    QStringList inputs;
    for (const QString &c : calls())
        inputs << QFileInfo(c.section('|', 0, 0)).fileName();
    inputs.sort();
    // Capital letters sort before small ones, so UPPER.PDF comes first.
    QCOMPARE(inputs, (QStringList{"UPPER.PDF", "d.Pdf", "h.pdf", "top.pdf"}));   // top.pdf once
    // Without the folder structure setting, a file from tree/deep/er lands directly in the output
    // folder.
    QVERIFY(QFileInfo::exists(doc("out/d.html")));
    QVERIFY2(r.err.contains("converted tree/deep/er/d.Pdf -> " + doc("out/d.html")), qPrintable(r.err));

    // A folder without PDF files is nothing to do, and says so.
    QDir().mkpath(doc("empty/sub"));
    const Result none = run({"--convert", "word", "empty"});
    // Finding nothing is a success, unlike naming no path at all, which is exit code 2.
    QCOMPARE(none.exitCode, 0);
    QCOMPARE(none.err, QStringLiteral("no PDF files found\n"));
}

// Six files of the same name go into one folder, three at a time. Each must get a name of its own,
// although the running conversions may not have written theirs yet.
void TestHeadless::jobsNeverShareAName()
{
    QStringList inputs;
    for (int i = 0; i < 6; ++i)
        inputs << pdf(QStringLiteral("f%1/wait.pdf").arg(i));
    const Result r = run(QStringList{"--convert", "word", "--jobs", "3", "--output", "out"} + inputs);
    QCOMPARE(r.exitCode, 0);
    QSet<QString> outputs;
    for (const QString &c : calls())
        outputs.insert(c.section('|', 1));
    // Six different names were handed out, so no two converters were given the same one.
    QCOMPARE(outputs.size(), 6);
    QStringList names = QDir(doc("out")).entryList(QDir::Files);
    // "(" sorts before ".", which puts wait.doc after the numbered names.
    names.sort();
    QCOMPARE(names, (QStringList{"wait(1).doc", "wait(2).doc", "wait(3).doc", "wait(4).doc", "wait(5).doc",
                                 "wait.doc"}));
    // Named in list order: the first file takes the plain name.
    QCOMPARE(ReadAll(doc("out/wait.doc")), inputs.first().toUtf8());
}

// With overwriting on, all four files have the same output name. The queue holds each back until
// the one before has ended, so four jobs still give the result of one.
void TestHeadless::replacingKeepsListOrder()
{
    WriteFile(doc("s.ini"), "[System]\nOverwriteFile=1\n");
    QStringList inputs;
    for (int i = 0; i < 4; ++i)
        inputs << pdf(QStringLiteral("f%1/wait.pdf").arg(i));
    const Result r = run(QStringList{"--convert", "word", "--jobs", "4", "--settings", "s.ini", "--output", "out"}
                         + inputs);
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(QDir(doc("out")).entryList(QDir::Files), QStringList{"wait.doc"});
    // The output holds the path of the input it came from, which shows that the last file of the
    // list won.
    QCOMPARE(ReadAll(doc("out/wait.doc")), inputs.last().toUtf8());   // as one after another
}

void TestHeadless::twoRunsIntoOneFolder()
{
    // The stand-in refuses the first name of "taken.pdf" as if another run had just written it.
    pdf("taken.pdf");
    // The queue is told that the name is taken and names the file again, which gives taken(1).doc.
    Result r = run({"--convert", "word", "--output", "out", "taken.pdf"});
    QCOMPARE(r.exitCode, 0);
    // The other run's file is left as it was.
    QCOMPARE(ReadAll(doc("out/taken.doc")), QByteArray("theirs"));
    QCOMPARE(ReadAll(doc("out/taken(1).doc")), doc("taken.pdf").toUtf8());
    QVERIFY2(r.err.contains("converted taken.pdf -> " + doc("out/taken(1).doc")), qPrintable(r.err));

    // Two real runs at once, each with same-named files: every result kept.
    QStringList first, second;
    // Inputs a0 to a3 and b0 to b3 all want out2/wait.doc. The two runs know nothing of each
    // other's reserved names.
    for (int i = 0; i < 4; ++i) {
        first << pdf(QStringLiteral("a%1/wait.pdf").arg(i));
        second << pdf(QStringLiteral("b%1/wait.pdf").arg(i));
    }
    QProcess one, two;
    prepare(one, QStringList{"--convert", "word", "--jobs", "2", "--output", "out2"} + first);
    prepare(two, QStringList{"--convert", "word", "--jobs", "2", "--output", "out2"} + second);
    one.start();
    two.start();
    QVERIFY(one.waitForFinished(60000) && two.waitForFinished(60000));
    QCOMPARE(one.exitCode(), 0);
    QCOMPARE(two.exitCode(), 0);
    QSet<QByteArray> contents;
    for (const QString &name : QDir(doc("out2")).entryList(QDir::Files))
        contents.insert(ReadAll(doc("out2/" + name)));
    // Each output holds its own input path, so eight different contents mean that no result was
    // overwritten.
    QCOMPARE(contents.size(), 8);
    for (const QString &input : first + second)
        QVERIFY2(contents.contains(input.toUtf8()), qPrintable(input));
}

void TestHeadless::interruptStopsConvertersAndRemovesOutput_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("converters stop when asked") << "slow";
    QTest::newRow("converters ignore the request and are killed") << "stubborn";
}

// Ctrl+C with two converters at work and a third file waiting. Nothing may be left over: no
// output, no temporary file, no process.
void TestHeadless::interruptStopsConvertersAndRemovesOutput()
{
    QFETCH(QString, kind);
    pdf(kind + "1.pdf");
    pdf(kind + "2.pdf");
    pdf("later.pdf");
    QProcess p;
    // Two jobs for three files: later.pdf finds no free place and must not start after the
    // interrupt.
    prepare(p, {"--convert", "word", "--jobs", "2", kind + "1.pdf", kind + "2.pdf", "later.pdf"});
    p.start();
    QVERIFY(p.waitForStarted());
    const QString pidFile = m_program->filePath("pids");
    // Four lines, one for each of the two converters and one for a child of each. The signal is
    // sent only once all of them run.
    QTRY_COMPARE_WITH_TIMEOUT(ReadAll(pidFile).count('\n'), 4, 20000);
    // Both converters have a staged file by now, so there is something to clean up.
    QTRY_COMPARE(StagedFilesIn(m_docs->path()).size(), 2);

    ::kill(pid_t(p.processId()), SIGINT);
    QVERIFY(p.waitForFinished(20000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    // 130 is 128 plus 2, the number of SIGINT: the shell's usual code for an interrupted command.
    QCOMPARE(p.exitCode(), 130);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QVERIFY2(err.contains("interrupted: 0 converted, 0 failed, 3 not converted"), qPrintable(err));
    // Nothing unfinished left: neither the outputs nor the temporary files of killed converters.
    QCOMPARE(QDir(m_docs->path()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{"later.pdf", kind + "1.pdf", kind + "2.pdf"}));
    QCOMPARE(calls().size(), 2);   // nothing started after Ctrl+C
    for (const QByteArray &pid : ReadAll(pidFile).split('\n')) {
        // The text ends in a newline, so the last piece is empty. It would be read as 0, which
        // kill() takes for the caller's own process group.
        if (!pid.isEmpty())
            QTRY_VERIFY2(ProcessGone(pid_t(pid.toInt())), pid.constData());   // converters and their children
    }
}

// The name is chosen while free; another run writes it before this converter gets going (a busy
// machine): the converter must not take that for a file to replace.
void TestHeadless::nameTakenBeforeTheConverterStartsIsNotReplaced()
{
    const QString input = pdf("late.pdf");
    // A named pipe lets the test decide when the converter goes on.
    QVERIFY(::mkfifo(QFile::encodeName(m_program->filePath("go")).constData(), 0600) == 0);
    QProcess p;
    prepare(p, {"--convert", "word", "--output", "out", "late.pdf"});
    p.start();
    // Once the start is logged the name has been chosen and handed over, so the file written next
    // comes too late for the naming.
    QTRY_COMPARE_WITH_TIMEOUT(calls().size(), 1, 20000);
    QVERIFY(WriteFile(doc("out/late.doc"), "theirs"));
    QFile go(m_program->filePath("go"));
    // Opening a pipe for writing blocks until the other side has opened it for reading.
    QVERIFY(go.open(QIODevice::WriteOnly));
    go.write("go\n");
    go.close();
    QVERIFY(p.waitForFinished(20000));
    QCOMPARE(p.exitCode(), 0);
    QCOMPARE(ReadAll(doc("out/late.doc")), QByteArray("theirs"));
    // The second start got a new name and the input went there in full.
    QCOMPARE(ReadAll(doc("out/late(1).doc")), input.toUtf8());
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QVERIFY2(err.contains("converted late.pdf -> " + doc("out/late(1).doc")), qPrintable(err));
}

// Ctrl+C while another program has written a file at the name a stopped converter was to write.
void TestHeadless::interruptLeavesAnotherProgramsFileAtTheName()
{
    // The converter writes to a staged file first, so slow.doc itself does not exist while it
    // runs.
    pdf("slow.pdf");
    QProcess p;
    prepare(p, {"--convert", "word", "slow.pdf"});
    p.start();
    QTRY_COMPARE_WITH_TIMEOUT(StagedFilesIn(m_docs->path()).size(), 1, 20000);
    // Written before the interrupt, so the cleaning up meets a file that is not the converter's.
    QVERIFY(WriteFile(doc("slow.doc"), "theirs"));
    ::kill(pid_t(p.processId()), SIGINT);
    QVERIFY(p.waitForFinished(20000));
    QCOMPARE(p.exitCode(), 130);
    QCOMPARE(ReadAll(doc("slow.doc")), QByteArray("theirs"));
    // The staged file is gone all the same.
    QVERIFY(StagedFilesIn(m_docs->path()).isEmpty());
}

// The converter made the output's folders; stopped while another converter's file was in them,
// it could not take them back. The run does, once they are empty.
void TestHeadless::interruptTakesBackTheFoldersItMade()
{
    pdf("in/sub/deeper/slow.pdf");
    // With the folder structure kept, the output goes to out/in/sub/deeper, four folders that do
    // not exist yet.
    QVERIFY(WriteFile(doc("keep.ini"), "[System]\nKeepFolderStructure=1\n"));
    QProcess p;
    prepare(p, {"--convert", "word", "--settings", "keep.ini", "--output", "out", "in"});
    p.start();
    // The folders must be there before the interrupt, or the test would pass with nothing to take
    // back.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(doc("out/in/sub/deeper")), 20000);
    QTRY_COMPARE(StagedFilesIn(doc("out/in/sub/deeper")).size(), 1);
    ::kill(pid_t(p.processId()), SIGINT);
    QVERIFY(p.waitForFinished(20000));
    QCOMPARE(p.exitCode(), 130);
    // All four are gone up to out itself. They are removed from the deepest up, as a folder can
    // only be removed when empty.
    QVERIFY(!QFileInfo::exists(doc("out")));
}

// `pdfbatch --convert ... 2>&1 | head -1`: the reader is gone after one line, and every file is
// still converted.
void TestHeadless::closedStandardErrorNeverStopsTheRun()
{
    // Several files, so the run has to go on after its first line could not be written.
    const QStringList names{"a.pdf", "b.pdf", "c.pdf"};
    for (const QString &n : names)
        pdf(n);
    int fds[2];
    QVERIFY(::pipe(fds) == 0);
    ::close(fds[0]);   // nobody reads: every write to it fails
    QProcess p;
    prepare(p, QStringList{"--convert", "word", "--jobs", "1"} + names);
    const int writeEnd = fds[1];
    // Runs in the child between fork and exec, where only simple system calls such as dup2 may be
    // used. It puts the broken pipe in place of the one QProcess set up.
    p.setChildProcessModifier([writeEnd] { ::dup2(writeEnd, STDERR_FILENO); });
    p.start();
    QVERIFY(p.waitForFinished(20000));
    ::close(fds[1]);
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    // There is no error output to look at, so the exit code and the output files tell the result.
    QCOMPARE(p.exitCode(), 0);
    for (const QString &n : names)
        QVERIFY2(QFileInfo::exists(doc(QString(n).replace(".pdf", ".doc"))), qPrintable(n));
}

void TestHeadless::namesThatAreNotUtf8_data()
{
    QTest::addColumn<QString>("path");   // as the shell passes it; printf escapes allowed
    // Octal 351 is the byte E9, an e with an acute accent in Latin-1. Alone before ".pdf" it is
    // not valid UTF-8.
    QTest::newRow("named on the command line") << "names/caf\\351.pdf";
    QTest::newRow("found in a folder") << "names";
}

// A name that is not UTF-8 fails with the window's reason, on a line of its own, also beside a
// file whose name reads the same ("caf\xE9.pdf" with a real backslash), which is converted.
void TestHeadless::namesThatAreNotUtf8()
{
    QFETCH(QString, path);
    QVERIFY(QDir().mkpath(doc("names")));
    // The byte is added after the encoding, because a QString cannot carry it through unchanged.
    const QByteArray latin1 = QFile::encodeName(doc("names/caf")) + "\xE9.pdf";
    // Opened with the system call, since QFile would encode the name again.
    const int fd = ::open(latin1.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    QVERIFY(fd >= 0);
    QVERIFY(::write(fd, "%PDF-1.4\n", 9) == 9);
    ::close(fd);
    // This name holds a real backslash followed by xE9, the same text that stands for the raw byte
    // in messages.
    pdf("names/caf\\xE9.pdf");
    // The shell's printf makes the raw byte from the octal escape. The second name is outside
    // quotes, where the shell turns two backslashes into one.
    const QString args = path == "names" ? path : QStringLiteral("\"$(printf '%1')\" names/caf\\\\xE9.pdf").arg(path);
    QProcess p;
    // QProcess encodes its arguments and could not pass the raw byte, so a shell starts the
    // command. The call is still needed for the folder and the environment.
    prepare(p, {});
    p.setProgram("/bin/sh");
    // The argument after the script becomes $0, so the program's path needs no quoting in the
    // script. With exec the command takes the shell's place.
    p.setArguments({"-c", "exec \"$0\" --convert word " + args, program()});
    p.start();
    QVERIFY(p.waitForFinished(20000));
    QCOMPARE(p.exitCode(), 1);
    const QStringList lines = QString::fromUtf8(p.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
    // One line for each of the two files and the summary.
    QCOMPARE(lines.size(), 3);
    QVERIFY2(lines.filter("failed ").size() == 1
                 && lines.filter("failed ").first().endsWith("caf\\xE9.pdf: " + core::NotUtf8NameReason()),
             qPrintable(lines.join('\n')));
    QVERIFY2(lines.filter("converted names/caf\\xE9.pdf -> ").size() == 1, qPrintable(lines.join('\n')));
    // The content proves that the file with the backslash was read, and not the one that looks the
    // same in messages.
    QCOMPARE(ReadAll(doc("names/caf\\xE9.doc")), doc("names/caf\\xE9.pdf").toUtf8());
    QCOMPARE(::unlink(latin1.constData()), 0);   // a name the temporary folder could not remove
}

// Shows that the real converter needs no display either, for text and for page images.
void TestHeadless::realConverterWithoutDisplay()
{
    useRealConverter();
    QProcess make;
    QDir().mkpath(doc("in"));
    // mutool builds the page from the text written to its standard input below.
    make.start("mutool", {"create", "-o", doc("in/real.pdf"), "/dev/stdin"});
    QVERIFY(make.waitForStarted());
    make.write("%%Font F1 Helvetica\nBT /F1 12 Tf 72 720 Td (Headless words) Tj ET\n");
    // mutool reads until its input ends, so without this the wait below would run out.
    make.closeWriteChannel();
    QVERIFY(make.waitForFinished() && make.exitCode() == 0);

    const Result r = run({"--convert", "word", "in"});
    QCOMPARE(r.exitCode, 0);
    const QByteArray rtf = ReadAll(doc("in/real.doc"));
    // The .doc of the older Word format holds RTF text.
    QVERIFY(rtf.startsWith("{\\rtf"));
    QVERIFY(rtf.contains("Headless words"));
    // Page images: the line names the file written, not the name the converter was given.
    const Result image = run({"--convert", "image", "in"});
    QCOMPARE(image.exitCode, 0);
    // The newline in the expected text makes sure that nothing follows the name on the line.
    QVERIFY2(image.err.contains(" -> " + doc("in/real.jpg") + "\n"), qPrintable(image.err));
    QVERIFY2(image.err.contains("1 converted, 0 failed, 1 file in"), qPrintable(image.err));
}

// Folders named on the command line are the roots of the tree kept under the output folder.
void TestHeadless::realConverterKeepsTheFolderTree()
{
    useRealConverter();
    // A failed QVERIFY leaves only this lambda: the test is marked as failed but goes on to the
    // next document.
    const auto makePdf = [this](const QString &relative, const QByteArray &words) {
        QDir().mkpath(QFileInfo(doc(relative)).path());
        QProcess make;
        make.start("mutool", {"create", "-o", doc(relative), "/dev/stdin"});
        QVERIFY(make.waitForStarted());
        make.write("%%Font F1 Helvetica\nBT /F1 12 Tf 72 720 Td (" + words + ") Tj ET\n");
        make.closeWriteChannel();
        QVERIFY(make.waitForFinished() && make.exitCode() == 0);
    };
    // Three files of one name with different words, so a mixed-up output shows in the check below.
    makePdf("tree/a/same.pdf", "Words of a");
    makePdf("tree/b/c/same.pdf", "Words of c");
    makePdf("loose/same.pdf", "Loose words");
    QVERIFY(WriteFile(doc("keep.ini"), "[System]\nKeepFolderStructure=1\n"));

    // "tree" is a folder and keeps its place under out. loose/same.pdf is named as a file, so it
    // has no root and goes straight into out.
    const Result r = run({"--convert", "word", "--settings", "keep.ini", "--output", "out", "--jobs", "2",
                          "tree", "loose/same.pdf"});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.err.contains("converted tree/b/c/same.pdf -> " + doc("out/tree/b/c/same.doc")), qPrintable(r.err));
    const QList<QPair<QString, QByteArray>> expected = {{"out/tree/a/same.doc", "Words of a"},
                                                        {"out/tree/b/c/same.doc", "Words of c"},
                                                        {"out/same.doc", "Loose words"}};
    for (const auto &[file, words] : expected) {
        const QByteArray rtf = ReadAll(doc(file));
        QVERIFY2(rtf.startsWith("{\\rtf") && rtf.contains(words), qPrintable(file));
    }
    QStringList outputs = QDir(doc("out")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    // No "loose" folder, and no same(1).doc either: the three names do not collide.
    QCOMPARE(outputs, (QStringList{"same.doc", "tree"}));
}

// Makes the document first and encrypts it in a second step. Both files lie in the documents
// folder for a moment.
void TestHeadless::lockedPdf(const QString &relative)
{
    QProcess make;
    make.start("mutool", {"create", "-o", doc("plain.pdf"), "/dev/stdin"});
    QVERIFY(make.waitForStarted());
    make.write("%%Font F1 Helvetica\nBT /F1 12 Tf 72 720 Td (Locked words) Tj ET\n");
    make.closeWriteChannel();
    QVERIFY(make.waitForFinished() && make.exitCode() == 0);
    QProcess lock;
    // -U sets the password that opens the document and -O the one for its owner.
    lock.start("mutool", {"clean", "-E", "aes-256", "-U", "secret", "-O", "owner", doc("plain.pdf"), doc(relative)});
    QVERIFY(lock.waitForFinished() && lock.exitCode() == 0);
    // Removed so that only the locked document is left, and the next call can use the name again.
    QFile::remove(doc("plain.pdf"));
}

void TestHeadless::passwordsFromAFile_data()
{
    QTest::addColumn<QByteArray>("file");       // empty: no --password-file
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("line");
    // The line end CR LF must not become part of a password, the blank line is passed over, and
    // the second password opens the document.
    QTest::newRow("wrong, then right, CR LF") << QByteArray("wrong\r\n\nsecret\n") << 0 << "converted locked.pdf -> ";
    // The last line has no newline and still counts as a password.
    QTest::newRow("none of them opens it") << QByteArray("wrong\nworse") << 1
                                           << "failed locked.pdf: the document needs a password, and none given opens it";
    // With nobody to ask, the file has to fail instead of waiting for an answer.
    QTest::newRow("no file, no terminal") << QByteArray() << 1 << "failed locked.pdf: ";
}

void TestHeadless::passwordsFromAFile()
{
    QFETCH(QByteArray, file);
    QFETCH(int, exitCode);
    QFETCH(QString, line);
    useRealConverter();
    lockedPdf("locked.pdf");
    QStringList args{"--convert", "word", "locked.pdf"};
    // An empty entry leaves the option out altogether, which is not the same as naming an empty
    // file.
    if (!file.isEmpty()) {
        QVERIFY(WriteFile(doc("pw.txt"), file));
        args << "--password-file" << "pw.txt";
    }
    const Result r = run(args);
    QCOMPARE(r.exitCode, exitCode);
    QVERIFY2(r.err.contains(line), qPrintable(r.err));
    // Checked both ways: the output is there after a success and missing after a failure.
    QCOMPARE(QFileInfo::exists(doc("locked.doc")), exitCode == 0);
    // The password must not turn up in any message, whether or not it opened the document.
    QVERIFY2(!r.err.contains("secret"), qPrintable(r.err));
    // Never on the command line, where every user of the machine sees it.
    const Result refused = run({"--convert", "word", "--password", "secret", "locked.pdf"});
    QCOMPARE(refused.exitCode, 2);
    QVERIFY2(refused.err.contains("a password is never taken on the command line"), qPrintable(refused.err));
    // A password file that cannot be read ends the command with exit code 2, like other wrong use.
    const Result missing = run({"--convert", "word", "--password-file", "nowhere.txt", "locked.pdf"});
    QCOMPARE(missing.exitCode, 2);
    QVERIFY2(missing.err.contains("cannot read the password file"), qPrintable(missing.err));
}

// The test holds the master side of a pseudo terminal and plays the user; the command has the
// slave side as its keyboard and screen.
void TestHeadless::passwordTypedOnTheTerminal()
{
    // Two files with one password: asked once, without echo; the typed password opens the second.
    useRealConverter();
    lockedPdf("locked.pdf");
    lockedPdf("second.pdf");
    int master = -1, slave = -1;
    QVERIFY(::openpty(&master, &slave, nullptr, nullptr, nullptr) == 0);
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    QProcess p;
    // One job at a time, so the second file starts only after the first password has been typed.
    prepare(p, {"--convert", "word", "--jobs", "1", "locked.pdf", "second.pdf"});
    // A new session takes the command away from the terminal the tests run in. Input and error
    // output both go to the slave side, so it sees a terminal in both.
    p.setChildProcessModifier([slave] {
        ::setsid();
        ::dup2(slave, STDIN_FILENO);
        ::dup2(slave, STDERR_FILENO);
    });
    p.start();
    QByteArray tty;
    // Takes what has arrived without waiting and adds it to what was read before, so each check
    // sees all the output so far.
    const auto drain = [&] {
        char buffer[4096];
        for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;)
            tty.append(buffer, n);
        return tty;
    };
    // The prompt comes only after the real converter has opened the file and asked for a password.
    QTRY_VERIFY_WITH_TIMEOUT(drain().contains("Password for locked.pdf (Enter to skip): "), 30000);
    // Six letters and the newline that ends the line, seven bytes.
    QVERIFY(::write(master, "secret\n", 7) == 7);
    QTRY_VERIFY_WITH_TIMEOUT(p.state() == QProcess::NotRunning, 60000);
    ::close(slave);
    // The last output has to be read before the master side is closed, or it is lost.
    drain();
    ::close(master);
    QCOMPARE(p.exitCode(), 0);
    // A terminal repeats what is typed unless echo is off, so the word would show up here.
    QVERIFY2(!tty.contains("secret"), tty.constData());
    // The second file is opened with the password already typed, without another prompt.
    QCOMPARE(tty.count("Password for"), 1);
    QVERIFY(QFileInfo::exists(doc("locked.doc")) && QFileInfo::exists(doc("second.doc")));
}

void TestHeadless::settingsReadNeverWritten()
{
    // The window's settings file for the product's title, in the user's config folder.
    const QString userFile = m_home->filePath(".config/PDF Batch Converter/pdfbatchconverterSystem.dat");
    // The [Form] section plays no part in the conversion; it is there to show that the file is
    // kept whole.
    const QByteArray content = "[System]\nOutputSameAsInput=0\nOutputFolder=" + doc("chosen").toUtf8()
                               + "\n\n[Form]\nx=5\n";
    QVERIFY(WriteFile(userFile, content));
    // Read-only for its owner: reading the settings must be enough.
    QFile::setPermissions(userFile, QFile::ReadOwner);
    const QDateTime before = QFileInfo(userFile).lastModified();
    pdf("a.pdf");
    QCOMPARE(run({"--convert", "word", "a.pdf"}).exitCode, 0);
    // The output in the chosen folder proves that the file was read.
    QVERIFY(QFileInfo::exists(doc("chosen/a.doc")));
    QCOMPARE(ReadAll(userFile), content);
    // The time is compared too, as a rewrite with the same content would pass the check above.
    QCOMPARE(QFileInfo(userFile).lastModified(), before);

    // --output wins over the file; --settings reads another file.
    WriteFile(doc("other.ini"), "[System]\nOverwriteFile=1\n");
    const QByteArray other = ReadAll(doc("other.ini"));
    QCOMPARE(run({"--convert", "word", "--settings", "other.ini", "--output", "o", "a.pdf"}).exitCode, 0);
    // The output is in "o" and not in "chosen", the folder named by the user's settings file.
    QVERIFY(QFileInfo::exists(doc("o/a.doc")));
    QCOMPARE(ReadAll(doc("other.ini")), other);

    // No settings file at all: none is created, nor its folder.
    QDir(m_home->filePath(".config")).removeRecursively();
    QCOMPARE(run({"--convert", "word", "a.pdf"}).exitCode, 0);
    // Without settings the output goes beside the input.
    QVERIFY(QFileInfo::exists(doc("a.doc")));
    QVERIFY(!QFileInfo::exists(m_home->filePath(".config/PDF Batch Converter")));
    // Hidden entries are listed as well, so a new .config folder would be noticed.
    QVERIFY(QDir(m_home->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

// The same document is converted twice, first with the error output going into a pipe and then
// with it on a terminal.
void TestHeadless::pageProgressOnlyOnTerminal()
{
    pdf("pages.pdf");
    // Not a terminal: the plain lines only.
    Result r = run({"--convert", "word", "pages.pdf"});
    QCOMPARE(r.exitCode, 0);
    // A carriage return would mean that a line was meant to be written over, which makes no sense
    // in a log.
    QVERIFY2(!r.err.contains("page 3 of 3") && !r.err.contains('\r'), qPrintable(r.err));

    // A terminal: the page count on one updating line, cleared before the next line.
    int master = -1, slave = -1;
    QVERIFY(::openpty(&master, &slave, nullptr, nullptr, nullptr) == 0);
    // Removed so that the second run starts from the same documents as the first.
    QFile::remove(doc("pages.doc"));
    QProcess p;
    prepare(p, {"--convert", "word", "pages.pdf"});
    // Only the error output is a terminal here, and that alone must switch the page count on.
    p.setChildProcessModifier([slave] { ::dup2(slave, STDERR_FILENO); });
    p.start();
    QVERIFY(p.waitForFinished(30000));
    ::close(slave);
    QCOMPARE(p.exitCode(), 0);
    QByteArray tty;
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    char buffer[4096];
    // Ends when a read brings no more: the slave side is closed, and the master does not block.
    for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;)
        tty.append(buffer, n);
    ::close(master);
    // How many of the three lines one read brings depends on timing; the last state read is shown.
    QVERIFY2(QRegularExpression("\rpages\\.pdf: page [123] of 3\x1b\\[K").match(QString::fromUtf8(tty)).hasMatch(),
             tty.constData());
    // The carriage return goes back to the start of the line and the escape sequence clears it, so
    // nothing of the page count is left behind the result.
    QVERIFY2(tty.contains("\r\x1b[K[1/1] converted pages.pdf"), tty.constData());
}

void TestHeadless::formatSwitchedOffByBranding()
{
    // Turns off one format and leaves the others as they are.
    QVERIFY(WriteFile(doc("branding.ini"), "[SYSTEM]\nName=PDF Batch Converter\nToExcel=0\n"));
    QFile::remove(m_program->filePath("PDF.dll"));
    // Writes the encoded text to the place of the branding file just removed.
    QCOMPARE(QProcess::execute(qEnvironmentVariable("PDFBATCH_BIN_DIR") + "/brandingtool",
                               {"encode", doc("branding.ini"), m_program->filePath("PDF.dll")}),
             0);
    pdf("a.pdf");
    const Result refused = run({"--convert", "excel", "a.pdf"});
    // A format that is switched off counts as wrong use, exit code 2, and no converter starts.
    QCOMPARE(refused.exitCode, 2);
    QVERIFY2(refused.err.contains("this edition does not convert to Excel"), qPrintable(refused.err));
    QVERIFY(calls().isEmpty());
    // Word still works with the same branding, so the refusal above is for Excel alone.
    QCOMPARE(run({"--convert", "word", "a.pdf"}).exitCode, 0);

    QFile::remove(m_program->filePath("PDF.dll"));   // a damaged program folder
    const Result broken = run({"--convert", "word", "a.pdf"});
    // Exit code 1 and not 2: the command was given correctly, but the program folder is not
    // complete.
    QCOMPARE(broken.exitCode, 1);
    QVERIFY2(broken.err.contains("PDF.dll"), qPrintable(broken.err));
}

void TestHeadless::fileFormatsNamedOrFromTheSettings_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("passed"); // what follows the 23 positions
    // The older format passes no extra argument, so the expected text is empty.
    QTest::newRow("word, older default") << "word" << QByteArray() << "a.doc" << "";
    QTest::newRow("docx named") << "docx" << QByteArray() << "a.docx" << "WordFileFormat=docx";
    QTest::newRow("word as the settings say") << "Word" << QByteArray("WordFileFormat=docx\n") << "a.docx"
                                              << "WordFileFormat=docx";
    // The name on the command line wins over the settings file, which asks for docx.
    QTest::newRow("doc named over the settings") << "doc" << QByteArray("WordFileFormat=docx\n") << "a.doc" << "";
    // Format names are taken in any case, and the file ending is still written small.
    QTest::newRow("xlsx named") << "XLSX" << QByteArray() << "a.xlsx" << "ExcelFileFormat=xlsx";
    QTest::newRow("excel as the settings say") << "excel" << QByteArray("ExcelFileFormat=xlsx\n") << "a.xlsx"
                                               << "ExcelFileFormat=xlsx";
}

// docx and xlsx name the format outright; word and excel take the settings' choice. The output
// name ends in the format, which the converter learns after its 23 positions.
void TestHeadless::fileFormatsNamedOrFromTheSettings()
{
    QFETCH(QString, format);
    QFETCH(QByteArray, settings);
    QFETCH(QString, output);
    QFETCH(QString, passed);
    QVERIFY(WriteFile(doc("s.ini"), "[System]\n" + settings));
    // The input is in a folder of its own, apart from the output folder whose files are listed
    // below.
    pdf("in/a.pdf");
    const Result r = run({"--convert", format, "--settings", "s.ini", "--output", "out", "in/a.pdf"});
    QCOMPARE(r.exitCode, 0);
    // The whole list is compared, so an extra file with the other ending would fail the test.
    QCOMPARE(QDir(doc("out")).entryList(QDir::Files), QStringList{output});
    // The file format among the arguments after the 23 positions (the others travel on every run).
    QCOMPARE(optionalArguments(QStringLiteral("FileFormat=")), passed);
    QCOMPARE(ReadAll(doc("s.ini")), "[System]\n" + settings); // read, never written
}

void TestHeadless::recognitionFromTheCommandOrTheSettings_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("passed"); // the recognition arguments after the 23 positions
    const QByteArray german = "RecognitionLanguages=deu\n";
    // The settings name only the languages, so this also shows that recognition is on unless it is
    // turned off.
    QTest::newRow("as the settings say") << QStringList() << german << "RecognizeText=1 RecognitionLanguages=deu";
    // The languages are passed on even when recognition is off.
    QTest::newRow("off in the settings") << QStringList() << QByteArray("RecognizeText=0\n" + german)
                                         << "RecognizeText=0 RecognitionLanguages=deu";
    // The option changes both values: recognition goes from 0 to 1, and fra+eng takes the place of
    // deu.
    QTest::newRow("--ocr turns it on with its languages")
        << QStringList{"--ocr", "fra+eng"} << QByteArray("RecognizeText=0\n" + german)
        << "RecognizeText=1 RecognitionLanguages=fra+eng";
    // Only the switch changes; deu still comes from the settings file.
    QTest::newRow("--no-ocr keeps the languages") << QStringList{"--no-ocr"} << german
                                                  << "RecognizeText=0 RecognitionLanguages=deu";
}

void TestHeadless::recognitionFromTheCommandOrTheSettings()
{
    QFETCH(QStringList, options);
    QFETCH(QByteArray, settings);
    QFETCH(QString, passed);
    QVERIFY(WriteFile(doc("s.ini"), "[System]\n" + settings));
    pdf("in/a.pdf");
    // The options of the row stand between the fixed ones and the file name.
    const Result r = run(QStringList{"--convert", "html", "--settings", "s.ini", "--output", "out"} + options
                         + QStringList{"in/a.pdf"});
    QCOMPARE(r.exitCode, 0);
    // "Recogni" is the part that RecognizeText and RecognitionLanguages share, so both are
    // compared, in the order they are passed.
    QCOMPARE(optionalArguments(QStringLiteral("Recogni")), passed);
    QCOMPARE(ReadAll(doc("s.ini")), "[System]\n" + settings); // read, never written
}

// The tests run with a QCoreApplication and so need no display themselves.
QTEST_GUILESS_MAIN(TestHeadless)
#include "tst_headless.moc"
