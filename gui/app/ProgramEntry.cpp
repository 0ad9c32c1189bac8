#include "app/ProgramEntry.h"

#include "common/Artwork.h"
#include "core/Branding.h"
#include "core/Error.h"
#include "core/PathUtils.h"

#include <QFile>
#include <QPixmap>

bool IsIconHeader(const QByteArray &bytes)
{
    if (bytes.size() < 6)
        return false;
    const auto u16 = [&](int at) { return quint16(quint8(bytes[at]) | (quint8(bytes[at + 1]) << 8)); };
    return u16(0) == 0 && (u16(2) == 0 || u16(2) == 1);
}

StartupFiles ReadStartupFiles(const QString &programFolder)
{
    const QString folder = core::AddTrailingBackslash(programFolder);
    StartupFiles files;
    files.title = core::BrandingTitle(core::ReadBrandingFile(folder + QStringLiteral("PDF.dll")));

    const QString iconPath = folder + QStringLiteral("icon.ico");
    QFile file(iconPath);
    if (!file.open(QIODevice::ReadOnly))
        throw core::Error(QStringLiteral("Cannot open file \"%1\". %2").arg(iconPath, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (!IsIconHeader(bytes))
        throw core::Error(QStringLiteral("Invalid icon file \"%1\": not an icon.").arg(iconPath));

    QPixmap pixmap;
    if (pixmap.loadFromData(bytes, "ICO"))
        files.icon = QIcon(iconPath);
    if (files.icon.isNull())
        files.icon = ArtworkIcon(QStringLiteral("pdfbatch"));   // no ICO reader: same artwork
    return files;
}
