// The main window on a real X server with a window manager that frames it: what the offscreen
// platform cannot show, since its frames are zero.
#include "DesktopSession.h"

#include "../app/TestProgramFolder.h"
#include "app/SingleInstance.h"
#include "app/TFormMain.h"
#include "convert/BatchRun.h"
#include "convert/TFormResults.h"
#include "core/IniFile.h"
#include "core/Settings.h"
#include "core/WindowPlacement.h"
#include "list/ConversionListModel.h"
#include "list/FileAdder.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QClipboard>
#include <QPointer>
#include <QUrl>
#include <functional>

#include <xcb/xcb.h>

namespace {

QString settingsPath(const QString &title)
{
    return core::AddTrailingBackslash(core::DataFolder()) + core::SettingsFileName(title);
}

QSize frameOf(const QWidget &window)
{
    return window.frameGeometry().size() - window.geometry().size();
}

// The outer size the window cannot go below.
QSize minimumOuter(const QWidget &window)
{
    return window.minimumSizeHint().expandedTo(window.minimumSize()) + frameOf(window);
}

// A settings file holding only this placement, as a start before wrote it.
void StorePlacement(const QString &title, const QRect &box, bool maximized)
{
    core::IniFile ini(core::AddTrailingBackslash(core::SetUpDataFolder(title)) + core::SettingsFileName(title));
    ini.writeInteger(QStringLiteral("Form"), QStringLiteral("x"), box.x());
    ini.writeInteger(QStringLiteral("Form"), QStringLiteral("y"), box.y());
    ini.writeInteger(QStringLiteral("Form"), QStringLiteral("height"), box.height());
    ini.writeInteger(QStringLiteral("Form"), QStringLiteral("width"), box.width());
    ini.writeBool(QStringLiteral("Form"), QStringLiteral("maximized"), maximized);
    ini.save();
}

// The tool bar with all its buttons showing: what is on it when nothing went to the overflow.
int fullToolBar(const QWidget &window)
{
    const auto *panel = window.findChild<QWidget *>(QStringLiteral("sPanelTop"));
    const auto *more = window.findChild<QWidget *>(QStringLiteral("btnMore"));
    int width = panel->layout()->contentsMargins().left() + panel->layout()->contentsMargins().right();
    for (const QWidget *item : panel->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        width += item->isVisible() && item != more ? item->minimumWidth() : 0;
    return more->isVisible() ? -1 : width;
}

xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return a;
}

// What a window manager sends when the user closes a window from its frame.
void closeFromFrame(QWidget &window)
{
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    QVERIFY(x11);
    xcb_connection_t *c = x11->connection();
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = xcb_window_t(window.winId());
    event.type = atom(c, "WM_PROTOCOLS");
    event.data.data32[0] = atom(c, "WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c, 0, event.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
    xcb_flush(c);
}

QRect storedBox(const QString &title)
{
    const core::IniFile ini(settingsPath(title));
    return QRect(ini.readInteger(QStringLiteral("Form"), QStringLiteral("x"), -1),
                 ini.readInteger(QStringLiteral("Form"), QStringLiteral("y"), -1),
                 ini.readInteger(QStringLiteral("Form"), QStringLiteral("width"), -1),
                 ini.readInteger(QStringLiteral("Form"), QStringLiteral("height"), -1));
}


// A one-page PDF with the given words, made by MuPDF's own tool.
void MakePdf(const QString &path, const QByteArray &words)
{
    QProcess make;
    make.start(QStringLiteral("mutool"), {QStringLiteral("create"), QStringLiteral("-o"), path, QStringLiteral("/dev/stdin")});
    QVERIFY(make.waitForStarted());
    make.write("%%Font F1 Helvetica\nBT /F1 12 Tf 72 720 Td (" + words + ") Tj ET\n");
    make.closeWriteChannel();
    QVERIFY(make.waitForFinished() && make.exitCode() == 0);
}

// The desktop's default application for some file types, as xdg-open finds it through the
// XDG folders: a script that writes each path it is handed to a log.
class StandInViewer {
public:
    StandInViewer()
    {
        QDir(m_dir.path()).mkpath(QStringLiteral("applications"));
        const QString script = m_dir.filePath(QStringLiteral("viewer"));
        WriteFile(script, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + log().toUtf8() + "'\n");
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        WriteFile(m_dir.filePath(QStringLiteral("applications/pdfbatch-viewer.desktop")),
                  "[Desktop Entry]\nType=Application\nName=Viewer\nExec=" + script.toUtf8() + " %f\n");
        qputenv("XDG_DATA_HOME", m_dir.path().toUtf8());
        setTypes({});
    }
    ~StandInViewer() { qunsetenv("XDG_DATA_HOME"); }

    // The types it is the default application for; every other type has none.
    void setTypes(const QStringList &types)
    {
        QByteArray list = "[Default Applications]\n";
        for (const QString &t : types)
            list += t.toUtf8() + "=pdfbatch-viewer.desktop\n";
        WriteFile(m_dir.filePath(QStringLiteral("applications/mimeapps.list")), list);
    }

    QStringList opened() const
    {
        QFile file(log());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

private:
    QString log() const { return m_dir.filePath(QStringLiteral("opened.log")); }
    QTemporaryDir m_dir;
};

// The desktop's notification service, answering on a bus connection of its own.
class StandInNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Call {
        QString summary;
        QString body;
        QStringList actions;
    };
    QList<Call> calls;

    StandInNotifications() : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("notifications")))
    {
        m_bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this, QDBusConnection::ExportScriptableSlots);
        m_bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
    }
    ~StandInNotifications() override
    {
        m_bus.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
        QDBusConnection::disconnectFromBus(QStringLiteral("notifications"));
    }

    // What a click on the notification sends.
    void click(uint id)
    {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                         QStringLiteral("org.freedesktop.Notifications"),
                                                         QStringLiteral("ActionInvoked"));
        signal << id << QStringLiteral("default");
        m_bus.send(signal);
    }

