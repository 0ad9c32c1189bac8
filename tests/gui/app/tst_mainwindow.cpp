/*
 * Drives the real main window through its commands, list and dialogs, and checks what it shows,
 * writes and starts. Each test builds a TestProgramFolder first, because the window reads
 * branding, title and settings while it is constructed; settings a test wants to change are mostly
 * set after that. Settings, clipboard, style and program folder are shared by the whole process.
 * Modal boxes are answered from a zero timer armed beforehand, and anything that depends on the
 * event loop or on another process is polled with QTRY macros. Converter and updater are shell
 * scripts, save in one test that links the real converter.
 */
#include "common/Skin.h"
#include "app/TFormMain.h"
#include "list/ListCommands.h"
#include "convert/BatchRun.h"
#include "convert/TProgressForm.h"
#include "core/IniFile.h"
#include "core/Settings.h"
#include "list/ConversionListModel.h"
#include "list/FileAdder.h"
#include "convert/BatchRun.h"
#include "TestProgramFolder.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QProcess>
#include <QPushButton>
#include <QMimeData>
#include <QDir>
#include <QScreen>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QSignalSpy>
#include <QStyle>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <memory>

namespace {

// Takes the URLs the program hands to the desktop instead of starting a file manager.

const char *const kFormats[] = {"Word", "Excel", "HTML", "Image", "TIFF"};
// Runs parallel to kFormats: index i picks the same format in both, and in the digit strings of
// applyBranding_data. The mixed case is that of the object names, so it must stay as it is.
const char *const kMenuEntries[] = {"menuPDFtoWord", "menuPDFToExcel", "menuPDFToHTML", "menuPDFToImage",
                                    "menuPDFToMultipageTIFF"};

// Its callers construct the window first and ask for the path afterwards.
QString SettingsPath(const QString &title)
{
    return core::AddTrailingBackslash(core::DataFolder()) + core::SettingsFileName(title);
}

// n small PDF files in a fresh folder.
QStringList MakePdfs(const QTemporaryDir &dir, int n)
{
    // The header line is all these files hold, which is enough to be listed; names run doc0.pdf,
    // doc1.pdf and so on, and n = 0 gives an empty list.
    QStringList paths;
    for (int i = 0; i < n; ++i) {
        const QString p = dir.filePath(QStringLiteral("doc%1.pdf").arg(i));
        WriteFile(p, "%PDF-1.4\n");
        paths << p;
    }
    return paths;
}

// Answers the next modal box with the given button once it appears.
void AnswerNextBox(QMessageBox::StandardButton button, QString *text = nullptr)
{
    // Has to be armed before the call that opens the box, since that call blocks until the box
    // closes. The timer fires inside the box's own event loop, copies the text and only then
    // clicks. The target of text must live until that has happened, and the box must have the
    // given button.
    QTimer::singleShot(0, [button, text] {
        QTRY_VERIFY(qobject_cast<QMessageBox *>(QApplication::activeModalWidget()));
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (text)
            *text = box->text();
        box->button(button)->click();
    });
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void applyBranding_data();
    void applyBranding();
    void switchedOffFormatDoesNotRun();
    void conversionShortcuts_data();
    void conversionShortcuts();
    void skin_data();
    void skin();
    void enablingRule_data();
    void enablingRule();
    void statusText();
    void imageCommandFollowsSettings();
    void firstRunCreatesSettingsFile();
    void closeWritesSettingsThenPlacement();
    void closeShowsWriteError();
    void updaterLaunchedAfterStart();
    void commandTexts();
    void closeDuringARunCancelsIt();
    void keptFolderTreeWithTheRealConverter();
    void toolBarKeepsItsButtons_data();
    void toolBarKeepsItsButtons();
    void imageCommandAfterOptions();
    void linkCommandsFollowTheirLinks();
};

void TestMainWindow::applyBranding_data()
{
    QTest::addColumn<QByteArray>("branding");
    QTest::addColumn<bool>("convertButton");
    QTest::addColumn<QString>("buttons");    // per format: 1 = own tool button shown
    QTest::addColumn<QString>("commands");   // per format: 1 = command and Tools entry shown

    // Digit i belongs to kFormats[i]. With all five formats on, one Convert button stands for them
    // and no format has a button of its own; as soon as one is off, the others get their own, so
    // "10111" is everything but Excel.
    QTest::newRow("empty: only Convert") << QByteArray() << true << "00000" << "11111";
    QTest::newRow("ToExcel=0") << QByteArray("ToExcel=0\n") << false << "10111" << "10111";
    QTest::newRow("ToWord=0") << QByteArray("ToWord=0\n") << false << "01111" << "01111";
    // "false" is not a number and does not switch the format off; only a value that reads as zero
    // does.
    QTest::newRow("ToWord=false keeps Word") << QByteArray("ToWord=false\n") << true << "00000" << "11111";
    // $0 and 0x0 are zeros in hexadecimal notation and count like a plain 0. ToTIFF is not named,
    // so it stays on and is the only 1 in "00001".
    QTest::newRow("only TIFF") << QByteArray("ToWord=0\nToExcel=0\nToHTML=$0\nToImage=0x0\n") << false
                               << "00001" << "00001";
}

void TestMainWindow::applyBranding()
{
    QFETCH(QByteArray, branding);
    QFETCH(bool, convertButton);
    QFETCH(QString, buttons);
    QFETCH(QString, commands);
    TestProgramFolder folder(branding);
    TFormMain form;
    QCOMPARE(form.windowTitle(), folder.title);
    // The form is not shown in this test, so isVisible() would be false for all its buttons;
    // isVisibleTo() tells whether a button would appear along with the form.
    QCOMPARE(form.findChild<QToolButton *>("btnConvertTo")->isVisibleTo(&form), convertButton);
    auto *tools = form.findChild<QMenu *>("menuTools");
    for (int i = 0; i < 5; ++i) {
        const QString f = QString::fromLatin1(kFormats[i]);
        const auto *button = form.findChild<QToolButton *>("btnPDFto" + f);
        QVERIFY(button);
        QCOMPARE(button->isVisibleTo(&form), buttons[i] == '1');
        QCOMPARE(form.command("actPDFto" + f)->isVisible(), commands[i] == '1');
        QAction *entry = form.command(QString::fromLatin1(kMenuEntries[i]));
        // A format that is switched off keeps its entry in the Tools menu; the entry is hidden,
        // not taken out.
        QVERIFY(tools->actions().contains(entry));
        QCOMPARE(entry->isVisible(), commands[i] == '1');
    }
}

void TestMainWindow::switchedOffFormatDoesNotRun()
{
    TestProgramFolder folder("ToWord=0\n");
    QTemporaryDir files;
    TFormMain form;
    form.adder()->addFileList(MakePdfs(files, 1));
    QVERIFY(!form.command("actPDFtoWord")->isEnabled());
    // Excel being enabled shows that the list is ready to convert, so Word is off because of the
    // branding alone.
    QVERIFY(form.command("actPDFtoExcel")->isEnabled());
    // trigger() on a disabled action does nothing, so no run may start, just as with the key.
    form.command("actPDFtoWord")->trigger();   // what F3 would do
    QVERIFY(!form.batchRun()->isRunning());
    QVERIFY(form.isEnabled());
}

void TestMainWindow::conversionShortcuts_data()
{
    QTest::addColumn<QByteArray>("branding");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("command");
    // With all five formats the single buttons are hidden and the commands sit only in the
    // drop-down; their function keys must work all the same.
    QTest::newRow("all five, F3") << QByteArray() << int(Qt::Key_F3) << "actPDFtoWord";
    QTest::newRow("all five, F4") << QByteArray() << int(Qt::Key_F4) << "actPDFtoExcel";
    QTest::newRow("all five, F6") << QByteArray() << int(Qt::Key_F6) << "actPDFtoHTML";
    QTest::newRow("all five, F7") << QByteArray() << int(Qt::Key_F7) << "actPDFtoImage";
    QTest::newRow("all five, F8") << QByteArray() << int(Qt::Key_F8) << "actPDFtoTIFF";
    // With one format off the commands sit on single buttons instead of the drop-down; the key has
    // to work in that layout as well.
    QTest::newRow("Excel off, F3") << QByteArray("ToExcel=0\n") << int(Qt::Key_F3) << "actPDFtoWord";
}

void TestMainWindow::conversionShortcuts()
{
    QFETCH(QByteArray, branding);
    QFETCH(int, key);
    QFETCH(QString, command);
    TestProgramFolder folder(branding);
    QTemporaryDir files;
    TFormMain form;
    form.adder()->addFileList(MakePdfs(files, 1));
    form.show();
    // Shortcuts are matched only in the active window, so being exposed is not enough.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QAction *action = form.command(command);
    QVERIFY(action->isEnabled());
    // Only whether the key reaches the command is looked at here, not the run it starts.
    QObject::disconnect(action, &QAction::triggered, &form, nullptr);
    // Connected after the disconnect above, which removed only the form's own connections. A key
    // claimed by two active shortcuts would be ambiguous and not trigger the action, so a count of
    // 1 also rules out a clash.
    QSignalSpy triggered(action, &QAction::triggered);
    QTest::keyClick(form.grid(), Qt::Key(key));
    QCOMPARE(triggered.count(), 1);
}

void TestMainWindow::skin_data()
{
    QTest::addColumn<QString>("skin");
    QTest::addColumn<QString>("style");
    QTest::addColumn<bool>("builtIn");
    QTest::newRow("empty") << "" << "fusion" << true;
    QTest::newRow("unknown") << "Office 2013 Blue" << "fusion" << true;
    // Follows two rows that use the built-in style sheet, so it also shows that a Qt style name
    // takes the sheet off again, and that the case of the name does not matter.
    QTest::newRow("Qt style, other case") << "WINDOWS" << "windows" << false;
    // The same style the fallback uses, but asked for by name, and then without the built-in style
    // sheet.
    QTest::newRow("fusion") << "fusion" << "fusion" << false;
}

void TestMainWindow::skin()
{
    QFETCH(QString, skin);
    QFETCH(QString, style);
    QFETCH(bool, builtIn);
    TestProgramFolder folder("Skin=" + skin.toUtf8() + "\n");
    TFormMain form;
    QCOMPARE(qApp->styleSheet() == BuiltInStyleSheet(), builtIn);
    if (!builtIn)   // a style sheet wraps the style, which then has no name of its own
        QCOMPARE(QApplication::style()->name(), style);
}

void TestMainWindow::enablingRule_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("current");
    QTest::addColumn<bool>("clipboardFiles");
    // Enabled states of: AddFiles AddFolder Options Paste Remove OpenSource OpenOutput
    // RemoveAll conversions MoveUp MoveDown
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty list, empty clipboard") << 0 << -1 << false << "111 0 000 0 0 00";
    QTest::newRow("empty list, files copied") << 0 << -1 << true << "111 1 000 0 0 00";
    QTest::newRow("one row, current") << 1 << 0 << false << "111 0 111 1 1 00";
    // Commands for one row need a current row; Remove All and the conversions work on the whole
    // list and need only that it is not empty.
    QTest::newRow("rows, none current") << 3 << -1 << false << "111 0 000 1 1 00";
    // The last two digits are Move Up and Move Down: the first row can only go down, the last only
    // up, and a single row neither way.
    QTest::newRow("first of three") << 3 << 0 << false << "111 0 111 1 1 01";
    QTest::newRow("middle of three") << 3 << 1 << false << "111 0 111 1 1 11";
    QTest::newRow("last of three") << 3 << 2 << false << "111 0 111 1 1 10";
}

