#pragma once
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <sys/types.h>

// A real X desktop for one test program: an Xvfb server on a display number it picks itself
// (-displayfd), the twm window manager on it, which frames windows as desktops do, and a
// session bus of its own (dbus-daemon). All end with the session.
class DesktopSession {
public:
    explicit DesktopSession(const char *screen = "1280x1024x24");
    ~DesktopSession();
    DesktopSession(const DesktopSession &) = delete;
    DesktopSession &operator=(const DesktopSession &) = delete;

    // ":<n>", empty when the session could not start (see error()).
    QByteArray display() const { return m_display; }
    QString error() const { return m_error; }
    // The session bus's address, for DBUS_SESSION_BUS_ADDRESS.
    QByteArray busAddress() const { return m_busAddress; }

private:
    QTemporaryDir m_dir;
    QByteArray m_display;
    QString m_error;
    pid_t m_server = -1;
    pid_t m_windowManager = -1;
    pid_t m_bus = -1;
    QByteArray m_busAddress;
};

class QObject;

// Runs the tests of `test` on a desktop of their own (the given screen size), with the program's
// windows on its X server and its session bus; 1 when the desktop does not start.
int ExecOnDesktop(QObject &test, int argc, char *argv[], const char *screen = "1280x1024x24");
