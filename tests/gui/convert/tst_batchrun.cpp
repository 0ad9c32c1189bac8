// The batch run against the tests' stand-in converter in a temporary program folder: it records
// its arguments and behaves by the name of its input file (see standin_converter.sh).
#include "common/BusyCursor.h"
#include "convert/BatchRun.h"
#include "convert/TFormOpenOutputConfirmation.h"
#include "convert/TProgressForm.h"
#include "core/FileNameText.h"
#include "core/Globals.h"
#include "core/OutputNaming.h"
#include "core/Settings.h"
#include "list/ConversionListModel.h"
#include "list/FileAdder.h"
#include "core/FolderFinder.h"
#include "StandInConverter.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <functional>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Records each modal window that appears and answers it with the given action.
class ModalWatcher : public QObject {
public:
    // kind is "error" for a critical message box, "message" for other message boxes and the object
    // name for any other window. mainEnabled is taken at the moment the window is noticed, since
    // it may change once the window closes.
    struct Seen { QString kind; QString title; QString text; bool mainEnabled; };
    // Runs after the window has been added to seen, so a handler may read seen.last(). It must see
    // to it that the window closes, because poll() does not offer the same window again. Without a
    // handler the window is rejected, which keeps a run from waiting for a user.
    std::function<void(QWidget *)> answer;
    QList<Seen> seen;
    QWidget *mainWindow = nullptr;

    ModalWatcher()
    {
        // A modal window runs its own event loop, and timers go on firing in it. That is how a
        // window gets answered while the call that opened it has not returned.
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, &ModalWatcher::poll);
        m_timer.start();
    }

private:
    void poll()
    {
        QWidget *w = QApplication::activeModalWidget();
        // Many ticks fall within the life of one window; comparing with m_last reports it once.
        // The same object shown again directly afterwards would not be reported either.
        if (!w || w == m_last)
            return;
        m_last = w;
        Seen s;
        s.title = w->windowTitle();
        s.mainEnabled = mainWindow && mainWindow->isEnabled();
        if (auto *box = qobject_cast<QMessageBox *>(w)) {
            s.kind = box->icon() == QMessageBox::Critical ? "error" : "message";
            s.text = box->text();
        } else {
            // A window that is no message box is known by its object name. Its text stays empty
            // unless it has a LabelOpenFolder.
            s.kind = w->objectName();
            if (auto *label = w->findChild<QLabel *>("LabelOpenFolder"))
                s.text = label->text();
        }
        seen.append(s);
        if (answer)
            answer(w);
        else
            QMetaObject::invokeMethod(w, "reject");
    }

    QTimer m_timer;
    // Turns null when the window is deleted, so a later window that happens to get the same
    // address still counts as new.
    QPointer<QWidget> m_last;
};

// What a tooltip shows: text that looks like markup is rendered.
QString Shown(const QString &toolTip)
{
    // Qt's tooltips decide by this same test. A tip whose tags were not escaped loses them in the
    // rendering below, so comparing the result with the original text uncovers it.
    if (!Qt::mightBeRichText(toolTip))
        return toolTip;
    QTextDocument doc;
    doc.setHtml(toolTip);
    return doc.toPlainText();
}

double GaugeShare(const QProgressBar *gauge)
{
    // The cast comes before the division: 3 of 5 gives 0.6, where whole numbers would give 0.
    return double(gauge->value()) / gauge->maximum();
}

bool WriteMarker(const QString &path)
{
    // Opening for writing creates the file, which closes empty on return; its existence alone is
    // the signal.
    QFile f(path);
    return f.open(QIODevice::WriteOnly);
}

QByteArray ReadTrimmed(const QString &path)
{
    QFile f(path);
    // A file that is missing and one that is still empty give the same empty result, so a caller
    // can poll until there is content.
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
}

// Alive: the process exists and is not a zombie waiting to be reaped.
bool ProcessAlive(const QByteArray &pid)
{
    QFile stat("/proc/" + QString::fromLatin1(pid) + "/stat");
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // The process name stands in brackets and may itself hold blanks or brackets, so the last ')'
    // is the fixed point. The state letter follows one blank later: in "42 (a) b) Z 1" the bracket
    // is at 8 and the letter at 10, and "Z" marks a zombie.
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && line.mid(close + 2, 1) != "Z";
}

// Finds the button by object name. If there is none, the running test fails with that name as its
// message, but the return leaves only this helper.
void click(QWidget *dialog, const char *name)
{
    auto *button = dialog->findChild<QAbstractButton *>(name);
    QVERIFY2(button, name);
    button->click();
}

} // namespace

// Runs BatchRun with real child processes and a real event loop. What the converter was asked to
// do is read back from its log through calls(), what the user would have seen comes from
// m_watcher, and the folders to be opened land in m_opened. Tests that let a run finish use
// runToEnd(); those that interrupt it call start() themselves and wait for a sign that the
// converter has got far enough.
class TestBatchRun : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init() before and cleanup() after each test function, and does so for each
    // data row, so no row sees the files, list or settings of the one before.
    void init();
    void cleanup();

    void designedWindows();
    void passesTheArgumentsForEveryMode_data();
    void passesTheArgumentsForEveryMode();
    void marksRowsInOrderAndAgainOnASecondRun();
    void cancelDuringTheThirdOfFiveRows();
    void completionNotices_data();
    void completionNotices();
    void openOutputFolder_data();
    void openOutputFolder();
    void keepsTheFolderTree_data();
    void keepsTheFolderTree();
    void progressShowsTheKeptFolder();
    void dontAskAgain_data();
    void dontAskAgain();
    void failedConverterMarksTheRowAndGoesOn_data();
    void failedConverterMarksTheRowAndGoesOn();
    void outputNameThatCannotBeFormedFailsWithoutConverter();
    void nameTakenMeanwhileTakesTheNextNumber_data();
    void nameTakenMeanwhileTakesTheNextNumber();
    void nameTakenBeforeTheConverterStartsIsNotReplaced();
    void cancelLeavesAnotherProgramsFileAtTheName();
    void failuresReportedWithBothNoticesOff();
    void completionDialogCentredWithItsFinalSize();
    void missingConverterEndsTheRunWithOneError_data();
    void missingConverterEndsTheRunWithOneError();
    void namesThatAreNotUtf8AreRefusedOnTheirRows();
    void namesShowAsPlainTextOnOneLine_data();
    void namesShowAsPlainTextOnOneLine();
    void pageProgress_data();
    void pageProgress();
    void cancelEndsEveryProcessOfTheConverter_data();
    void cancelEndsEveryProcessOfTheConverter();

