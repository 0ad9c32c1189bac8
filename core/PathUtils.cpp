/*
 * Takes path texts apart and joins them without asking the file system. The name, folder and
 * extension parts all rest on one search for the last separator.
 */
#include "PathUtils.h"

namespace core {

namespace {

// Gives -1 when there is no separator; the callers' "+ 1" then makes the whole text the name and
// leaves the folder empty.
qsizetype LastSeparator(const QString &path)
{
#ifdef Q_OS_WIN
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        const QChar c = path[i];
        if (c == u'\\' || c == u'/' || c == u':')
            return i;
    }
    return -1;
#else
    return path.lastIndexOf(u'/');
#endif
}

} // namespace

QChar PathSeparator()
{
#ifdef Q_OS_WIN
    return u'\\';
#else
    return u'/';
#endif
}

QString AddTrailingBackslash(const QString &folder)
{
    if (folder.isEmpty() || folder.back() == PathSeparator())
        return folder;
    return folder + PathSeparator();
}

QString ExtractFileName(const QString &path)
{
    return path.mid(LastSeparator(path) + 1);
}

QString ExtractFileDir(const QString &path)
{
    return path.left(LastSeparator(path) + 1);
}

QString ExtractFileExt(const QString &path)
{
    const qsizetype dot = path.lastIndexOf(u'.');
    // A dot in a folder does not count: "/a.b/c" has its last dot at 2 and its last separator at
    // 4.
    if (dot < 0 || dot <= LastSeparator(path))
        return QString();
    return path.mid(dot);
}

bool IsPdfExtension(const QString &extension)
{
    if (extension.size() != 4)
        return false;
    QString lowered = extension;
    for (QChar &c : lowered) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + ('a' - 'A'));
    }
    return lowered == u".pdf";
}

} // namespace core
