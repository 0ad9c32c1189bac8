#pragma once
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <sys/types.h>

// A real X desktop for one test program: an Xvfb server on a display number it picks itself
// (-displayfd), and the twm window manager on it, which frames windows as desktops do.
// Both end with the session.
class DesktopSession {
public:
    explicit DesktopSession(const char *screen = "1280x1024x24");
    ~DesktopSession();
    DesktopSession(const DesktopSession &) = delete;
    DesktopSession &operator=(const DesktopSession &) = delete;

    // ":<n>", empty when the session could not start (see error()).
    QByteArray display() const { return m_display; }
    QString error() const { return m_error; }

private:
    QTemporaryDir m_dir;
    QByteArray m_display;
    QString m_error;
    pid_t m_server = -1;
    pid_t m_windowManager = -1;
};
