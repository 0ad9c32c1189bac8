// The batch run with documents that need a password: the real converter, encrypted PDFs made
// here, and the password dialog answered as a user would.
#include "convert/BatchRun.h"
#include "convert/TFormPassword.h"
#include "convert/TProgressForm.h"
#include "core/Globals.h"
#include "core/Settings.h"
#include "list/ConversionListModel.h"

#include "PdfFixtures.h"
#include "StandInConverter.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

namespace {

// Answers each password dialog with the next of its answers: "convert <password>",
// "keep <password>" (Convert with "use for the remaining" ticked), "skip" or "cancel".
class PasswordAnswerer : public QObject {
public:
    // Taken from the front, one per dialog. Once the list is empty, further dialogs are skipped,
    // so an unexpected question cannot hang the run and shows up as an extra character in notes
    // instead.
    QStringList answers;
    QStringList seenFiles;
    QStringList seenFolders;
    // Sticky over the whole run, like echoOff and convertOffWhileEmpty below: one dialog that
    // breaks the rule settles the value, whatever later dialogs do.
    bool coversProgress = false;
    QStringList notices; // texts of the notices at the end of a run
    QString notes;   // per dialog: '1' with the wrong-password note shown, else '0'
    bool echoOff = true;
    bool convertOffWhileEmpty = true;

    PasswordAnswerer()
    {
        m_timer.setInterval(10);
        // A timer is used because it also fires in the nested event loop of a modal dialog.
        // Connecting to a member function pointer needs no slot declaration, so this class does
        // without Q_OBJECT.
        connect(&m_timer, &QTimer::timeout, this, &PasswordAnswerer::poll);
        m_timer.start();
    }

private:
    // Handles at most one modal window per tick and does nothing when the active one is neither a
    // message box nor a password form.
    void poll()
    {
        // A run with a skipped file ends with a notice; it is read and closed as a user would.
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            // A later tick can find the same box still open, so each box is recorded once only.
            if (box != m_lastNotice && box->isVisible()) {
                m_lastNotice = box;
                notices << box->text();
                // Queued, so the box closes from the event loop after this function has returned,
                // not underneath it.
                QMetaObject::invokeMethod(box, "accept", Qt::QueuedConnection);
            }
            return;
        }
        auto *form = qobject_cast<TFormPassword *>(QApplication::activeModalWidget());
        // A form already answered is left alone, so a repeated question counts only when it comes
        // in a new form object.
        if (!form || form == m_last || !form->isVisible())
            return;
        // Noted before any button is clicked, so a tick that arrives while a click is still being
        // handled cannot answer the same form twice.
        m_last = form;
        auto *edit = form->findChild<QLineEdit *>("EditPassword");
        auto *convert = form->findChild<QPushButton *>("ButtonConvert");
        seenFiles << form->findChild<QLabel *>("LabelFileName")->text();
        seenFolders << form->findChild<QLabel *>("LabelFolder")->text();
        // Beside the progress window, whose text names the file: both in sight.
        if (auto *progress = qobject_cast<QWidget *>(form->parent()))
            coversProgress = coversProgress || form->frameGeometry().intersects(progress->frameGeometry());
        notes += form->findChild<QLabel *>("LabelWrongPassword")->isVisible() ? '1' : '0';
        echoOff = echoOff && edit->echoMode() == QLineEdit::Password;
        // Read before anything is typed, while the password field should still be empty.
        convertOffWhileEmpty = convertOffWhileEmpty && !convert->isEnabled();
        const QString answer = answers.isEmpty() ? QStringLiteral("skip") : answers.takeFirst();
        // "keep secret" gives the verb "keep" and, from the second section to the end, the
        // password "secret". A password may therefore contain spaces.
        const QString verb = answer.section(' ', 0, 0);
        if (verb == "convert" || verb == "keep") {
            QTest::keyClicks(edit, answer.section(' ', 1));
            // Set in both cases, so the outcome does not depend on how the form initialises the
            // box.
            form->findChild<QCheckBox *>("CheckBoxUseForRemaining")->setChecked(verb == "keep");
            convert->click();
        } else if (verb == "cancel") {
            form->findChild<QPushButton *>("ButtonCancelRun")->click();
        } else {
            form->findChild<QPushButton *>("ButtonSkip")->click();
        }
    }

    QTimer m_timer;
    // A QPointer turns null when the form is deleted, so a new form allocated at the same address
    // is not taken for the old one.
    QPointer<TFormPassword> m_last;
    QPointer<QMessageBox> m_lastNotice;
};

} // namespace