private:
    // Returns the path of the new file, or an empty string when it could not be written or the
    // list did not take it. Callers check for that before they start a run.
    QString addPdf(const QString &name, const QString &subfolder = {});
    QList<QStringList> calls() const;
    void runToEnd(const QString &mode = QStringLiteral("WORD"));

    // cleanup() leaves both folders in place; they are deleted when the next init() puts new ones
    // here or when the test object ends.
    std::unique_ptr<QTemporaryDir> m_program;
    std::unique_ptr<QTemporaryDir> m_docs;
    std::unique_ptr<QWidget> m_main;
    std::unique_ptr<ConversionListModel> m_list;
    std::unique_ptr<BatchRun> m_run;
    std::unique_ptr<ModalWatcher> m_watcher;
    QStringList m_opened;
    // Busy cursor depth during the last call of the folder opener; -1 means that it was not
    // called.
    int m_busyDepthAtOpen = -1;
};

// Builds everything from nothing, with the settings reset to defaults that point at the new
// documents folder. Folders and settings come first, then the window and the list that BatchRun is
// given, then the watcher.
void TestBatchRun::init()
{
    m_program = std::make_unique<QTemporaryDir>();
    m_docs = std::make_unique<QTemporaryDir>();
    QVERIFY(m_program->isValid() && m_docs->isValid());
    QVERIFY(InstallStandInConverter(m_program->path()));
    // The path from QTemporaryDir has no closing separator, so one is added for the program
    // folder.
    core::ProgramFolder() = m_program->path() + '/';
    core::ApplicationTitle() = QStringLiteral("Batch Test");
    core::AppSettings() = core::DefaultSettings(m_docs->path());
    // With both notices off, a run in which no file fails shows no window at all. Tests of the
    // notices switch them on again.
    core::AppSettings().PromptOpenOuput = false;
    core::AppSettings().PlayASoundWhenFinished = false;

    m_main = std::make_unique<QWidget>();
    m_main->resize(600, 400);
    m_main->show();
    m_list = std::make_unique<ConversionListModel>();
    m_run = std::make_unique<BatchRun>(m_main.get(), m_list.get());
    // Time between asking a cancelled converter to end and killing it.
    // cancelEndsEveryProcessOfTheConverter() shortens it.
    m_run->setCancelGraceMs(2000);
    m_opened.clear();
    m_busyDepthAtOpen = -1;
    // Takes the place of opening a folder on the desktop. The busy depth has to be read in here,
    // since it is back at 0 by the time the run has ended.
    m_run->setFolderOpener([this](const QString &folder) {
        m_opened.append(folder);
        m_busyDepthAtOpen = BusyCursorDepth();
    });
    m_watcher = std::make_unique<ModalWatcher>();
    m_watcher->mainWindow = m_main.get();
}

void TestBatchRun::cleanup()
{
    // The watcher goes first, so its timer cannot poll while the windows are taken down. The run
    // goes before the list and the main window because it was given plain pointers to both.
    m_watcher.reset();
    m_run.reset();
    m_list.reset();
    m_main.reset();
}

QString TestBatchRun::addPdf(const QString &name, const QString &subfolder)
{
    QDir dir(m_docs->path());
    // mkpath() also creates the parents, so "Reports/2024" works in an empty folder.
    if (!subfolder.isEmpty()) {
        dir.mkpath(subfolder);
        dir.cd(subfolder);
    }
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write("%PDF-1.4\n%%EOF\n");
    // Closed before AddFile(), so the list finds the bytes on disk and not still in the buffer.
    f.close();
    return m_list->AddFile(path) ? path : QString();
}

// The log holds a line "---" for each call, followed by one argument per line: "---", "WORD",
// "/x/a.pdf" gives one entry with two arguments. Lines ahead of the first "---" and blank lines
// are dropped, so an empty argument would not show up. Without a log there were no calls. The log
// grows over several runs of one test.
QList<QStringList> TestBatchRun::calls() const
{
    QFile log(m_program->filePath("calls.log"));
    QList<QStringList> result;
    if (!log.open(QIODevice::ReadOnly))
        return result;
    for (const QString &line : QString::fromUtf8(log.readAll()).split('\n')) {
        if (line == QLatin1String("---"))
            result.append(QStringList());
        else if (!result.isEmpty() && !line.isEmpty())
            result.last().append(line);
    }
    return result;
}

// For runs that end by themselves. It also checks the state each such run has to leave behind:
// finished once, the main window usable and the progress window hidden.
void TestBatchRun::runToEnd(const QString &mode)
{
    QSignalSpy finished(m_run.get(), &BatchRun::runFinished);
    m_run->start(mode, core::AppSettings());
    // A run that cannot start its converter may finish inside start(), before any waiting begins.
    // The count is therefore looked at first; wait() sees only signals that come later and would
    // run into its full minute.
    QVERIFY(finished.count() == 1 || finished.wait(60000));
    QCOMPARE(finished.count(), 1);
    QVERIFY(!m_run->isRunning());
    QVERIFY(m_main->isEnabled());
    QVERIFY(m_run->progressForm()->isHidden());
}

void TestBatchRun::designedWindows()
{
    TProgressForm *progress = m_run->progressForm();
    QCOMPARE(progress->windowTitle(), QString("Saving document"));
    QCOMPARE(progress->minimumSize(), QSize(445, 156));
    QVERIFY(progress->findChild<QLabel *>("LabelPages")->text().isEmpty());
    QVERIFY(progress->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(!(progress->windowFlags() & Qt::WindowCloseButtonHint));
    QCOMPARE(progress->ButtonStop()->text(), QString("&Cancel"));
    QCOMPARE(progress->sGauge()->isTextVisible(), false);
    QVERIFY(progress->isHidden());

    // Shown, the window takes the menu font; the bold heading takes only its face.
    const QFont savedMenu = QApplication::font("QMenu");
    // The menu font gets another face and 11 more points, so each label shows which font it took:
    // with a base of 9 the heading must stay at 9 while the info label goes to 20.
    const int basePoints = QApplication::font().pointSize();
    QApplication::setFont(QFont("MenuFace", basePoints + 11), "QMenu");
    progress->show();
    // Put back directly after show(), so later tests keep the real menu font. The checks below
    // therefore need the window to have taken the font while it was being shown.
    QApplication::setFont(savedMenu, "QMenu");
    const QFont heading = progress->findChild<QLabel *>("LabelConverting")->font();
    QCOMPARE(heading.family(), QString("MenuFace"));
    QCOMPARE(heading.pointSize(), basePoints);
    QVERIFY(heading.bold());
    QCOMPARE(progress->LabelConvertInfo()->font().pointSize(), basePoints + 11);
    // Designed sizes are the least; larger text makes the window larger, never clipped.
    QVERIFY(progress->width() >= 445 && progress->height() >= 156);
    // The larger text pushes the button down; its lower edge must still lie inside the window.
    QVERIFY(progress->ButtonStop()->geometry().bottom() < progress->height());
    progress->hide();

    TFormOpenOutputConfirmation dialog(m_main.get());
    QCOMPARE(dialog.windowTitle(), QString("Conversion is complete"));
    dialog.show();
    QVERIFY(dialog.width() >= 392 && dialog.height() >= 115);   // the designed size is the least
    dialog.hide();
    auto *ok = dialog.findChild<QPushButton *>("btnOK");
    QVERIFY(ok && ok->isDefault());
    QCOMPARE(ok->text(), QString("&Open output folder"));
    // The focus chain is the order of the Tab key: the open button, then cancel, then the
    // checkbox.
    QCOMPARE(ok->nextInFocusChain()->objectName(), QString("btnCannel"));
    QCOMPARE(ok->nextInFocusChain()->nextInFocusChain()->objectName(), QString("CheckBoxDonotAskAgain"));
}

void TestBatchRun::passesTheArgumentsForEveryMode_data()
{
    QTest::addColumn<QString>("mode");
    // Name of the output file as it is handed to the converter, without the folder.
    QTest::addColumn<QString>("outputName");
    QTest::newRow("word") << "WORD" << "report.doc";
    QTest::newRow("excel") << "EXCEL" << "report.xls";
    QTest::newRow("html") << "HTML" << "report.html";
    QTest::newRow("image") << "IMAGE" << "report.IMAGE";
    QTest::newRow("tiff") << "MultipageTIFF" << "report.tiff";
}

void TestBatchRun::passesTheArgumentsForEveryMode()
{
    QFETCH(QString, mode);
    QFETCH(QString, outputName);
    // Blanks and a comma in the folder stay inside one argument.
    const QString input = addPdf("report.pdf", "In Folder, 1");
    QVERIFY(!input.isEmpty());
    runToEnd(mode);

    const QString folder = m_docs->path() + "/In Folder, 1/";
    // The order counts. Other tests here read the input path at index 1 and the output path at
    // index 2. The later "report" is the input's name without folder or extension.
    const QStringList expected = {
        mode, input, folder + outputName, "-1", "-1", "Continuous", "0", "0", "WithFormatting",
        "NotSingleSheet", "1", "PreserveImages", "NotIncludeImagesInHTML", "100", "report", "JPG",
        "120", "Colored 24-bit, Truecolor", "(None)", "800", "120", "Colored 24-bit, Truecolor",
        "(None)", "OutputIntent=new"};
    const QList<QStringList> seen = calls();
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen.first(), expected);
    // Image mode writes report.jpg, not the .IMAGE name, and still counts as converted.
    QCOMPARE(m_list->status(0), int(ConversionListModel::StatusConverted));
}