public slots:
    Q_SCRIPTABLE uint Notify(const QString &, uint, const QString &, const QString &summary, const QString &body,
                             const QStringList &actions, const QVariantMap &, int)
    {
        calls << Call{summary, body, actions};
        return uint(calls.size());
    }

private:
    QDBusConnection m_bus;
};

// Runs each modal window that appears through the next of the handlers, from the event loop,
// so a test goes on while a dialog's own loop runs.
class ModalHandler : public QObject {
public:
    QList<std::function<void(QWidget *)>> handlers;
    QStringList seen;   // class names

    ModalHandler()
    {
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget *w = QApplication::activeModalWidget();
            if (!w || w == m_last || !w->isVisible() || handlers.isEmpty())
                return;
            m_last = w;
            seen << QString::fromLatin1(w->metaObject()->className());
            handlers.takeFirst()(w);
        });
        m_timer.start();
    }

private:
    QTimer m_timer;
    QPointer<QWidget> m_last;
};

} // namespace

class TestDesktop : public QObject {
    Q_OBJECT
private slots:
    void placementKeepsItsBoxOverStarts_data();
    void placementKeepsItsBoxOverStarts();
    void storedBoxNearTheRightEdgeStaysOnScreen();
    void maximizedKeepsTheNormalBoxOverStarts();
    void settingsWithoutPlacementOpenAtTheDesignedPosition();
    void secondStartHandsItsFilesToTheWindow();
    void runEndsWithNotificationResultsAndOutputs();
};

void TestDesktop::placementKeepsItsBoxOverStarts_data()
{
    QTest::addColumn<QByteArray>("branding");
    QTest::addColumn<int>("formats");
    QTest::newRow("one format") << QByteArray("ToExcel=0\nToHTML=0\nToImage=0\nToTIFF=0\n") << 1;
    QTest::newRow("two formats") << QByteArray("ToWord=0\nToExcel=0\nToHTML=0\n") << 2;
    QTest::newRow("four formats") << QByteArray("ToTIFF=0\n") << 4;
    QTest::newRow("all five") << QByteArray() << 5;
}

void TestDesktop::placementKeepsItsBoxOverStarts()
{
    QFETCH(QByteArray, branding);
    QFETCH(int, formats);
    TestProgramFolder folder(branding);
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    QRect first;
    for (int start = 1; start <= 3; ++start) {
        TFormMain form;
        QTRY_VERIFY_WITH_TIMEOUT(form.isVisible() && !frameOf(form).isNull(), 10000);
        if (start == 1) {
            // First start: the first-run width (or the whole tool bar's), the designed
            // height, centred on the screen.
            const QSize size(qMax(core::FirstRunWidth(formats, 932), fullToolBar(form) + frameOf(form).width()), 604);
            const QPoint centred((screen.width() - size.width()) / 2, (screen.height() - size.height()) / 2);
            QTRY_COMPARE(form.frameGeometry(), QRect(centred, size));
            first = form.frameGeometry();
        } else {
            QTRY_COMPARE(form.frameGeometry(), first);
        }
        closeFromFrame(form);
        QTRY_VERIFY(!form.isVisible());
        QCOMPARE(storedBox(folder.title), first);
    }
}

