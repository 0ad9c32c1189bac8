/*
 * Reads and replaces whole files through plain system calls, so that each result can be checked
 * and turned into an Error. Both functions hold their descriptor in an Fd, which closes it on
 * every way out, thrown errors included. Replacing works on a temporary file that takes the
 * target's name as the very last step.
 */
#include "FileBytes.h"

#include <QFile>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Error.h"

namespace core {

namespace {

QString Reason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Sole owner of a descriptor: copying is disabled because two owners would close the same number
// twice.
class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd() { if (m_fd >= 0) ::close(m_fd); }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return m_fd; }
    // Closes now, reporting the result (some file systems say "disk full" only here).
    bool close() { const int fd = m_fd; m_fd = -1; return ::close(fd) == 0; }

private:
    int m_fd;
};

bool WriteAll(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        // One call may take only part of the data, so the loop goes on from where it stopped. A
        // result of 0 counts as failure, or it could spin forever.
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

} // namespace

QByteArray ReadRegularFile(const QString &path, qint64 maxBytes)
{
    const QByteArray name = QFile::encodeName(path);
    // Non-blocking, so opening a FIFO returns at once instead of waiting for a writer.
    Fd fd(::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0)
        throw Error(QStringLiteral("Cannot open file \"%1\". %2").arg(path, Reason(errno)));
    struct stat st;
    if (::fstat(fd.get(), &st) != 0)
        throw Error(QStringLiteral("Cannot read file \"%1\". %2").arg(path, Reason(errno)));
    if (!S_ISREG(st.st_mode))
        throw Error(QStringLiteral("Cannot read file \"%1\". It is not a regular file.").arg(path));
    if (st.st_size > maxBytes)
        throw Error(QStringLiteral("Cannot read file \"%1\". It is larger than %2 bytes.")
                        .arg(path).arg(maxBytes));

    QByteArray bytes;
    // The reported size only reserves memory. The loop reads to the real end, so a file that
    // reports 0 but has content, as under /proc, comes out whole.
    bytes.reserve(qsizetype(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw Error(QStringLiteral("Cannot read file \"%1\". %2").arg(path, Reason(errno)));
        if (n == 0)
            break;
        if (bytes.size() + n > maxBytes)   // grew while being read
            throw Error(QStringLiteral("Cannot read file \"%1\". It is larger than %2 bytes.")
                            .arg(path).arg(maxBytes));
        bytes.append(buffer, n);
    }
    return bytes;
}

void ReplaceFileContent(const QString &path, const QByteArray &bytes)
{
    const auto fail = [&path] { throw Error(QStringLiteral("Unable to write to %1").arg(path)); };

    QByteArray target = QFile::encodeName(path);
    struct stat st;
    bool existed = ::lstat(target.constData(), &st) == 0;
    // Renaming onto a link would replace the link itself, so the target becomes the resolved path.
    if (existed && S_ISLNK(st.st_mode)) {
        char resolved[PATH_MAX];
        if (::realpath(target.constData(), resolved))
            target = resolved;
        // Refills st from the file behind the link, whose permissions are copied further down.
        existed = ::stat(target.constData(), &st) == 0;
    }
    const qsizetype slash = target.lastIndexOf('/');
    // Placed in the target's folder because a rename cannot cross file systems: "/a/b.ini" gives
    // "/a/.b.ini.XXXXXX". Without a slash the index is -1, so the folder part is empty and the
    // whole name is kept.
    QByteArray temp = target.left(slash + 1) + '.' + target.mid(slash + 1) + ".XXXXXX";
    Fd fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (fd.get() < 0)
        fail();
    bool ok = WriteAll(fd.get(), bytes.constData(), bytes.size());
    // The file keeps its permissions; a new one is private to the user (mkostemp's 0600).
    if (ok && existed)
        ok = ::fchmod(fd.get(), st.st_mode & 07777) == 0;
    ok = ok && ::fsync(fd.get()) == 0;
    // The close stands on the left so that it runs even after an earlier failure.
    ok = fd.close() && ok;
    if (!ok || ::rename(temp.constData(), target.constData()) != 0) {
        ::unlink(temp.constData());
        fail();
    }
}

} // namespace core