void TestBatchRun::marksRowsInOrderAndAgainOnASecondRun()
{
    // Added out of alphabetical order, with one file in a subfolder, so calls in sorted order
    // would not pass.
    const QStringList inputs = {addPdf("c.pdf"), addPdf("a.pdf"), addPdf("b.pdf", "sub")};
    QVERIFY(!inputs.contains(QString()));
    QSignalSpy changed(m_list.get(), &QAbstractItemModel::dataChanged);
    runToEnd();

    QList<QStringList> seen = calls();
    QCOMPARE(seen.size(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(seen[i][1], inputs[i]);
        QCOMPARE(m_list->status(i), int(ConversionListModel::StatusConverted));
    }

    // Set back to waiting, so a mark seen after the second run must come from that run.
    for (int i = 0; i < 3; ++i)
        m_list->setStatus(i, ConversionListModel::StatusWaiting);
    runToEnd();
    seen = calls();
    QCOMPARE(seen.size(), 6);
    for (int i = 0; i < 3; ++i) {
        // The log still holds the first run's calls at 0 to 2, so the second run's start at 3.
        QCOMPARE(seen[3 + i][1], inputs[i]);
        // The first run's outputs exist now, so the second run numbers its names.
        QCOMPARE(seen[3 + i][2], core::StripExtension(inputs[i]) + "(1).doc");
        QCOMPARE(m_list->status(i), int(ConversionListModel::StatusConverted));
    }
    QVERIFY(m_watcher->seen.isEmpty());
}

void TestBatchRun::cancelDuringTheThirdOfFiveRows()
{
    const QStringList inputs = {addPdf("1.pdf"), addPdf("2.pdf"), addPdf("3slow.pdf"),
                                addPdf("4.pdf"), addPdf("5.pdf")};
    QVERIFY(!inputs.contains(QString()));
    // Both notices are on, so their absence at the end shows that a cancelled run announces
    // nothing.
    core::AppSettings().PromptOpenOuput = true;
    core::AppSettings().PlayASoundWhenFinished = true;
    QSignalSpy finished(m_run.get(), &BatchRun::runFinished);
    QSignalSpy sound(m_run.get(), &BatchRun::completionSoundStarted);
    m_run->start(QStringLiteral("WORD"), core::AppSettings());
    // The third call in the log shows that the converter was started, and a staged file shows that
    // it is in the middle of its work. Without the second wait, Cancel might come before there is
    // anything to clean up.
    QTRY_COMPARE_WITH_TIMEOUT(calls().size(), 3, 10000);
    QTRY_VERIFY(!StagedFilesIn(m_docs->path()).isEmpty());

    TProgressForm *progress = m_run->progressForm();
    QVERIFY(progress->isVisible());
    QVERIFY(!m_main->isEnabled());
    // The window takes new texts at a bounded rate, so they may arrive a moment later.
    QTRY_COMPARE(progress->LabelConvertInfo()->text(),
                 QString("Convert file \"%1\" to \"%2\", please wait...")
                     .arg(inputs[2], m_docs->filePath("3slow.doc")));
    // Without page counts the row in progress counts in full, so the third of five rows shows 3/5.
    QCOMPARE(GaugeShare(progress->sGauge()), 3.0 / 5);

    QVERIFY(progress->ButtonStop()->isEnabled());
    // The checks right after the click do not wait: Cancel gives the window back at once, while
    // the converter may take longer to end.
    progress->ButtonStop()->click();
    QVERIFY(m_main->isEnabled());
    QVERIFY(progress->isHidden());
    QVERIFY(!m_run->isRunning());
    QCOMPARE(finished.count(), 1);

    // The terminated converter removes its unfinished output; its end changes nothing.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_program->filePath("terminated")), 10000);
    // The run keeps its QProcess objects as children until they are done with, so an empty list
    // means that the stopped converter has been dealt with.
    QTRY_VERIFY(m_run->findChildren<QProcess *>().isEmpty());
    QVERIFY(!QFile::exists(m_docs->filePath("3slow.doc")));
    QVERIFY(StagedFilesIn(m_docs->path()).isEmpty());
    // The interrupted third row reads the same 0 as the two that were not started; only the
    // finished ones read 1.
    const QList<int> expected = {1, 1, 0, 0, 0};
    for (int i = 0; i < 5; ++i)
        QCOMPARE(m_list->status(i), expected[i]);
    // Looked at again after the converter has ended: its late end must neither start the fourth
    // row nor report a second finish.
    QCOMPARE(calls().size(), 3);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(sound.count(), 0);
    QVERIFY(m_watcher->seen.isEmpty());
}

void TestBatchRun::completionNotices_data()
{
    QTest::addColumn<bool>("prompt");
    QTest::addColumn<bool>("sound");
    // What the user meets, in order: "sound" for the signal, otherwise the kind that ModalWatcher
    // gives the window.
    QTest::addColumn<QStringList>("events");
    QTest::newRow("prompt and sound") << true << true << QStringList{"sound", "TFormOpenOutputConfirmation"};
    QTest::newRow("prompt only") << true << false << QStringList{"TFormOpenOutputConfirmation"};
    // Without the prompt, the sound comes with a plain message box that asks nothing.
    QTest::newRow("sound only") << false << true << QStringList{"sound", "message"};
    QTest::newRow("neither") << false << false << QStringList{};
}

void TestBatchRun::completionNotices()
{
    QFETCH(bool, prompt);
    QFETCH(bool, sound);
    QFETCH(QStringList, events);
    // The file has to be in the program folder before the run; its path is what the sound signal
    // must carry.
    QFile wav(m_program->filePath("done.wav"));
    QVERIFY(wav.open(QIODevice::WriteOnly));
    wav.write(QByteArray::fromHex("52494646240000005741564566"
                                  "6d7420100000000100010044ac000088580100020010006461746100000000"));
    wav.close();
    QVERIFY(!addPdf("one.pdf").isEmpty());
    core::AppSettings().PromptOpenOuput = prompt;
    core::AppSettings().PlayASoundWhenFinished = sound;

    QStringList seen;
    // Signal and windows are written to one local list, so comparing it with events also checks
    // that the sound comes first.
    connect(m_run.get(), &BatchRun::completionSoundStarted, this, [&](const QString &path) {
        QCOMPARE(path, m_program->filePath("done.wav"));
        seen.append("sound");
    });
    m_watcher->answer = [&](QWidget *w) {
        seen.append(m_watcher->seen.last().kind);
        // Queued, so the window closes only after the watcher's handler has returned to the event
        // loop.
        QMetaObject::invokeMethod(w, "reject", Qt::QueuedConnection);
    };
    runToEnd();
    QCOMPARE(seen, events);
    for (const ModalWatcher::Seen &s : m_watcher->seen) {
        // The main window has to be usable again before a notice appears, not only after it is
        // closed.
        QVERIFY(s.mainEnabled);
        if (s.kind == "message") {
            QCOMPARE(s.text, QString("Conversion is complete."));
            QCOMPARE(s.title, QString("Batch Test"));
        } else {
            QCOMPARE(s.title, QString("Conversion is complete"));
            QCOMPARE(s.text, QString("Conversion is complete. Do you want to open output folder?"));
        }
    }
    // Rejecting the window opens nothing, and leaves the prompt setting as it was.
    QVERIFY(m_opened.isEmpty());
    QCOMPARE(core::AppSettings().PromptOpenOuput, prompt);
}

void TestBatchRun::openOutputFolder_data()
{
    QTest::addColumn<bool>("sameAsInput");
    QTest::addColumn<QString>("outputFolder");
    QTest::addColumn<QString>("expected");   // relative to the documents folder when it starts with '@'
    // With the output beside the input, the folder of the last row counts: "second", not "first".
    // The two other rows show that a set output folder is passed on as stored, with or without its
    // separator.
    QTest::newRow("folder of the last row") << true << QString() << QString("@second/");
    QTest::newRow("output folder as stored") << false << QString("@out") << QString("@out");
    QTest::newRow("output folder with separator") << false << QString("@out/") << QString("@out/");
}

void TestBatchRun::openOutputFolder()
{
    QFETCH(bool, sameAsInput);
    QFETCH(QString, outputFolder);
    QFETCH(QString, expected);
    // Puts the documents folder, which is not known when the table is filled, in place of '@':
    // "@out" becomes that folder plus "/out".
    const auto resolve = [this](QString s) {
        return s.startsWith('@') ? m_docs->path() + '/' + s.mid(1) : s;
    };
    QVERIFY(!addPdf("a.pdf", "first").isEmpty());
    QVERIFY(!addPdf("b.pdf", "second").isEmpty());
    QDir(m_docs->path()).mkpath("out");
    core::AppSettings().OutputSameAsInput = sameAsInput;
    // The first row leaves the default output folder, which must not matter there.
    if (!outputFolder.isEmpty())
        core::AppSettings().OutputFolder = resolve(outputFolder);
    core::AppSettings().PromptOpenOuput = true;
    m_watcher->answer = [](QWidget *w) { click(w, "btnOK"); };
    runToEnd();
    QCOMPARE(m_watcher->seen.size(), 1);
    QCOMPARE(m_opened, QStringList{resolve(expected)});
    // The busy cursor is on exactly while the folder is being opened, and is gone again after the
    // run.
    QCOMPARE(m_busyDepthAtOpen, 1);
    QCOMPARE(BusyCursorDepth(), 0);
    QVERIFY(core::AppSettings().PromptOpenOuput);
}

void TestBatchRun::keepsTheFolderTree_data()
{
    QTest::addColumn<bool>("keep");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QStringList>("existing");   // output files there before the run
    QTest::addColumn<QStringList>("expected");   // every file below the output folder after it
    QTest::addColumn<QString>("opened");

    // The file already in 2024/Q1 makes that output same(1).doc, while the one in 2025/Q1 keeps
    // its name because each folder is looked at separately.
    QTest::newRow("kept")
        << true << "WORD" << QStringList{"Reports/2024/Q1/same.doc"}
        << QStringList{"Later/x/b.doc", "Reports/2024/Q1/same(1).doc", "Reports/2024/Q1/same.doc",
                       "Reports/2025/Q1/same.doc", "Reports/a.doc", "same.doc"}
        << "Later/x/";
    // In image mode an existing same-1.jpg is enough to make the name taken, although same.jpg
    // itself is free.
    QTest::newRow("kept, image names")
        << true << "IMAGE" << QStringList{"Reports/2024/Q1/same-1.jpg"}
        << QStringList{"Later/x/b.jpg", "Reports/2024/Q1/same(1).jpg", "Reports/2024/Q1/same-1.jpg",
                       "Reports/2025/Q1/same.jpg", "Reports/a.jpg", "same.jpg"}
        << "Later/x/";
    // Three inputs are called same.pdf, so one folder has to hold same, same(1) and same(2). An
    // empty last column stands for the output folder itself.
    QTest::newRow("option off: one folder")
        << false << "WORD" << QStringList{}
        << QStringList{"a.doc", "b.doc", "same(1).doc", "same(2).doc", "same.doc"} << "";
}

// A single file, a tree of three levels holding one name twice and a second folder, into one
// output folder.
void TestBatchRun::keepsTheFolderTree()
{
    QFETCH(bool, keep);
    QFETCH(QString, mode);
    QFETCH(QStringList, existing);
    QFETCH(QStringList, expected);
    QFETCH(QString, opened);

    const QString out = m_docs->filePath("out");
    for (const QString &e : existing) {
        QVERIFY(QDir().mkpath(QFileInfo(out + '/' + e).path()));
        QFile f(out + '/' + e);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // A row without existing files has not created the output folder yet.
    QDir(out).mkpath(".");
    for (const char *name : {"loose/same.pdf", "Reports/a.pdf", "Reports/2024/Q1/same.pdf",
                             "Reports/2025/Q1/same.pdf", "Later/x/b.pdf"})
        QVERIFY(!addPdf(QFileInfo(name).fileName(), QFileInfo(name).path()).isEmpty());
    // addPdf() has listed each file singly. The rows are added anew through FileAdder because the
    // kept tree starts at the added folder: Reports/a.pdf goes to Reports/a.doc, whereas the
    // single loose/same.pdf goes to the top as same.doc.
    m_list->clear();
    FileAdder adder(m_main.get(), m_list.get());
    adder.addFile(m_docs->filePath("loose/same.pdf"));
    adder.addFolder(m_docs->filePath("Reports"));
    adder.addFolder(m_docs->filePath("Later"));
    // One single file, three below Reports and one below Later.
    QCOMPARE(m_list->count(), 5);

    core::AppSettings().OutputSameAsInput = false;
    core::AppSettings().OutputFolder = out;
    core::AppSettings().KeepFolderStructure = keep;
    core::AppSettings().PromptOpenOuput = true;
    m_watcher->answer = [](QWidget *w) { click(w, "btnOK"); };
    runToEnd(mode);

    for (int i = 0; i < m_list->count(); ++i)
        QCOMPARE(m_list->status(i), int(ConversionListModel::StatusConverted));
    QStringList written;
    QDirIterator it(out, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        written << QDir(out).relativeFilePath(it.next());
    // The iterator promises no order. Sorting by character code puts capitals before small letters
    // and same(1) before same-1 and same., which is how the expected lists are written.
    written.sort();
    QCOMPARE(written, expected);
    // The last row's real target; the output folder as stored without the option.
    QCOMPARE(m_opened, QStringList{opened.isEmpty() ? out : out + '/' + opened});
}

void TestBatchRun::progressShowsTheKeptFolder()
{
    const QString input = addPdf("slow.pdf", "Reports/2024");
    QVERIFY(!input.isEmpty());
    // Drops the single row from addPdf(), so the file is listed only as part of the folder
    // Reports.
    m_list->clear();
    FileAdder adder(m_main.get(), m_list.get());
    adder.addFolder(m_docs->filePath("Reports"));
    const QString out = m_docs->filePath("out");
    core::AppSettings().OutputSameAsInput = false;
    core::AppSettings().OutputFolder = out;
    core::AppSettings().KeepFolderStructure = true;

    QSignalSpy finished(m_run.get(), &BatchRun::runFinished);
    m_run->start(QStringLiteral("WORD"), core::AppSettings());
    const QString output = out + QStringLiteral("/Reports/2024/slow.doc");
    QTRY_COMPARE(m_run->progressForm()->LabelConvertInfo()->text(),
                 QString("Convert file \"%1\" to \"%2\", please wait...").arg(input, output));
    // Nothing in this test creates the output folder. A staged file at this place therefore shows
    // that the subfolders were made and that the converter works in the final folder.
    QTRY_VERIFY_WITH_TIMEOUT(!StagedFilesIn(QFileInfo(output).path()).isEmpty(), 10000);
    m_run->progressForm()->ButtonStop()->click();
    QCOMPARE(finished.count(), 1);
    // Waits for the converter's own note that it was ended, so it is not still writing when the
    // test returns.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_program->filePath("terminated")), 10000);
}

void TestBatchRun::dontAskAgain_data()
{
    QTest::addColumn<int>("clicks");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("promptAfter");
    QTest::addColumn<bool>("opened");
    // The tick counts even when the question is answered with Cancel; in the next row a second
    // click takes it back, so the prompt stays on.
    QTest::newRow("ticked then Cancel") << 1 << "btnCannel" << false << false;
    QTest::newRow("ticked and cleared then Cancel") << 2 << "btnCannel" << true << false;
    QTest::newRow("ticked then Open") << 1 << "btnOK" << false << true;
    // No button is clicked here: the Return key has to reach the default button.
    QTest::newRow("Enter chooses Open") << 0 << "Enter" << true << true;
}

void TestBatchRun::dontAskAgain()
{
    QFETCH(int, clicks);
    QFETCH(QString, button);
    QFETCH(bool, promptAfter);
    QFETCH(bool, opened);
    QVERIFY(!addPdf("a.pdf").isEmpty());
    core::AppSettings().PromptOpenOuput = true;
    // Stays false when no window appears or the checkbox is missing, so the check after the run
    // covers those cases too.
    bool startedUnticked = false;
    m_watcher->answer = [&](QWidget *w) {
        auto *box = w->findChild<QCheckBox *>("CheckBoxDonotAskAgain");
        startedUnticked = box && !box->isChecked();
        for (int i = 0; i < clicks; ++i)
            box->click();
        if (button == "Enter")
            QTest::keyClick(w, Qt::Key_Return);
        else
            click(w, button.toLatin1().constData());
    };
    runToEnd();
    QVERIFY(startedUnticked);
    QCOMPARE(core::AppSettings().PromptOpenOuput, promptAfter);
    QCOMPARE(!m_opened.isEmpty(), opened);
}

void TestBatchRun::failedConverterMarksTheRowAndGoesOn_data()
{
    QTest::addColumn<QString>("name");
    // The reason the failed row must give: the converter's own error line where it printed one,
    // otherwise a fixed sentence for how it ended.
    QTest::addColumn<QString>("toolTip");
    QTest::newRow("exit code 3") << "exit3.pdf" << "error: cannot write output";
    QTest::newRow("no output") << "nooutput.pdf" << "The converter wrote no output file.";
    QTest::newRow("killed by a signal") << "crash.pdf" << "The converter stopped unexpectedly.";
    QTest::newRow("last error line, amid other lines, as plain text")
        << "noisy.pdf" << "error: <font color=red size=7>disk full</font>";
}

void TestBatchRun::failedConverterMarksTheRowAndGoesOn()
{
    QFETCH(QString, name);
    QFETCH(QString, toolTip);
    QVERIFY(!addPdf("first.pdf").isEmpty());
    QVERIFY(!addPdf(name).isEmpty());
    QVERIFY(!addPdf("last.pdf").isEmpty());
    // With the prompt off, this brings up the plain message box, whose text carries the count of
    // failures.
    core::AppSettings().PlayASoundWhenFinished = true;
    m_watcher->answer = [](QWidget *w) { QMetaObject::invokeMethod(w, "accept", Qt::QueuedConnection); };
    runToEnd();
    QCOMPARE(calls().size(), 3);
    QCOMPARE(m_list->status(0), int(ConversionListModel::StatusConverted));
    QCOMPARE(m_list->status(1), int(ConversionListModel::StatusFailed));
    QCOMPARE(m_list->statusToolTip(1), toolTip);
    // The line above compares the stored reason; this one compares what the tooltip displays, so a
    // tag in the converter's message has to appear as text.
    QCOMPARE(Shown(m_list->data(m_list->index(1, ConversionListModel::ColStatus), Qt::ToolTipRole).toString()),
             toolTip);
    // The row after the failure must still be converted.
    QCOMPARE(m_list->status(2), int(ConversionListModel::StatusConverted));
    QCOMPARE(m_run->failedCount(), 1);
    QCOMPARE(m_watcher->seen.size(), 1);
    QCOMPARE(m_watcher->seen.first().text,
             QString("Conversion is complete. 1 of 3 files could not be converted."));
}

void TestBatchRun::nameTakenMeanwhileTakesTheNextNumber_data()
{
    QTest::addColumn<QString>("name");
    // How often the converter is started for the single row.
    QTest::addColumn<int>("calls");
    QTest::addColumn<bool>("converted");
    QTest::newRow("taken once") << "taken" << 2 << true;
    // The first try and 100 more make 101 calls. Then the row fails, so a folder in which each
    // name gets taken cannot keep the run going forever.
    QTest::newRow("taken every time") << "alwaystaken" << 101 << false;
}

// Two runs into one folder: a name the converter found taken when it committed (exit code 5)
// is named again, so the other run's file stays and this one takes the next number.
void TestBatchRun::nameTakenMeanwhileTakesTheNextNumber()
{
    QFETCH(QString, name);
    QFETCH(int, calls);
    QFETCH(bool, converted);
    core::AppSettings().OverwriteFile = false;
    QVERIFY(!addPdf(name + ".pdf").isEmpty());
    m_watcher->answer = [](QWidget *w) { QMetaObject::invokeMethod(w, "accept", Qt::QueuedConnection); };
    runToEnd();
    // The column variable hides the method of the same name, hence this->.
    QCOMPARE(this->calls().size(), calls);
    QFile theirs(m_docs->filePath(name + ".doc"));
    QVERIFY(theirs.open(QIODevice::ReadOnly));
    // The other run's file must still hold its own bytes; that a file exists at the name would not
    // prove it.
    QCOMPARE(theirs.readAll(), QByteArray("theirs"));
    QCOMPARE(QFile::exists(m_docs->filePath(name + "(1).doc")), true);
    QCOMPARE(m_list->status(0), int(converted ? ConversionListModel::StatusConverted
                                             : ConversionListModel::StatusFailed));
    if (!converted)
        QVERIFY(m_list->statusToolTip(0).contains("taken by another run"));
}

// The name is chosen while free; another run writes it before this converter gets going (a busy
// machine): the converter must not take that for a file to replace.
void TestBatchRun::nameTakenBeforeTheConverterStartsIsNotReplaced()
{
    const QString input = addPdf("late.pdf");
    QVERIFY(::mkfifo(QFile::encodeName(m_program->filePath("go")).constData(), 0600) == 0);
    QSignalSpy finished(m_run.get(), &BatchRun::runFinished);
    m_run->start(QStringLiteral("WORD"), core::AppSettings());
    // Once the call is in the log, the name late.doc has been chosen and handed over. Only now may
    // the other file appear, or the run would have picked a different name from the start.
    QTRY_COMPARE_WITH_TIMEOUT(calls().size(), 1, 10000);
    QFile theirs(m_docs->filePath("late.doc"));
    QVERIFY(theirs.open(QIODevice::WriteOnly));
    theirs.write("theirs");
    theirs.close();
    QFile go(m_program->filePath("go"));
    // Opening a FIFO for writing waits for a reader, and the line written below lets the converter
    // go on.
    QVERIFY(go.open(QIODevice::WriteOnly));
    go.write("go\n");
    go.close();
    // No events have been handled since the converter was released, so the signal cannot have
    // passed unnoticed before this wait.
    QVERIFY(finished.wait(10000));
    QVERIFY(theirs.open(QIODevice::ReadOnly));
    QCOMPARE(theirs.readAll(), QByteArray("theirs"));
    QFile ours(m_docs->filePath("late(1).doc"));
    QVERIFY(ours.open(QIODevice::ReadOnly));
    QCOMPARE(ours.readAll(), input.toUtf8());
    QCOMPARE(m_list->status(0), int(ConversionListModel::StatusConverted));
}

// Cancel while another program has written a file at the name the stopped converter was to write.
void TestBatchRun::cancelLeavesAnotherProgramsFileAtTheName()
{
    QVERIFY(!addPdf("slow.pdf").isEmpty());
    m_run->start(QStringLiteral("WORD"), core::AppSettings());
    // The unfinished output lies under a staged name, so slow.doc is still free for the other
    // program to create.
    QTRY_VERIFY_WITH_TIMEOUT(!StagedFilesIn(m_docs->path()).isEmpty(), 10000);
    QFile theirs(m_docs->filePath("slow.doc"));
    QVERIFY(theirs.open(QIODevice::WriteOnly));
    theirs.write("theirs");
    theirs.close();
    m_run->progressForm()->ButtonStop()->click();
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_program->filePath("terminated")), 10000);
    QTRY_VERIFY(m_run->findChildren<QProcess *>().isEmpty());
    QVERIFY(theirs.open(QIODevice::ReadOnly));
    QCOMPARE(theirs.readAll(), QByteArray("theirs"));
    // The clean-up after Cancel has to take the staged file and nothing else: the file at the
    // final name was checked just above.
    QVERIFY(StagedFilesIn(m_docs->path()).isEmpty());
}

void TestBatchRun::outputNameThatCannotBeFormedFailsWithoutConverter()
{
    QVERIFY(!addPdf("a.pdf").isEmpty());
    QVERIFY(!addPdf("b.pdf").isEmpty());
    core::AppSettings().OutputSameAsInput = false;
    // Without a folder of its own or that of the input, no output path can be formed, so each row
    // must fail before a converter is started.
    core::AppSettings().OutputFolder.clear();
    core::AppSettings().PromptOpenOuput = true;
    m_watcher->answer = [](QWidget *w) { click(w, "btnCannel"); };
    runToEnd();
    QVERIFY(calls().isEmpty());
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(m_list->status(i), int(ConversionListModel::StatusFailed));
        QCOMPARE(m_list->statusToolTip(i), QString("No output folder is set."));
    }
    // Two failures still lead to a single window, and its question carries the count.
    QCOMPARE(m_watcher->seen.size(), 1);
    QCOMPARE(m_watcher->seen.first().text,
             QString("Conversion is complete, but 2 of 2 files could not be converted. "
                     "Do you want to open output folder?"));
}