void TestDesktop::storedBoxNearTheRightEdgeStaysOnScreen()
{
    TestProgramFolder folder;
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    StorePlacement(folder.title, QRect(screen.width() - 60, 100, 100, 300), false);
    TFormMain form;
    QTRY_VERIFY_WITH_TIMEOUT(form.isVisible() && !frameOf(form).isNull(), 10000);
    // Narrower than it can be: the window takes its minimum, and all of it shows.
    QTRY_COMPARE(form.frameGeometry().width(), minimumOuter(form).width());
    QTRY_COMPARE(form.frameGeometry().right(), screen.width() - 1);
    QCOMPARE(form.frameGeometry().top(), 100);
}

void TestDesktop::maximizedKeepsTheNormalBoxOverStarts()
{
    // twm does not maximise: the window stays at its stored box, which must not grow by the frame.
    TestProgramFolder folder;
    const QRect box(100, 80, 900, 640);
    StorePlacement(folder.title, box, true);
    for (int start = 1; start <= 3; ++start) {
        TFormMain form;
        QTRY_VERIFY_WITH_TIMEOUT(form.isVisible() && !frameOf(form).isNull(), 10000);
        QTRY_VERIFY(form.windowState() & Qt::WindowMaximized);
        QTRY_COMPARE(form.frameGeometry(), box);
        closeFromFrame(form);
        QTRY_VERIFY(!form.isVisible());
        QCOMPARE(storedBox(folder.title), box);
    }
}

void TestDesktop::settingsWithoutPlacementOpenAtTheDesignedPosition()
{
    // A settings file whose first start ended before its close wrote the placement.
    TestProgramFolder folder;
    {
        core::IniFile ini(core::AddTrailingBackslash(core::SetUpDataFolder(folder.title))
                          + core::SettingsFileName(folder.title));
        ini.writeBool(QStringLiteral("System"), QStringLiteral("PromptRemove"), false);
        ini.save();
    }
    TFormMain form;
    QTRY_VERIFY_WITH_TIMEOUT(form.isVisible() && !frameOf(form).isNull(), 10000);
    QTRY_COMPARE(form.frameGeometry().topLeft(), QPoint(305, 174));
    closeFromFrame(form);
    QTRY_VERIFY(!form.isVisible());
    QCOMPARE(storedBox(folder.title).topLeft(), QPoint(305, 174));
}

void TestDesktop::secondStartHandsItsFilesToTheWindow()
{
    TestProgramFolder folder;
    QVERIFY(QFile::copy(qEnvironmentVariable("PDFBATCH_BIN_DIR") + "/pdfbatch", folder.path("pdfbatch")));
    QFile::setPermissions(folder.path("pdfbatch"), QFile::ReadOwner | QFile::ExeOwner);
    QTemporaryDir files;
    QDir(files.path()).mkpath("tree/sub");
    for (const char *name : {"single.pdf", "tree/a.pdf", "tree/sub/b.pdf"})
        MakePdf(files.filePath(name), "x");

    SingleInstance instance(SingleInstanceKey(folder.title));
    QVERIFY(!instance.handOver({}));   // the first start owns the name
    TFormMain form;
    connect(&instance, &SingleInstance::filesOpened, &form, &TFormMain::openFiles);
    QTRY_VERIFY_WITH_TIMEOUT(form.isVisible(), 10000);

    // Started from a file manager: a file by its path, a folder by its file URL, from another folder.
    QProcess second;
    second.setWorkingDirectory(files.path());
    second.start(folder.path("pdfbatch"), {"single.pdf", QUrl::fromLocalFile(files.filePath("tree")).toString()});
    // Waited for with the event loop running: this window answers the second start.
    QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 20000);
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QStringList listed;
    for (int row = 0; row < form.list()->count(); ++row)
        listed << form.list()->filePath(row);
    listed.sort();
    QCOMPARE(listed, QStringList({files.filePath("single.pdf"), files.filePath("tree/a.pdf"),
                                  files.filePath("tree/sub/b.pdf")}));
    // No second window: the other start ended without one of its own.
    QCOMPARE(QDBusConnection::sessionBus().interface()->serviceOwner(instance.serviceName()).value(),
             QDBusConnection::sessionBus().baseService());
}