void TestMainWindow::enablingRule()
{
    QFETCH(int, rows);
    QFETCH(int, current);
    QFETCH(bool, clipboardFiles);
    QFETCH(QString, expected);
    TestProgramFolder folder("HelpContectLink=README.md\nHelpHomePageLink=https://pdfbatch.org/\n");
    QTemporaryDir files;
    // Cleared before the window is built, so that Paste starts from a known state whatever an
    // earlier test or the desktop left there.
    QGuiApplication::clipboard()->clear();
    TFormMain form;
    form.adder()->addFileList(MakePdfs(files, rows));
    form.setSelectedRow(current);
    if (clipboardFiles) {
        auto *mime = new QMimeData;
        // The address of one local folder is enough to count as copied files. The clipboard takes
        // ownership of the object, so it is not deleted here.
        mime->setUrls({QUrl::fromLocalFile(files.path())});
        QGuiApplication::clipboard()->setMimeData(mime);
    }
    // The order has to match the digits of the expected column. With the spaces removed, index 3
    // is Paste, 4 to 6 the row commands, 7 Remove All, 8 the conversions, 9 and 10 the moves; the
    // loop over kFormats below relies on index 8.
    const char *const names[] = {"acAddFiles", "acAddFolder", "acOptions", "actPaste", "acRemove",
                                 "acOpenSelectFileFolder", "acOpenOutputFolder", "acRemoveAll", "actPDFtoWord",
                                 "acMoveUp", "acMoveDown"};
    const QString flags = QString(expected).remove(' ');
    QString actual;
    for (const char *n : names)
        actual += form.command(n)->isEnabled() ? '1' : '0';
    QCOMPARE(actual, flags);
    // The conversions share one rule; Exit, About and every link the branding gives are always on.
    for (const char *f : kFormats)
        QCOMPARE(form.command(QString("actPDFto") + f)->isEnabled(), flags[8] == '1');
    for (const char *n : {"acExit", "actHelpContent", "actHomePage", "actAbout"})
        QVERIFY2(form.command(n)->isEnabled(), n);
    // The drop-down button is bound to no command: it always opens, offering the entries as they are.
    QVERIFY(form.findChild<QToolButton *>("btnConvertTo")->isEnabled());
    QGuiApplication::clipboard()->clear();
}