void TestBatchRun::failuresReportedWithBothNoticesOff()
{
    QVERIFY(!addPdf("good.pdf").isEmpty());
    QVERIFY(!addPdf("exit3.pdf").isEmpty());
    runToEnd();   // PromptOpenOuput and PlayASoundWhenFinished are off
    // Failures are reported even when the user has turned both notices off; only a run without
    // failures stays silent.
    QCOMPARE(m_watcher->seen.size(), 1);
    QCOMPARE(m_watcher->seen.first().kind, QString("message"));
    QCOMPARE(m_watcher->seen.first().text, QString("1 of 2 files could not be converted."));
    QVERIFY(m_watcher->seen.first().mainEnabled);
}

void TestBatchRun::completionDialogCentredWithItsFinalSize()
{
    // The failure count makes the question longer than the designed dialog holds.
    QVERIFY(!addPdf("exit3.pdf").isEmpty());
    core::AppSettings().PromptOpenOuput = true;
    m_main->setGeometry(150, 120, 760, 560);
    QRect dialogBox;
    QString cut;
    m_watcher->answer = [&](QWidget *w) {
        // Measured while the window is up, since it is gone once runToEnd() returns. Buttons
        // narrower than their own size hint, or reaching outside the window, are collected by name
        // for the failure message.
        dialogBox = w->frameGeometry();
        for (auto *b : w->findChildren<QAbstractButton *>())
            if (b->width() < b->sizeHint().width() || !w->rect().contains(b->geometry()))
                cut += b->objectName() + ' ';
        QMetaObject::invokeMethod(w, "reject", Qt::QueuedConnection);
    };
    runToEnd();
    QVERIFY(dialogBox.isValid());
    QVERIFY2(cut.isEmpty(), qPrintable(cut));
    // One pixel of difference is allowed because centres are whole numbers: an even and an odd
    // width cannot share one exactly.
    const QPoint main = m_main->frameGeometry().center(), dialog = dialogBox.center();
    QVERIFY2(qAbs(main.x() - dialog.x()) <= 1 && qAbs(main.y() - dialog.y()) <= 1,
             qPrintable(QString("%1,%2 vs %3,%4").arg(dialog.x()).arg(dialog.y()).arg(main.x()).arg(main.y())));
}

