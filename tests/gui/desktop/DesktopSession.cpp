#include "DesktopSession.h"

#include <QFile>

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
    QByteArray number;
    pollfd wait{pipeFds[0], POLLIN, 0};
    while (!number.endsWith('\n') && ::poll(&wait, 1, 20000) > 0) {
        char c;
        if (::read(pipeFds[0], &c, 1) != 1)
            break;
        number += c;
    }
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
    stop(m_server);
}
