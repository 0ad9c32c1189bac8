/*
 * Loads the window title and the application icon from the program folder, and refuses to go on
 * when the icon file does not begin like an icon.
 */
#include "app/ProgramEntry.h"

#include "common/Artwork.h"
#include "core/Branding.h"
#include "core/Error.h"
#include "core/FileBytes.h"
#include "core/PathUtils.h"

#include <QPixmap>

bool IsIconHeader(const QByteArray &bytes)
{
    if (bytes.size() < 6)
        return false;
    // Little-endian: the bytes 01 00 give 1. The quint8 casts keep bytes above 127 from turning
    // negative.
    const auto u16 = [&](int at) { return quint16(quint8(bytes[at]) | (quint8(bytes[at + 1]) << 8)); };
    return u16(0) == 0 && (u16(2) == 0 || u16(2) == 1);
}

StartupFiles ReadStartupFiles(const QString &programFolder)
{
    const QString folder = core::AddTrailingBackslash(programFolder);
    StartupFiles files;
    files.title = core::BrandingTitle(core::ReadBrandingFile(folder + QStringLiteral("PDF.dll")));

    const QString iconPath = folder + QStringLiteral("icon.ico");
    // Like the branding file: a FIFO or a device must not block the start.
    const QByteArray bytes = core::ReadRegularFile(iconPath, 16 * 1024 * 1024);
    if (!IsIconHeader(bytes))
        throw core::Error(QStringLiteral("Invalid icon file \"%1\": not an icon.").arg(iconPath));

    QPixmap pixmap;
    // The trial load shows whether Qt can decode the format; if not, files.icon stays null and the
    // built-in artwork is used.
    if (pixmap.loadFromData(bytes, "ICO"))
        files.icon = QIcon(iconPath);
    if (files.icon.isNull())
        files.icon = ArtworkIcon(QStringLiteral("pdfbatch"));   // no ICO reader: same artwork
    return files;
}
