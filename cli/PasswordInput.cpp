/*
 * Gets passwords as raw bytes, either from a file read whole and split into lines or from one line
 * typed at standard input. Neither way converts the text encoding.
 */
#include "cli/PasswordInput.h"

#include "core/Error.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <termios.h>
#include <unistd.h>

QList<QByteArray> ReadPasswordFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw core::Error(QStringLiteral("cannot read the password file \"%1\": %2").arg(path, file.errorString()));
    QList<QByteArray> passwords;
    for (QByteArray line : file.readAll().split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.isEmpty())
            passwords << line;
    }
    return passwords;
}

std::optional<QByteArray> ReadPasswordFromTerminal(const QString &prompt)
{
    const QByteArray text = prompt.toLocal8Bit();
    [[maybe_unused]] const ssize_t shown = ::write(STDERR_FILENO, text.constData(), size_t(text.size()));
    termios saved{};
    const bool terminal = ::tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        termios quiet = saved;
        // ECHONL still shows the newline of the Enter key, so later output starts on its own line.
        quiet.c_lflag &= ~tcflag_t(ECHO);
        quiet.c_lflag |= ECHONL;
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    QByteArray line;
    bool ended = false;
    for (;;) {
        char c;
        // One byte at a time, so nothing after the newline is consumed.
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ended = true;
            break;
        }
        if (c == '\n')
            break;
        line += c;
    }
    if (terminal)
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    if (line.endsWith('\r'))
        line.chop(1);
    // End of input after some text still returns that text. Just pressing Enter returns an empty
    // password, which is different from nullopt.
    if (ended && line.isEmpty())
        return std::nullopt;
    return line;
}
