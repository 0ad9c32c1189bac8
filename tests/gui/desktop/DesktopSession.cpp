#include "DesktopSession.h"

#include <QApplication>
#include <QFile>
#include <QTest>

#include <cstdio>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Child side of a start: output to `log`, then the program; never returns.
[[noreturn]] void execLogged(const QByteArray &log, const char *const argv[])
{
    const int fd = ::open(log.constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd >= 0) {
        ::dup2(fd, STDOUT_FILENO);
        ::dup2(fd, STDERR_FILENO);
    }
    ::execvp(argv[0], const_cast<char *const *>(argv));
    ::_exit(127);
}

// One line written by a child to the pipe, waited for up to 20 seconds.
QByteArray readLine(int fd)
{
    QByteArray line;
    pollfd wait{fd, POLLIN, 0};
    while (!line.endsWith('\n') && ::poll(&wait, 1, 20000) > 0) {
        char c;
        if (::read(fd, &c, 1) != 1)
            break;
        line += c;
    }
    return line;
}

void stop(pid_t pid)
{
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

} // namespace

DesktopSession::DesktopSession(const char *screen)
{
    const QByteArray log = m_dir.filePath(QStringLiteral("desktop.log")).toLocal8Bit();
    int pipeFds[2];
    if (!m_dir.isValid() || ::pipe(pipeFds) != 0) {
        m_error = QStringLiteral("cannot prepare the X server");
        return;
    }
    const QByteArray fdText = QByteArray::number(pipeFds[1]);
    m_server = ::fork();
    if (m_server == 0) {
        ::close(pipeFds[0]);
        const char *const argv[] = {"Xvfb", "-displayfd", fdText.constData(), "-screen", "0", screen,
                                    "-nolisten", "tcp", "-noreset", nullptr};
        execLogged(log, argv);
    }
    ::close(pipeFds[1]);
    // The server writes its display number and a line break once it accepts clients.
    const QByteArray number = readLine(pipeFds[0]);
    ::close(pipeFds[0]);
    if (!number.endsWith('\n')) {
        QFile file(QString::fromLocal8Bit(log));
        file.open(QIODevice::ReadOnly);
        m_error = QStringLiteral("Xvfb did not start: ") + QString::fromLocal8Bit(file.readAll());
        return;
    }
    m_display = ':' + number.trimmed();

    // Plain fonts every X server has, so twm starts on a bare server.
    const QString rc = m_dir.filePath(QStringLiteral("twmrc"));
    QFile config(rc);
    config.open(QIODevice::WriteOnly);
    config.write("RandomPlacement\nUsePPosition \"on\"\nNoGrabServer\nTitleFont \"fixed\"\n"
                 "ResizeFont \"fixed\"\nMenuFont \"fixed\"\nIconFont \"fixed\"\nIconManagerFont \"fixed\"\n");
    config.close();
    const QByteArray rcPath = rc.toLocal8Bit();
    // A session bus of its own, which prints its address once it accepts clients.
    int busFds[2];
    if (::pipe(busFds) == 0) {
        const QByteArray busFd = QByteArray::number(busFds[1]);
        m_bus = ::fork();
        if (m_bus == 0) {
            ::close(busFds[0]);
            const QByteArray printAddress = "--print-address=" + busFd;
            const char *const argv[] = {"dbus-daemon", "--session", "--nofork", printAddress.constData(), nullptr};
            execLogged(log, argv);
        }
        ::close(busFds[1]);
        m_busAddress = readLine(busFds[0]).trimmed();
        ::close(busFds[0]);
    }
    if (m_busAddress.isEmpty()) {
        m_error = QStringLiteral("dbus-daemon did not start");
        m_display.clear();
        return;
    }

    m_windowManager = ::fork();
    if (m_windowManager == 0) {
        ::setenv("DISPLAY", m_display.constData(), 1);
        ::setenv("LC_ALL", "C", 1);
        const char *const argv[] = {"twm", "-f", rcPath.constData(), nullptr};
        execLogged(log, argv);
    }
}

DesktopSession::~DesktopSession()
{
    stop(m_windowManager);
    stop(m_bus);
    stop(m_server);
}

int ExecOnDesktop(QObject &test, int argc, char *argv[], const char *screen)
{
    DesktopSession desktop(screen);
    if (desktop.display().isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(desktop.error()));
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("DISPLAY", desktop.display());
    qputenv("DBUS_SESSION_BUS_ADDRESS", desktop.busAddress());
    // No web browser stands in when the desktop has no application for a file.
    qputenv("BROWSER", "false");
    QApplication app(argc, argv);
    return QTest::qExec(&test, argc, argv);
}