// A run with a converted and a failed file, ended while another window is active: the desktop
// notification, the results behind "Details", the converted file opened from the list, then only
// the failed file left for the next run.
void TestDesktop::runEndsWithNotificationResultsAndOutputs()
{
    TestProgramFolder folder;
    QVERIFY(QFile::link(qEnvironmentVariable("PDFBATCH_BIN_DIR") + "/Convert.dll", folder.path("Convert.dll")));
    QTemporaryDir files;
    MakePdf(files.filePath("good.pdf"), "Converted words");
    WriteFile(files.filePath("bad.pdf"), "this is no PDF\n");
    StandInNotifications notifications;
    StandInViewer viewer;
    viewer.setTypes({"text/rtf", "application/rtf"});

    TFormMain form;
    QTRY_VERIFY_WITH_TIMEOUT(form.isVisible(), 10000);
    core::Settings &s = core::AppSettings();
    s.PromptOpenOuput = false;
    s.PlayASoundWhenFinished = true;
    form.batchRun()->setLongRunMs(0);
    form.adder()->addFileList({files.filePath("good.pdf"), files.filePath("bad.pdf")});
    QWidget elsewhere;
    elsewhere.setWindowTitle("Another window");
    elsewhere.show();
    elsewhere.activateWindow();
    QTRY_VERIFY(elsewhere.isActiveWindow());

    ModalHandler modals;
    QString notice;
    QString copied;
    QStringList shownResults;
    const QString saved = files.filePath("results.txt");
    modals.handlers << [&](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        QVERIFY(box);
        notice = box->text();
        for (QAbstractButton *b : box->buttons())
            if (b->text() == "&Details")
                b->click();
    };
    modals.handlers << [&](QWidget *w) {
        auto *results = qobject_cast<TFormResults *>(w);
        QVERIFY(results);
        auto *tree = results->findChild<QTreeWidget *>("TreeResults");
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            shownResults << tree->topLevelItem(i)->text(0) + " | " + tree->topLevelItem(i)->text(1) + " | "
                                + tree->topLevelItem(i)->text(2);
        // Ctrl+C copies the selected line. The shortcut needs the tree's focus in the active
        // window, which a busy machine gives a moment later.
        results->activateWindow();
        tree->setFocus();
        QTRY_VERIFY(tree->hasFocus());
        tree->topLevelItem(1)->setSelected(true);
        QTest::keyClick(tree, Qt::Key_C, Qt::ControlModifier);
        copied = QGuiApplication::clipboard()->text();
        results->saveTo(saved);
        results->accept();
    };
    form.command("actPDFtoWord")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!form.batchRun()->isRunning() && modals.handlers.isEmpty(), 60000);
    QTRY_COMPARE(modals.seen, QStringList({"QMessageBox", "TFormResults"}));

    const QString out = files.filePath("good.doc");
    QCOMPARE(notice, QString("Conversion is complete. 1 of 2 files could not be converted."));
    QCOMPARE(shownResults.size(), 2);
    QCOMPARE(shownResults[0], files.filePath("good.pdf") + " | Converted | " + out);
    QVERIFY2(shownResults[1].startsWith(files.filePath("bad.pdf") + " | Failed | "), qPrintable(shownResults[1]));
    QCOMPARE(copied, "Failed: " + files.filePath("bad.pdf") + ": " + shownResults[1].section(" | ", 2) + "\n");
    QFile report(saved);
    QVERIFY(report.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(report.readAll()),
             "1 file converted, 1 failed.\nConverted: " + files.filePath("good.pdf") + " -> " + out + "\n" + copied);

    // The desktop heard of it, and a click on the notice brings the window back.
    QTRY_COMPARE(notifications.calls.size(), 1);
    QCOMPARE(notifications.calls[0].summary, folder.title);
    QCOMPARE(notifications.calls[0].body, notice);
    QVERIFY(notifications.calls[0].actions.contains("default"));
    QVERIFY(!form.isActiveWindow());
    notifications.click(1);
    QTRY_VERIFY(form.isActiveWindow());

    // Double-click on the converted row opens what was made with the desktop's application.
    form.setSelectedRow(0);
    QVERIFY(form.command("acOpenConvertedFile")->isEnabled());
    QTableView *grid = form.grid();
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(form.list()->index(0, 1)).center());
    QTRY_COMPARE(viewer.opened(), QStringList{out});

    // No application for folders on this desktop: the command says so.
    modals.handlers << [&](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        QVERIFY(box);
        notice = box->text();
        box->accept();
    };
    form.command("acOpenOutputFolder")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(modals.handlers.isEmpty(), 20000);
    QCOMPARE(notice, "There is no application on this desktop to open \"" + files.path() + "/\".");
    viewer.setTypes({"inode/directory"});
    form.command("acOpenOutputFolder")->trigger();
    QTRY_COMPARE(viewer.opened(), QStringList({out, files.path() + "/"}));

    // What is left for a second run after fixing the causes: the failed file only.
    form.command("acRemoveConverted")->trigger();
    QCOMPARE(form.list()->count(), 1);
    QCOMPARE(form.list()->fileName(0), QString("bad.pdf"));
    QVERIFY(!form.command("acRemoveConverted")->isEnabled());
    QVERIFY(form.command("acShowResults")->isEnabled());
}

int main(int argc, char *argv[])
{
    TestDesktop test;
    return ExecOnDesktop(test, argc, argv);
}

#include "tst_desktop.moc"