void TestBatchRun::missingConverterEndsTheRunWithOneError_data()
{
    QTest::addColumn<bool>("remove");
    QTest::newRow("missing") << true;
    QTest::newRow("not executable") << false;
}

void TestBatchRun::missingConverterEndsTheRunWithOneError()
{
    QFETCH(bool, remove);
    QFile converter(m_program->filePath("Convert.dll"));
    // Either there is no file, or it stays without the right to execute; both must end in the same
    // single error.
    if (remove)
        QVERIFY(converter.remove());
    else
        QVERIFY(converter.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
    QVERIFY(!addPdf("a.pdf").isEmpty());
    QVERIFY(!addPdf("b.pdf").isEmpty());
    // Both notices are on, yet the error has to be the one window shown, with no completion notice
    // after it.
    core::AppSettings().PromptOpenOuput = true;
    core::AppSettings().PlayASoundWhenFinished = true;
    runToEnd();
    QCOMPARE(m_watcher->seen.size(), 1);
    const ModalWatcher::Seen error = m_watcher->seen.first();
    QCOMPARE(error.kind, QString("error"));
    QCOMPARE(error.title, QString("Batch Test"));
    QVERIFY2(error.text.contains(m_program->filePath("Convert.dll")), qPrintable(error.text));
    QVERIFY(error.mainEnabled);
    // The fault lies with the converter and not with the files, so the rows stay waiting and are
    // not marked as failed.
    QCOMPARE(m_list->status(0), int(ConversionListModel::StatusWaiting));
    QCOMPARE(m_list->status(1), int(ConversionListModel::StatusWaiting));
}

void TestBatchRun::namesThatAreNotUtf8AreRefusedOnTheirRows()
{
    // Names are bytes: these must not merge into one row, and none may reach the converter
    // under a changed name.
    const QByteArray root = QFile::encodeName(m_docs->path()) + '/';
    const QList<QByteArray> names = {"bad\xff.pdf", "bad\xfe.pdf", "lat\xe9.pdf", "good.pdf",
                                     "dir\xe9/inside.pdf"};
    // The folder must exist before the loop creates inside.pdf in it.
    QVERIFY(::mkdir((root + "dir\xe9").constData(), 0700) == 0);
    for (const QByteArray &name : names) {
        const int fd = ::open((root + name).constData(), O_CREAT | O_WRONLY, 0600);
        QVERIFY(fd >= 0);
        ::close(fd);
    }
    FolderFinder finder;
    // The finder's own record of the file is passed on, not a text path, in which the odd bytes
    // would be lost.
    finder.onMatch = [this](const ListedFile &file) { m_list->AddFile(file); };
    finder.search(m_docs->path());
    // Five files must give five rows, although the two "bad" names differ in one byte only.
    QCOMPARE(m_list->count(), names.size());

    QStringList shown;
    for (int row = 0; row < m_list->count(); ++row) {
        shown.append(m_list->filePath(row));
        const bool good = m_list->fileName(row) == u"good.pdf";
        QCOMPARE(m_list->hasExactName(row), good);
        QCOMPARE(m_list->status(row), int(good ? ConversionListModel::StatusWaiting
                                               : ConversionListModel::StatusFailed));
        if (!good)
            QCOMPARE(m_list->statusToolTip(row), core::NotUtf8NameReason());
    }
    // The order of the search is not relied on. Each odd byte is shown as a backslash, "x" and two
    // capital hex digits, which keeps the two "bad" names apart on screen.
    shown.sort();
    const QString docs = m_docs->path() + '/';
    QCOMPARE(shown, QStringList({docs + "bad\\xFE.pdf", docs + "bad\\xFF.pdf",
                                 docs + "dir\\xE9/inside.pdf", docs + "good.pdf",
                                 docs + "lat\\xE9.pdf"}));

    core::AppSettings().PlayASoundWhenFinished = true;
    m_watcher->answer = [](QWidget *w) { QMetaObject::invokeMethod(w, "accept", Qt::QueuedConnection); };
    runToEnd();
    QCOMPARE(calls().size(), 1);
    QCOMPARE(calls().first().at(1), docs + "good.pdf");
    // The four refused rows count as failures although no converter was started for them.
    QCOMPARE(m_run->failedCount(), 4);
    for (int row = 0; row < m_list->count(); ++row) {
        // The run must leave the reason for the refusal in place.
        if (!m_list->hasExactName(row))
            QCOMPARE(m_list->statusToolTip(row), core::NotUtf8NameReason());
    }

    // A drop or the file dialog hands the name over as text, the odd byte already replaced:
    // the files it may stand for are listed, refused, and no other file is.
    m_list->clear();
    // decodeName() turns the odd byte into the replacement character, so the text matches no name
    // on disk exactly. The list has to find the files whose names read the same.
    QCOMPARE(m_list->AddFileList({QFile::decodeName(root + "lat\xe9.pdf")}), 1);
    QCOMPARE(m_list->filePath(0), docs + "lat\\xE9.pdf");
    QVERIFY(!m_list->hasExactName(0));
    // The result counts the texts that led to something new, not the rows: it is 1 here while the
    // list grows from 1 to 3. Asked again, both files are listed already and the result is 0.
    QCOMPARE(m_list->AddFileList({QFile::decodeName(root + "bad\xff.pdf")}), 1);
    QCOMPARE(m_list->count(), 3);   // both "bad" files read as that text
    QCOMPARE(m_list->AddFileList({QFile::decodeName(root + "bad\xff.pdf")}), 0);
    // The text ends in a real replacement character but fits no file in the folder, so nothing is
    // added.
    QCOMPARE(m_list->AddFileList({docs + "missing\xef\xbf\xbd.pdf"}), 0);
    QCOMPARE(m_list->count(), 3);
}

void TestBatchRun::namesShowAsPlainTextOnOneLine_data()
{
    QTest::addColumn<QString>("base");    // the file's name without ".pdf"
    QTest::addColumn<QString>("shown");
    QTest::newRow("markup") << "<font color=red size=7>slow" << "<font color=red size=7>slow";
    // The name holds a real line break; it is shown as a backslash followed by "n", which keeps
    // the text on one line.
    QTest::newRow("line break") << "two\nlines slow" << "two\\nlines slow";
}

void TestBatchRun::namesShowAsPlainTextOnOneLine()
{
    QFETCH(QString, base);
    QFETCH(QString, shown);
    QVERIFY(!addPdf(base + ".pdf").isEmpty());
    const QString docs = m_docs->path() + '/';
    // The tooltip shows the whole path, the cell itself only the file name.
    QCOMPARE(Shown(m_list->data(m_list->index(0, ConversionListModel::ColFileName), Qt::ToolTipRole).toString()),
             docs + shown + ".pdf");
    QCOMPARE(m_list->data(m_list->index(0, ConversionListModel::ColFileName)).toString(), shown + ".pdf");

    m_run->start(QStringLiteral("WORD"), core::AppSettings());
    QLabel *info = m_run->progressForm()->LabelConvertInfo();
    // A single arg() replaces both places of %1, the input as well as the output.
    QTRY_COMPARE_WITH_TIMEOUT(info->text(),
                              QString("Convert file \"%1.pdf\" to \"%1.doc\", please wait...").arg(docs + shown),
                              10000);
    // Left to guess the format, the label would render the tag in the name as markup.
    QCOMPARE(info->textFormat(), Qt::PlainText);
    m_run->progressForm()->ButtonStop()->click();
}

void TestBatchRun::pageProgress_data()
{
    // The second of two files prints these lines and keeps working.
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<QString>("pages");
    // The finished first file counts 1, the second its share of pages, over two files: page 1 of 4
    // gives (1 + 0.25) / 2 = 0.625. Without page lines the second counts in full, which gives 1.0.
    QTest::addColumn<double>("share");
    QTest::newRow("none: as an older converter") << QByteArray() << QString() << 1.0;
    QTest::newRow("first page") << QByteArray("progress: 0/4\nprogress: 1/4\n") << "Page 1 of 4" << 0.625;
    QTest::newRow("last line counts") << QByteArray("progress: 1/4\nprogress: 3/4\n") << "Page 3 of 4" << 0.875;
    QTest::newRow("all done") << QByteArray("progress: 500/500\n") << "Page 500 of 500" << 1.0;
    // Lines without two proper numbers are ignored, so this must look the same as no lines at all.
    QTest::newRow("garbage only") << QByteArray("progress: lots\nprogress: 2/x\nprogress:\n") << QString() << 1.0;
    // Page 9 of 4 must not be shown. The last count, 2 of 4, gives (1 + 0.5) / 2 = 0.75.
    QTest::newRow("garbage between")
        << QByteArray("progress: 1/4\nprogress: 9/4\nprogress: 2/4 \x01\nprogress: 2/4\r\n") << "Page 2 of 4" << 0.75;
}

void TestBatchRun::pageProgress()
{
    QFETCH(QByteArray, lines);
    QFETCH(QString, pages);
    QFETCH(double, share);
    QFile script(m_program->filePath("progress.txt"));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write(lines);
    script.close();
    QVERIFY(!addPdf("first.pdf").isEmpty());
    QVERIFY(!addPdf("second-progress.pdf").isEmpty());
    m_run->start(QStringLiteral("WORD"), core::AppSettings());
    TProgressForm *progress = m_run->progressForm();
    QTRY_COMPARE_WITH_TIMEOUT(calls().size(), 2, 10000);
    // Lines from the converter reach the window with some delay, hence the repeated tries here and
    // below.
    QTRY_COMPARE(progress->LabelPages()->text(), pages);
    // The gauge holds whole numbers, so its share may miss the exact fraction by a little.
    QTRY_VERIFY2(qAbs(GaugeShare(progress->sGauge()) - share) < 0.001,
                 qPrintable(QString::number(GaugeShare(progress->sGauge()))));
    // The texts above stay as they were.
    QTRY_COMPARE(progress->LabelConvertInfo()->text(),
                 QString("Convert file \"%1\" to \"%2\", please wait...")
                     .arg(m_docs->filePath("second-progress.pdf"), m_docs->filePath("second-progress.doc")));
    QCOMPARE(progress->findChild<QLabel *>("LabelConverting")->text(), QString("Converting..."));
    progress->ButtonStop()->click();
}

void TestBatchRun::cancelEndsEveryProcessOfTheConverter_data()
{
    // Whether the converter's child process ends when asked or has to be killed.
    QTest::addColumn<bool>("childIgnoresTerm");
    QTest::newRow("child ends on SIGTERM") << false;
    QTest::newRow("child ignores SIGTERM, killed after the grace") << true;
}

void TestBatchRun::cancelEndsEveryProcessOfTheConverter()
{
    QFETCH(bool, childIgnoresTerm);
    if (childIgnoresTerm)
        QVERIFY(WriteMarker(m_program->filePath("child-ignores-term")));
    // Keeps the row that waits for the kill short; init() had set 2000.
    m_run->setCancelGraceMs(300);
    QVERIFY(!addPdf("forks.pdf").isEmpty());
    m_run->start(QStringLiteral("WORD"), core::AppSettings());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_docs->filePath("forks.doc")), 10000);
    QByteArray child;
    // The file may exist before the number is in it, so each try reads it again until there is
    // content.
    QTRY_VERIFY(!(child = ReadTrimmed(m_program->filePath("child.pid"))).isEmpty());
    // Makes sure that the child was running before Cancel; otherwise its absence afterwards would
    // prove nothing.
    QVERIFY(ProcessAlive(child));

    m_run->progressForm()->ButtonStop()->click();
    // The child is a process of its own and not a QProcess of the run, so /proc is asked. A zombie
    // counts as ended, because it only waits to be collected by its parent.
    QTRY_VERIFY_WITH_TIMEOUT(!ProcessAlive(child), 10000);
    QVERIFY(!QFile::exists(m_program->filePath("late")));
}

// Supplies main() with the application object that the widgets need. The class is declared in a
// .cpp file, so its moc output has to be included here.
QTEST_MAIN(TestBatchRun)
#include "tst_batchrun.moc"
