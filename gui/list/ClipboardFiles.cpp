/*
 * Turns clipboard or drop data into local file paths and tells whether the list holds something to
 * paste. The standard URL list is taken first; otherwise the first file-manager format present is
 * parsed line by line, and both routes end in the same local-file filter.
 */
#include "list/ClipboardFiles.h"

#include "core/PathUtils.h"

#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace {

QStringList LocalPaths(const QList<QUrl> &urls)
{
    QStringList paths;
    for (const QUrl &url : urls)
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            paths.append(url.toLocalFile());
    return paths;
}

// One URI a line; "#" lines are comments. The copied-files forms start with a line that names
// the action ("copy" or "cut"), which parses as no URL at all.
QList<QUrl> UriLines(const QByteArray &data)
{
    QList<QUrl> urls;
    for (QByteArray line : data.split('\n')) {
        // Trimming also removes the carriage return of lines that end in CR LF.
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QUrl url = QUrl::fromEncoded(line, QUrl::StrictMode);
        if (url.isValid() && !url.scheme().isEmpty())
            urls.append(url);
    }
    return urls;
}

} // namespace

QStringList FileListFromMime(const QMimeData *mime)
{
    if (!mime)
        return {};
    if (mime->hasUrls())
        return LocalPaths(mime->urls());
    static const char *const forms[] = {"x-special/gnome-copied-files", "x-special/mate-copied-files",
                                        "application/x-kde4-urilist"};
    for (const char *form : forms) {
        const QString type = QString::fromLatin1(form);
        // The first format present decides, even when it yields no paths.
        if (mime->hasFormat(type))
            return LocalPaths(UriLines(mime->data(type)));
    }
    return {};
}

bool MimeHasUsableFiles(const QMimeData *mime)
{
    for (const QString &path : FileListFromMime(mime)) {
        if (QFileInfo(path).isDir() || core::IsPdfExtension(core::ExtractFileExt(path)))
            return true;
    }
    return false;
}
