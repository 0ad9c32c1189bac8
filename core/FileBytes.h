#pragma once
#include <QByteArray>
#include <QString>

namespace core {

// The whole content of a regular file no larger than maxBytes. Throws Error naming the path
// and the reason otherwise; a FIFO or a device is refused without being read, so it cannot
// block the caller.
QByteArray ReadRegularFile(const QString &path, qint64 maxBytes);

// Replaces the file whole: the bytes go to a new file beside it, every write, the flush to disk
// and the close are checked, and only then is it renamed over the old one. On any failure the
// new file is removed, the old one stays as it was, and Error("Unable to write to <path>") is
// thrown. A symbolic link is followed, so the file it names is replaced and the link stays.
void ReplaceFileContent(const QString &path, const QByteArray &bytes);

} // namespace core
