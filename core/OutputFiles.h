#pragma once
#include <QString>
#include <QStringList>

namespace core {

// The files a successful converter run leaves for an output path: the path itself, or in image
// mode <base>.<ext> for one page and <base>-<page>.<ext> for several.
bool OutputWritten(const QString &outputPath, const QString &convertMode, const QString &imageFormat);
// Those files themselves, page files in page order; empty when there are none.
QStringList WrittenOutputFiles(const QString &outputPath, const QString &convertMode, const QString &imageFormat);

} // namespace core
