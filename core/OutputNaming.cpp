#include "OutputNaming.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <sys/stat.h>

#include "ConvertModes.h"
#include "Error.h"
#include "PathUtils.h"
#include "Settings.h"

namespace core {

namespace {

constexpr int kMaxNumber = 32767;

// Anything at all at the path, of any kind: a file, a folder, a link (also one to nowhere).
bool Exists(const QString &path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// The stems in folder that have image page files: "<stem>-<n>.<ext>".
QSet<QString> StemsWithPages(const QString &folder, const QString &ext)
{
    QSet<QString> stems;
    const QRegularExpression page(QStringLiteral("^(.+)-[0-9]+\\.%1$").arg(QRegularExpression::escape(ext)));
    const QStringList names = QDir(folder).entryList({QStringLiteral("*-*.") + ext},
                                                     QDir::AllEntries | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        if (const QRegularExpressionMatch m = page.match(name); m.hasMatch())
            stems.insert(m.captured(1));
    }
    return stems;
}

} // namespace

QString StripExtension(const QString &text)
{
    const QString ext = ExtractFileExt(text);
    return text.left(text.size() - ext.size());
}

QString OutputExtension(const QString &convertMode)
{
    const ConvertMode *mode = FindConvertMode(convertMode);
    return mode ? mode->extension : QString();
}

QString ImageFileExtension(const QString &imageFormat)
{
    const QString f = imageFormat.toUpper();
    if (f == u"PNG")
        return QStringLiteral("png");
    if (f == u"JPG")
        return QStringLiteral("jpg");
    if (f == u"GIF")
        return QStringLiteral("gif");
    if (f == u"BMP")
        return QStringLiteral("bmp");
    if (f == u"TIFF")
        return QStringLiteral("tif");
    return QString();
}

QString OutputFolderFor(const QString &inputPath, const QString &root, const Settings &settings)
{
    if (settings.OutputSameAsInput)
        return ExtractFileDir(inputPath);
    if (settings.OutputFolder.isEmpty())
        throw Error(QStringLiteral("No output folder is set."));
    QString folder = AddTrailingBackslash(settings.OutputFolder);
    if (!settings.KeepFolderStructure || root.isEmpty())
        return folder;

    // Compared as clean texts: the search joins names to the root as it was given, which may
    // hold "//", "." or "..".
    const QString top = QDir::cleanPath(root);
    const QString name = ExtractFileName(top);
    // A root named "." or ".." (or the file system's root) adds no level; ".." would climb out
    // of the output folder.
    if (!name.isEmpty() && name != u"." && name != u"..")
        folder += name + PathSeparator();
    const QString inputFolder = QDir::cleanPath(ExtractFileDir(inputPath));
    QString below;
    if (top == u".") {
        // Relative to the working folder: all of it, unless it lies above.
        if (inputFolder != u"." && inputFolder != u".." && !inputFolder.startsWith(QStringLiteral("../")))
            below = inputFolder;
    } else if (inputFolder.startsWith(AddTrailingBackslash(top))) {
        below = inputFolder.mid(AddTrailingBackslash(top).size());
    }
    if (!below.isEmpty())
        folder += below + PathSeparator();
    return folder;
}

QString MakeOutputFileName(const QString &inputPath, const QString &extension,
                           const Settings &settings,
                           const std::function<bool(const QString &path)> &reserved,
                           const QString &root)
{
    const QString folder = OutputFolderFor(inputPath, root, settings);
    const QString base = StripExtension(ExtractFileName(inputPath));

    // The image converter writes <base>.<ext> or <base>-<page>.<ext> for the pages of the
    // range, never the ".IMAGE" name itself, so those files decide whether a name is taken.
    // The range may start anywhere: every page number counts.
    const QString imageExt = extension == u".IMAGE" ? ImageFileExtension(settings.ImageFormat)
                                                    : QString();
    const QSet<QString> stemsWithPages = imageExt.isEmpty() || settings.OverwriteFile
        ? QSet<QString>()
        : StemsWithPages(folder, imageExt);
    auto taken = [&](const QString &stem) {
        if (Exists(folder + stem + extension) || (reserved && reserved(folder + stem + extension)))
            return true;
        return !imageExt.isEmpty()
            && (Exists(folder + stem + u'.' + imageExt) || stemsWithPages.contains(stem));
    };

    if (settings.OverwriteFile || !taken(base))
        return folder + base + extension;
    for (int n = 1; n <= kMaxNumber; ++n) {
        const QString stem = base + u'(' + QString::number(n) + u')';
        if (!taken(stem))
            return folder + stem + extension;
    }
    throw Error(QStringLiteral("No free output file name for \"%1\": every numbered name up to "
                               "%2 is taken.")
                    .arg(folder + base + extension)
                    .arg(kMaxNumber));
}

} // namespace core