// Qt Test calls init() before and cleanup() after each test function and each data row, so every
// row has its own folder, list and BatchRun, and no password kept by one row's run object can help
// another.
class TestPasswordRun : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void answersToThePasswordDialog_data();
    void answersToThePasswordDialog();
    void passwordIsNeverInTheConvertersCommandLineOrEnvironment();
    void closingTheWindowWhileAskingEndsTheRun();

private:
    QString m_mode; // the conversion each test starts; init() sets IMAGE
    std::unique_ptr<QTemporaryDir> m_docs;
    std::unique_ptr<QWidget> m_main;
    std::unique_ptr<ConversionListModel> m_list;
    std::unique_ptr<BatchRun> m_run;
};

void TestPasswordRun::init()
{
    m_docs = std::make_unique<QTemporaryDir>();
    QVERIFY(m_docs->isValid());
    // Set for each test again, because the command line test points this global at its own folder.
    core::ProgramFolder() = qEnvironmentVariable("PDFBATCH_BIN_DIR") + '/';
    core::AppSettings() = core::DefaultSettings(m_docs->path());
    core::AppSettings().PromptOpenOuput = false;
    core::AppSettings().PlayASoundWhenFinished = false;
    core::AppSettings().ImageFormat = QStringLiteral("PNG");
    core::AppSettings().ImageDPI = 20;
    // The row with two runs writes a.png again over the image left by its first run.
    core::AppSettings().OverwriteFile = true;
    m_mode = QStringLiteral("IMAGE");
    m_main = std::make_unique<QWidget>();
    m_main->resize(600, 400);
    m_main->show();
    m_list = std::make_unique<ConversionListModel>();
    m_run = std::make_unique<BatchRun>(m_main.get(), m_list.get());
}

void TestPasswordRun::cleanup()
{
    // The run holds plain pointers to the list and the window, so it goes first. The folder stays
    // until init() replaces it or the test object is destroyed.
    m_run.reset();
    m_list.reset();
    m_main.reset();
}

// Each row's answers must match the dialogs exactly: the test checks that none is left over and
// that notes has one character per dialog. In "skip", "nope" answers the first dialog (0), the
// second shows the note (1) and is skipped, so a.pdf fails and b.pdf still converts: "01" and
// "FC".
void TestPasswordRun::answersToThePasswordDialog_data()
{
    // files: one per row, "name:password" (AES-256), "name:password:rc4" or "name" (open).
    // statuses: per row after the last run, W waiting, C converted, F failed.
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<int>("runs");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QString>("notes");   // per dialog shown: 1 with the wrong-password note
    QTest::addColumn<QString>("statuses");

    QTest::newRow("right") << QStringList{"a.pdf:secret"} << 1 << QStringList{"convert secret"} << "0"
                           << "C";
    QTest::newRow("RC4, right") << QStringList{"a.pdf:secret:rc4"} << 1
                                << QStringList{"convert secret"} << "0" << "C";
    QTest::newRow("wrong then right") << QStringList{"a.pdf:secret"} << 1
                                      << QStringList{"convert nope", "convert secret"} << "01" << "C";
    QTest::newRow("skip") << QStringList{"a.pdf:secret", "b.pdf"} << 1
                          << QStringList{"convert nope", "skip"} << "01" << "FC";
    // Cancel ends the whole run, so b.pdf stays waiting although it needs no password.
    QTest::newRow("cancel") << QStringList{"a.pdf:secret", "b.pdf"} << 1 << QStringList{"cancel"}
                            << "0" << "WW";
    // One answer opens three protected files, whichever cipher they use, and the open file between
    // them does not make the run forget it.
    QTest::newRow("use for the remaining")
        << QStringList{"a.pdf:secret", "b.pdf", "c.pdf:secret:rc4", "d.pdf:secret"} << 1
        << QStringList{"keep secret"} << "0" << "CCCC";
    // The second dialog is the first try for b.pdf, so it comes without the note: "00", not "01".
    QTest::newRow("not kept without the tick")
        << QStringList{"a.pdf:secret", "b.pdf:secret"} << 1
        << QStringList{"convert secret", "convert secret"} << "00" << "CC";
    // Both dialogs are for a.pdf. The "secret" kept at the second one then opens b.pdf without a
    // question.
    QTest::newRow("a wrong kept password is not kept")
        << QStringList{"a.pdf:secret", "b.pdf:secret"} << 1
        << QStringList{"keep nope", "keep secret"} << "01" << "CC";
    // The kept password fails on b: asked without the note; both kept ones open c and d.
    QTest::newRow("two kept passwords")
        << QStringList{"a.pdf:one", "b.pdf:two", "c.pdf:two", "d.pdf:one"} << 1
        << QStringList{"keep one", "keep two"} << "00" << "CCCC";
    // Both runs use the same BatchRun and list, so the second one must take up an already
    // converted row and ask again, without the note.
    QTest::newRow("forgotten when the run ends") << QStringList{"a.pdf:secret"} << 2
                                                 << QStringList{"keep secret", "keep secret"} << "00"
                                                 << "C";
}

