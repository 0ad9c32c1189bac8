// The main window on a real X server with a window manager that frames it: what the offscreen
// platform cannot show, since its frames are zero.
#include "DesktopSession.h"

#include "../app/TestProgramFolder.h"
#include "app/TFormMain.h"
#include "core/IniFile.h"
#include "core/Settings.h"
#include "core/WindowPlacement.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <cstdio>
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

} // namespace

class TestDesktop : public QObject {
    Q_OBJECT
private slots:
    void placementKeepsItsBoxOverStarts_data();
    void placementKeepsItsBoxOverStarts();
    void storedBoxNearTheRightEdgeStaysOnScreen();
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
            // First start: the first-run width (or the tool bar's minimum), the designed
            // height, centred on the screen.
            const QSize size(qMax(core::FirstRunWidth(formats, 932), minimumOuter(form).width()), 604);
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
    {
        core::IniFile ini(core::AddTrailingBackslash(core::SetUpDataFolder(folder.title))
                          + core::SettingsFileName(folder.title));
        ini.writeInteger(QStringLiteral("Form"), QStringLiteral("x"), screen.width() - 60);
        ini.writeInteger(QStringLiteral("Form"), QStringLiteral("y"), 100);
        ini.writeInteger(QStringLiteral("Form"), QStringLiteral("width"), 100);
        ini.writeInteger(QStringLiteral("Form"), QStringLiteral("height"), 300);
        ini.save();
    }
    TFormMain form;
    QTRY_VERIFY_WITH_TIMEOUT(form.isVisible() && !frameOf(form).isNull(), 10000);
    // Narrower than it can be: the window takes its minimum, and all of it shows.
    QTRY_COMPARE(form.frameGeometry().width(), minimumOuter(form).width());
    QTRY_COMPARE(form.frameGeometry().right(), screen.width() - 1);
    QCOMPARE(form.frameGeometry().top(), 100);
}

int main(int argc, char *argv[])
{
    DesktopSession desktop;
    if (desktop.display().isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(desktop.error()));
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("DISPLAY", desktop.display());
    QApplication app(argc, argv);
    TestDesktop test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_desktop.moc"
