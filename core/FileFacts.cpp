#include "FileFacts.h"

#include <QFileInfo>

namespace core {

qint64 GetFileLength(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() ? info.size() : -1;
}

QString SizeText(qint64 bytes)
{
    // asprintf ignores the locale, so the decimal point is always ".".
    return QString::asprintf("%4.2f KB", double(bytes) / 1024.0);
}

QDateTime GetFileDate(const QString &path, FileDateKind kind)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QDateTime::currentDateTime();
    QDateTime stamp;
    if (kind == FileDateKind::Created) {
        // Not every file system records a birth time; the status change time is the closest
        // stand-in it keeps.
        stamp = info.birthTime();
        if (!stamp.isValid())
            stamp = info.metadataChangeTime();
    } else {
        stamp = info.lastModified();
    }
    if (!stamp.isValid())
        return QDateTime::currentDateTime();
    return TruncateToTwoSeconds(stamp.toLocalTime());
}

QDateTime TruncateToTwoSeconds(const QDateTime &local)
{
    // Odd seconds go to the even second below, as in the two-second stamps of the list.
    const QTime t = local.time();
    return local.addMSecs(-qint64(t.msec()) - (t.second() % 2) * 1000);
}

} // namespace core