void TestPasswordRun::answersToThePasswordDialog()
{
    QFETCH(QStringList, files);
    QFETCH(int, runs);
    QFETCH(QStringList, answers);
    QFETCH(QString, notes);
    QFETCH(QString, statuses);

    QStringList protectedNames;
    for (const QString &file : files) {
        // "a.pdf:secret:rc4" gives three parts. A colon always separates, so a password here
        // cannot contain one.
        const QStringList parts = file.split(':');
        const QString path = m_docs->filePath(parts[0]);
        fixtures::WriteOptions o;
        if (parts.size() > 1) {
            o.userPassword = parts[1].toStdString();
            protectedNames << parts[0];
        }
        // Only the presence of a third part counts; its text is not read.
        if (parts.size() > 2)
            o.cipher = fixtures::WriteOptions::Cipher::Rc4_128;
        fixtures::writePdf(path.toStdString(), {fixtures::samplePage(1, 200, 200, false)}, o);
        QVERIFY(m_list->AddFile(path));
    }

    PasswordAnswerer answerer;
    answerer.answers = answers;
    // Created before start(), so a signal emitted while start() is still running is counted too.
    QSignalSpy finished(m_run.get(), &BatchRun::runFinished);
    for (int run = 1; run <= runs; ++run) {
        m_run->start(m_mode, core::AppSettings());
        // The count is checked first because wait() only notices signals that arrive after it is
        // called; a run that ended inside start() would otherwise time out.
        QVERIFY(finished.count() == run || finished.wait(60000));
        QCOMPARE(finished.count(), run);
    }
    QVERIFY(!m_run->isRunning());
    QVERIFY(m_main->isEnabled());
    // An answer left here means that fewer dialogs appeared than the row expects.
    QVERIFY(answerer.answers.isEmpty());
    QCOMPARE(answerer.notes, notes);
    // A skipped file is a failed one: the run ends with the failure notice.
    QCOMPARE(!answerer.notices.isEmpty(), statuses.contains('F'));
    QVERIFY(answerer.echoOff);
    QVERIFY(answerer.convertOffWhileEmpty);
    for (const QString &name : std::as_const(answerer.seenFiles))
        QVERIFY2(protectedNames.contains(name), qPrintable(name));
    for (const QString &folder : std::as_const(answerer.seenFolders))
        QCOMPARE(folder, "in " + m_docs->path());
    QVERIFY(!answerer.coversProgress);

    for (int row = 0; row < files.size(); ++row) {
        // "a.pdf:secret" becomes "a.pdf", and dropping the four characters of ".pdf" leaves the
        // path that the image name is built on.
        const QString base = m_docs->filePath(files[row].section(':', 0, 0).chopped(4));
        const bool written = QFile::exists(base + ".png");
        switch (statuses[row].toLatin1()) {
        case 'C':
            QCOMPARE(m_list->status(row), int(ConversionListModel::StatusConverted));
            QVERIFY(written);
            break;
        case 'F':
            QCOMPARE(m_list->status(row), int(ConversionListModel::StatusFailed));
            QCOMPARE(m_list->data(m_list->index(row, ConversionListModel::ColStatus), Qt::ToolTipRole)
                         .toString(),
                     QString("This file needs a password to be opened and was skipped."));
            QVERIFY(!written);
            break;
        default:
            QCOMPARE(m_list->status(row), int(ConversionListModel::StatusWaiting));
            QVERIFY(!written);
        }
    }
    // Nothing but the inputs and the images: no unfinished output, no password file.
    QStringList expected;
    for (int row = 0; row < files.size(); ++row) {
        expected << files[row].section(':', 0, 0);
        if (statuses[row] == 'C')
            expected << files[row].section(':', 0, 0).chopped(4) + ".png";
    }
    expected.sort();
    // Hidden entries and folders are listed as well, so a leftover whose name starts with a dot
    // also fails the comparison.
    QStringList found = QDir(m_docs->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    found.sort();
    QCOMPARE(found, expected);
}

void TestPasswordRun::passwordIsNeverInTheConvertersCommandLineOrEnvironment()
{
    // The stand-in records its own command line, environment and standard input as the system
    // sees them while it runs; "locked" makes it need the password "secret".
    QTemporaryDir program;
    QVERIFY(InstallStandInConverter(program.path()));
    QFile record(program.filePath("record-starts"));
    QVERIFY(record.open(QIODevice::WriteOnly));
    record.close();
    core::ProgramFolder() = program.path() + '/';
    m_mode = QStringLiteral("WORD");

    const QString input = m_docs->filePath("locked.pdf");
    fixtures::writePdf(input.toStdString(), {fixtures::samplePage(1, 200, 200, false)});
    QVERIFY(m_list->AddFile(input));
    PasswordAnswerer answerer;
    answerer.answers = QStringList{"convert secret"};
    QSignalSpy finished(m_run.get(), &BatchRun::runFinished);
    m_run->start(m_mode, core::AppSettings());
    QVERIFY(finished.wait(30000));
    QCOMPARE(m_list->status(0), int(ConversionListModel::StatusConverted));

    // A record that was not written reads as "(missing)", which fails the positive checks below
    // instead of passing as a text without the password.
    auto read = [&](const QString &name) {
        QFile f(program.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
    };
    // Start 0 is the attempt without a password and start 1 the one after the dialog; neither may
    // reveal it.
    for (const char *n : {"0", "1"}) {
        const QByteArray cmdline = read(QStringLiteral("cmdline-") + n);
        QVERIFY2(cmdline.contains("Convert.dll"), cmdline.constData());
        QVERIFY(!cmdline.contains("secret"));
        // Entries end with a NUL byte. The last check in this loop therefore searches for 19
        // bytes, 18 characters and the NUL, so that a value such as 16 does not match.
        const QByteArray environ = read(QStringLiteral("environ-") + n);
        // Shows that a real environment was recorded, without which the absence of the password
        // would prove nothing.
        QVERIFY(environ.contains("PATH="));
        QVERIFY(!environ.contains("secret"));
        // Set for the converter, so that it need not start itself again to set it.
        QVERIFY(environ.contains(QByteArray("OMP_THREAD_LIMIT=1\0", 19)));
    }
    // The first start gets no password at all, the second one a pipe.
    QCOMPARE(read("stdin-0").trimmed(), QByteArray("/dev/null"));
    QVERIFY2(read("stdin-1").startsWith("pipe:"), read("stdin-1").constData());
    // Starts are numbered from 0, so a record with number 2 would mean a third start.
    QVERIFY(!QFile::exists(program.filePath("cmdline-2")));
}

// No PasswordAnswerer exists here, so the dialog stays open until the run is cancelled from
// outside it.
void TestPasswordRun::closingTheWindowWhileAskingEndsTheRun()
{
    for (const char *name : {"a.pdf", "b.pdf"}) {
        const QString path = m_docs->filePath(name);
        fixtures::WriteOptions o;
        o.userPassword = "secret";
        fixtures::writePdf(path.toStdString(), {fixtures::samplePage(1, 200, 200, false)}, o);
        QVERIFY(m_list->AddFile(path));
    }
    QSignalSpy finished(m_run.get(), &BatchRun::runFinished);
    m_run->start(m_mode, core::AppSettings());
    // Processes events until the dialog is the active modal window, which requires start() to
    // return while the question is still open.
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<TFormPassword *>(QApplication::activeModalWidget()), 30000);
    QPointer<QWidget> form = QApplication::activeModalWidget();
    // No event loop runs between this call and the checks, so cancel() itself must emit
    // runFinished and delete the form before it returns.
    m_run->cancel();
    QCOMPARE(finished.count(), 1);
    QVERIFY(form.isNull());
    QVERIFY(m_main->isEnabled());
    QVERIFY(m_run->progressForm()->isHidden());
    // The file being asked about goes back to waiting, just like the one never reached; neither
    // counts as failed.
    QCOMPARE(m_list->status(0), int(ConversionListModel::StatusWaiting));
    QCOMPARE(m_list->status(1), int(ConversionListModel::StatusWaiting));
}

QTEST_MAIN(TestPasswordRun)
#include "tst_passwordrun.moc"