void TestMainWindow::statusText()
{
    TestProgramFolder folder;
    QTemporaryDir files;
    TFormMain form;
    QCOMPARE(form.statusCountText(), QString("0 items, 0 items currently selected"));
    form.adder()->addFileList(MakePdfs(files, 3));
    QCOMPARE(form.statusCountText(), QString("3 items, 0 items currently selected"));
    form.setSelectedRow(1);
    QCOMPARE(form.statusCountText(), QString("3 items, 1 items currently selected"));
    form.grid()->selectAll();
    QCOMPARE(form.statusCountText(), QString("3 items, 3 items currently selected"));
    // Taking one of three selected rows out has to lower both numbers, so the text must follow the
    // list as well as the selection.
    form.list()->removeRowAt(0);
    QCOMPARE(form.statusCountText(), QString("2 items, 2 items currently selected"));
}

void TestMainWindow::imageCommandFollowsSettings()
{
    TestProgramFolder folder;
    // A settings file that exists before start-up, as a previous run left it.
    const QString dataFolder = core::SetUpDataFolder(folder.title);
    // The folder from SetUpDataFolder is joined to the file name directly, so it has to end with a
    // separator.
    core::IniFile ini(dataFolder + core::SettingsFileName(folder.title));
    ini.writeString("System", "ImageFormat", "PNG");
    // Written to disk before the window exists, because the window reads the file while it is
    // constructed.
    ini.save();

    TFormMain form;
    QCOMPARE(core::AppSettings().ImageFormat, QString("PNG"));
    QCOMPARE(form.command("actPDFtoImage")->text(), QString("PDF To PNG"));
    QCOMPARE(form.command("actPDFtoImage")->toolTip(), QString("PDF To PNG"));
    QCOMPARE(form.command("menuPDFToImage")->text(), QString("PDF To PNG"));
    // The format name appears on the command, its tooltip, the menu entry and the tool button; one
    // left behind would still say JPG, the default.
    QCOMPARE(form.findChild<QToolButton *>("btnPDFtoImage")->text(), QString("PDF To PNG"));
}

