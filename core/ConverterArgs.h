#pragma once
#include <QString>
#include <QStringList>

namespace core {

struct Settings;

QString WordPageRangeArgs(const Settings &s);
QString WordArgs(const Settings &s);
QString ExcelArgs(const Settings &s);
QString HtmlArgs(const Settings &s);
QString ImageArgs(const Settings &s);
QString TiffArgs(const Settings &s);

// Position 15: the input's name without folder and extension, or the custom title.
QString HtmlTitle(const QString &inputPath, const Settings &s);

// The full command line as one text, byte for byte in the documented form (for display and
// logs). programFolder is passed through AddTrailingBackslash.
QString ConverterCommandLine(const QString &programFolder, const QString &mode,
                             const QString &inputPath, const QString &outputPath,
                             const Settings &s);

// The same 23 values as an argument list: what actually starts the converter (no shell).
QStringList ConverterArguments(const QString &mode, const QString &inputPath,
                               const QString &outputPath, const Settings &s);

// The optional argument after the 23 positions that tells the converter what the output name
// was chosen for: "OutputIntent=replace" with OverwriteFile, else "OutputIntent=new" (a name
// found free, which nothing found there later may lose).
QString OutputIntentArgument(const Settings &s);

} // namespace core
