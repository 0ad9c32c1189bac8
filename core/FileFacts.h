#pragma once
#include <QDateTime>
#include <QString>

namespace core {

// Size in bytes, -1 when it cannot be read.
qint64 GetFileLength(const QString &path);

// "%4.2f KB" of bytes / 1024, with "." as decimal point.
QString SizeText(qint64 bytes);

enum class FileDateKind { Created, LastWritten };

// Local time cut to two seconds (odd seconds to the even second below); the current local
// time when the file or its stamp cannot be read. Creation time falls back to the status
// change time where the file system keeps no birth time.
QDateTime GetFileDate(const QString &path, FileDateKind kind);

// The two-second cut on its own.
QDateTime TruncateToTwoSeconds(const QDateTime &local);

} // namespace core