void TestMainWindow::firstRunCreatesSettingsFile()
{
    TestProgramFolder folder("ToWord=0\nToExcel=0\n");   // three formats: first-run width 1020
    TFormMain form;
    const QString path = SettingsPath(folder.title);
    QVERIFY(QFile::exists(path));
    const core::IniFile ini(path);
    QCOMPARE(ini.readRaw("System", "ImageFormat").value_or(QString()), QString("JPG"));
    // A first run stores the settings at once but no placement; that is written when the window
    // closes.
    QVERIFY(!ini.readRaw("Form", "x").has_value());
    // 1020 wide, clamped to the test screen but never below what the tool bar needs, centred.
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    // On a screen 1920 wide, with a smaller minimum, this gives 1020 at x = 450. On one 800 wide
    // it gives 800 at x = 0, unless the tool bar needs more; then that minimum wins and x stays at
    // 0.
    const int width = std::max(std::min(1020, screen.width()), form.minimumSizeHint().width());
    QCOMPARE(form.frameGeometry().width(), width);
    QCOMPARE(form.frameGeometry().x(), std::max(0, (screen.width() - width) / 2));
}

void TestMainWindow::closeWritesSettingsThenPlacement()
{
    TestProgramFolder folder;
    auto form = std::make_unique<TFormMain>();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    // Changed once the window is up, since its constructor loads the settings and would replace
    // earlier values.
    core::AppSettings().PromptRemove = true;
    core::AppSettings().LastOpenDir = "/some/where/";
    // The test screen is hardly wider than the tool bar: x stays at the left edge.
    form->move(0, 50);
    form->resize(700, 500);
    // The window system may carry out a move later, so the position is polled before the close
    // stores it.
    QTRY_COMPARE(form->frameGeometry().topLeft(), QPoint(0, 50));
    QVERIFY(form->close());

    const core::IniFile ini(SettingsPath(folder.title));
    QCOMPARE(ini.readRaw("System", "PromptRemove").value_or(QString()), QString("1"));
    QCOMPARE(ini.readRaw("System", "LastOpenDir").value_or(QString()), QString("/some/where/"));
    // The fallbacks of -1 here and true for "maximized" differ from the expected values, so a
    // missing key fails the test instead of passing by default.
    QCOMPARE(ini.readInteger("Form", "x", -1), 0);
    QCOMPARE(ini.readInteger("Form", "y", -1), 50);
    // Compared with the width the window really has and not with 700, because the tool bar may not
    // let it get that narrow.
    QCOMPARE(ini.readInteger("Form", "width", -1), form->frameGeometry().width());
    QCOMPARE(ini.readBool("Form", "maximized", true), false);
    // Placement after the settings: "Form" follows "System" in the file.
    const QByteArray content = ini.content();
    QVERIFY(content.indexOf("[System]") < content.indexOf("[Form]"));

    // The next start takes the stored placement back.
    TFormMain again;
    QCOMPARE(again.frameGeometry().topLeft(), QPoint(0, 50));
    QVERIFY(core::AppSettings().PromptRemove);
}

void TestMainWindow::closeShowsWriteError()
{
    TestProgramFolder folder;
    auto form = std::make_unique<TFormMain>();
    // A folder where the settings file should be: no write can succeed, not even as root.
    const QString path = SettingsPath(folder.title);
    // The first run has already created the file, so it must be removable before a folder can take
    // its name.
    QVERIFY(QFile::remove(path));
    QVERIFY(QDir().mkpath(path));
    QString shown;
    AnswerNextBox(QMessageBox::Ok, &shown);
    // close() returns only after the box has been answered, so the text is already in shown on the
    // next line.
    QVERIFY(form->close());   // the close is never refused
    QVERIFY2(shown.startsWith("Unable to write to ") && shown.endsWith("."), qPrintable(shown));
    QVERIFY(shown.contains(path));
    // Titles like "Batch Test 12" come round again in the next run of this program, so the folder
    // must not stay in the settings file's place.
    QDir(path).removeRecursively();
}

void TestMainWindow::updaterLaunchedAfterStart()
{
    TestProgramFolder folder;
    const QString marker = folder.path("updater-ran");
    const QString updater = folder.path("tarvek.exe");
    // A shell script under the updater's name; the marker file it creates is the only sign that it
    // ran.
    WriteFile(updater, "#!/bin/sh\ntouch '" + marker.toUtf8() + "'\n");
    // Without the execute permission the script could not be started.
    QFile::setPermissions(updater, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    TFormMain form;
    QVERIFY(!QFile::exists(marker));   // deferred until the event loop runs
    // Nothing in this test calls show(): the window has to appear by itself once the event loop
    // runs.
    QTRY_VERIFY(form.isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 10000);
}

void TestMainWindow::commandTexts()
{
    TestProgramFolder folder;
    TFormMain form;
    // A fresh program folder has the default settings, so the image command reads JPG. Hints are
    // compared as they stand, including the one for Help Content, which keeps its ampersand.
    const struct {
        const char *name, *caption, *hint, *shortcut;
    } table[] = {
        {"acAddFiles", "&Add File(s)", "Add File(s)", "Alt+A"},
        {"acAddFolder", "Add &Folder", "Add Folder", "Alt+D"},
        {"actPaste", "&Paste", "Paste", "Ctrl+V"},
        {"acRemove", "&Remove", "Remove", "Del"},
        {"acRemoveAll", "R&emove All", "Remove All", ""},
        {"acOptions", "Op&tions", "Options", ""},
        {"actPDFtoWord", "PDF To Word", "PDF To Word", "F3"},
        {"actPDFtoExcel", "PDF To Excel", "PDF To Excel", "F4"},
        {"actPDFtoHTML", "PDF To HTML", "PDF To HTML", "F6"},
        {"actPDFtoImage", "PDF To JPG", "PDF To JPG", "F7"},
        {"actPDFtoTIFF", "PDF To Multipage TIFF", "PDF To Multipage TIFF", "F8"},
        {"actHelpContent", "Help &Content", "Help &Content", "F1"},
        {"acExit", "E&xit", "Exit", "Alt+F4"},
    };
    for (const auto &row : table) {
        QAction *a = form.command(row.name);
        QVERIFY2(a, row.name);
        QCOMPARE(a->text(), QString(row.caption));
        QCOMPARE(a->toolTip(), QString(row.hint));
        // toString() gives the portable, untranslated key names, so the table holds in any
        // language; a command without a shortcut gives an empty text.
        QCOMPARE(a->shortcut().toString(), QString(row.shortcut));
    }
    // The Convert drop-down offers the five conversions and says so.
    auto *convert = form.findChild<QToolButton *>("btnConvertTo");
    QCOMPARE(convert->menu()->actions().size(), 5);
    QVERIFY(convert->toolTip().contains("Word") && convert->toolTip().contains("TIFF"));
}

void TestMainWindow::closeDuringARunCancelsIt()
{
    TestProgramFolder folder;
    // A converter that works until it is told to stop, and then removes its output.
    const QString converter = folder.path("Convert.dll");
    // The third argument is the output file. The trap is set before that file is created, so once
    // the file exists the script is ready for TERM. The sleep runs in the background because a
    // shell handles a trap at once during wait, but only after a foreground command has ended.
    QVERIFY(WriteFile(converter, "#!/bin/sh\ntrap 'rm -f \"$3\"; exit 0' TERM\n"
                                 ": > \"$3\"\nsleep 30 & wait\n"));
    QVERIFY(QFile::setPermissions(converter, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QTemporaryDir files;
    core::AppSettings().PromptOpenOuput = false;
    auto form = std::make_unique<TFormMain>();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    form->adder()->addFileList(MakePdfs(files, 2));
    form->command("actPDFtoWord")->trigger();
    // The output of the first row proves that the converter is running and its trap is in place;
    // closing earlier could miss the case under test.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(files.filePath("doc0.doc")), 10000);
    QVERIFY(form->batchRun()->isRunning());

    QVERIFY(form->close());   // as the window manager's close button does
    // Checked without polling: when close() returns, the run has to be over.
    QVERIFY(!form->batchRun()->isRunning());
    QVERIFY(form->batchRun()->progressForm()->isHidden());
    // No window is left open, so the program ends with the main window.
    for (QWidget *w : QApplication::topLevelWidgets())
        QVERIFY2(!w->isVisible(), qPrintable(w->objectName()));
    // The script removes its output when it gets the signal, which may be after close() has
    // returned, so this is polled, and well within the 30 seconds of its sleep.
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(files.filePath("doc0.doc")), 10000);
    // The second row must not be started once the first has been cancelled.
    QVERIFY(!QFile::exists(files.filePath("doc1.doc")));
    // A cancelled row goes back to waiting; it counts neither as converted nor as failed.
    QCOMPARE(form->list()->status(0), int(ConversionListModel::StatusWaiting));
}

// A dropped tree with one name in two subfolders and a single file beside it, converted from
// the window by the real converter into one output folder.
void TestMainWindow::keptFolderTreeWithTheRealConverter()
{
    TestProgramFolder folder;
    // PDFBATCH_BIN_DIR has to name the folder with the built Convert.dll. The link puts it into
    // the test's own program folder, where the other test places its script.
    QVERIFY(QFile::link(qEnvironmentVariable("PDFBATCH_BIN_DIR") + "/Convert.dll", folder.path("Convert.dll")));
    QTemporaryDir files;
    const auto makePdf = [&files](const QString &relative, const QByteArray &words) {
        QDir().mkpath(QFileInfo(files.filePath(relative)).path());
        QProcess make;
        // Needs mutool on the search path; it builds a one-page PDF from the content stream it
        // reads on standard input.
        make.start("mutool", {"create", "-o", files.filePath(relative), "/dev/stdin"});
        QVERIFY(make.waitForStarted());
        // The words go into a PDF string in parentheses, so they must not hold parentheses or
        // backslashes themselves.
        make.write("%%Font F1 Helvetica\nBT /F1 12 Tf 72 720 Td (" + words + ") Tj ET\n");
        // mutool reads up to the end of its input; without the close it would wait, and so would
        // the test.
        make.closeWriteChannel();
        QVERIFY(make.waitForFinished() && make.exitCode() == 0);
    };
    makePdf("Reports/2024/same.pdf", "Report of 2024");
    makePdf("Reports/2025/Q1/same.pdf", "Report of 2025");
    makePdf("same.pdf", "Loose report");

    TFormMain form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // As the Options dialog leaves them (the window has read its settings file by now).
    core::Settings &s = core::AppSettings();
    s.OutputSameAsInput = false;
    s.OutputFolder = files.filePath("out");
    s.KeepFolderStructure = true;
    // With nobody there to answer, a question at the end of the run would block it.
    s.PromptOpenOuput = false;
    s.PlayASoundWhenFinished = false;
    // A dropped folder keeps its own name below the output folder, so Reports/2024/same.pdf
    // becomes out/Reports/2024/same.doc, while the file dropped by itself lands directly in out.
    QVERIFY(form.adder()->dropFiles({files.filePath("Reports"), files.filePath("same.pdf")}));
    QCOMPARE(form.list()->count(), 3);
    form.command("actPDFtoWord")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!form.batchRun()->isRunning(), 60000);

    const QList<QPair<QString, QByteArray>> expected = {{"out/Reports/2024/same.doc", "Report of 2024"},
                                                        {"out/Reports/2025/Q1/same.doc", "Report of 2025"},
                                                        {"out/same.doc", "Loose report"}};
    // All three results are called same.doc, so the text inside is what tells whether each went to
    // its own folder and none replaced another.
    for (const auto &[file, words] : expected) {
        QFile doc(files.filePath(file));
        QVERIFY2(doc.open(QIODevice::ReadOnly), qPrintable(file));
        const QByteArray rtf = doc.readAll();
        QVERIFY2(rtf.startsWith("{\\rtf") && rtf.contains(words), qPrintable(file));
    }
    for (int i = 0; i < 3; ++i)
        QCOMPARE(form.list()->status(i), int(ConversionListModel::StatusConverted));

    // Open Output Folder shows a row's own subfolder.
    int row = 0;
    // The order of the rows is not assumed; the row is found by its source folder, which ends with
    // a slash. The loop ends because the file in Q1 was added above.
    while (!form.list()->folder(row).endsWith("/Q1/"))
        ++row;
    QCOMPARE(form.listCommands()->outputFolderOf(row), files.filePath("out/Reports/2025/Q1/"));
}

void TestMainWindow::toolBarKeepsItsButtons_data()
{
    QTest::addColumn<QByteArray>("branding");
    QTest::newRow("one format") << QByteArray("ToExcel=0\nToHTML=0\nToImage=0\nToTIFF=0\n");
    QTest::newRow("two formats") << QByteArray("ToWord=0\nToExcel=0\nToHTML=0\n");
    QTest::newRow("four formats") << QByteArray("ToTIFF=0\n");
    // The case with one Convert button; the three rows before it show one, two and four single
    // buttons, which need different widths.
    QTest::newRow("all five") << QByteArray();
}

void TestMainWindow::toolBarKeepsItsButtons()
{
    QFETCH(QByteArray, branding);
    TestProgramFolder folder(branding);
    TFormMain form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto *panel = form.findChild<QWidget *>("sPanelTop");
    auto *more = form.findChild<QToolButton *>("btnMore");
    for (const int asked : {form.width(), 300}) {   // the first-run width, then far too narrow
        form.resize(asked, form.height());
        // The window does not go below its minimum, so asking for 300 gives the larger of 300 and
        // that minimum. Polled, because a resize may take effect later.
        QTRY_COMPARE(form.width(), std::max(asked, form.minimumSizeHint().width()));
        // Never wider than the screen; far too narrow, the overflow takes the rest.
        QVERIFY(form.frameGeometry().width() <= form.screen()->geometry().width());
        if (asked == 300)
            QVERIFY(more->isVisible());
        // Once laid out: whole buttons side by side, within the bar.
        const auto problems = [&] {
            // Returns a text and does not fail by itself, so the comparison below can repeat it
            // until the layout has settled and then name the buttons at fault.
            QList<QToolButton *> shown;
            for (QToolButton *b : panel->findChildren<QToolButton *>())
                if (b->isVisible())
                    shown << b;
            // Child order need not be the order on screen, and the overlap check needs the buttons
            // from left to right.
            std::sort(shown.begin(), shown.end(), [](QToolButton *a, QToolButton *b) { return a->x() < b->x(); });
            QString found;
            int right = 0;
            for (QToolButton *b : shown) {
                if (b->width() < std::max(b->minimumWidth(), b->sizeHint().width()))
                    found += b->objectName() + " narrowed; ";
                if (b->x() < right)
                    found += b->objectName() + " overlaps; ";
                // A button at x = 0 with width 60 sets right to 60, so a next one at x = 58 is
                // reported as overlapping. After the loop right is the end of the last button,
                // which has to lie within the panel.
                right = b->x() + b->width();
            }
            if (right > panel->width())
                found += "past the bar's end";
            return found;
        };
        QTRY_COMPARE(problems(), QString());
        // Each command of the bar is on it or in the overflow's menu.
        for (QToolButton *b : panel->findChildren<QToolButton *>()) {
            // A button that only opens a menu has no default action, so the menu's own action
            // stands for it; one with neither is passed over below.
            QAction *a = b->defaultAction() ? b->defaultAction() : (b->menu() ? b->menu()->menuAction() : nullptr);
            const bool allFive = branding.isEmpty();   // one Convert button instead of five
            const bool format = b->objectName().startsWith("btnPDFto");
            // Left out are the overflow button itself, commands the branding hides, and the
            // buttons not used in this layout: the single format buttons with all five on, the
            // Convert button otherwise.
            if (!a || b == more || !a->isVisible() || (format && allFive)
                || (b->objectName() == "btnConvertTo" && !allFive))
                continue;
            // The unequal sign works as an exclusive or: a command is on the bar or in the
            // overflow's menu, but not in both and not in neither. The menu counts only while its
            // button is visible.
            QVERIFY2(b->isVisible() != (more->isVisible() && more->menu()->actions().contains(a)), qPrintable(b->objectName()));
        }
    }
}

void TestMainWindow::imageCommandAfterOptions()
{
    TestProgramFolder folder;
    TFormMain form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Armed before the command is triggered, because the Options dialog blocks that call until OK
    // is clicked.
    QTimer::singleShot(0, [] {
        QTRY_VERIFY(QApplication::activeModalWidget());
        QWidget *options = QApplication::activeModalWidget();
        auto *format = options->findChild<QComboBox *>("ComboBoxImageFormat");
        QVERIFY(format);
        format->setCurrentIndex(format->findText("PNG"));
        options->findChild<QPushButton *>("btnOK")->click();
    });
    form.command("acOptions")->trigger();
    // The trigger has returned, so the dialog is closed and its choice must already be in the
    // settings.
    QCOMPARE(core::AppSettings().ImageFormat, QString("PNG"));
    // After OK the caption marks the format's first letter and the "to" is lower case.
    QCOMPARE(form.command("actPDFtoImage")->text(), QString("PDF to &PNG"));
    // The tooltip carries the same words without the ampersand, which would show there as a plain
    // character.
    QCOMPARE(form.command("actPDFtoImage")->toolTip(), QString("PDF to PNG"));
    QCOMPARE(form.findChild<QToolButton *>("btnPDFtoImage")->toolTip(), QString("PDF to PNG"));
}

void TestMainWindow::linkCommandsFollowTheirLinks()
{
    // A command with no link behind it is not offered; F1 only where there is help to open.
    TestProgramFolder folder("HelpContectLink=README.md\nHelpHomePageLink=https://pdfbatch.org/\n");
    TFormMain form;
    const struct {
        const char *name;
        bool shown;
    } commands[] = {{"actHelpContent", true}, {"actHomePage", true}, {"actCheckforUpdates", false},
                    {"actContactSupport", false}, {"actMoreFreeTools", false}, {"actAbout", true}};
    for (const auto &c : commands)
        QVERIFY2(form.command(c.name)->isVisible() == c.shown, c.name);
    // A second fixture replaces the program folder and title, so the next window reads a branding
    // without links; there only About may remain of these commands.
    TestProgramFolder bare;
    TFormMain plain;
    for (const auto &c : commands)
        QVERIFY2(plain.command(c.name)->isVisible() == (QByteArray(c.name) == "actAbout"), c.name);
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
