/*
 * Writes the files a main window needs into a temporary folder and then points the program's
 * globals at it. A test has to construct the fixture before the window, and keep it as long as the
 * window, since the folder is deleted with it.
 */
#pragma once
// A program folder of its own for a test: PDF.dll from the given branding text, a valid
// icon.ico, and a fresh application title so every fixture gets its own settings file.
#include "core/Branding.h"
#include "core/Globals.h"
#include "core/PathUtils.h"

#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

inline QByteArray TinyIcon()
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    QByteArray ico;
    QDataStream ds(&ico, QIODevice::WriteOnly);
    ds.setByteOrder(QDataStream::LittleEndian);
    // One-image ICO: a 6-byte header and a 16-byte entry come before the PNG data, hence the image
    // offset of 22.
    ds << quint16(0) << quint16(1) << quint16(1) << quint8(16) << quint8(16) << quint8(0) << quint8(0)
       << quint16(1) << quint16(32) << quint32(png.size()) << quint32(22);
    return ico + png;
}

inline bool WriteFile(const QString &path, const QByteArray &bytes)
{
    // A short write counts as failure too; the file is closed when f goes out of scope.
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

struct TestProgramFolder {
    QTemporaryDir dir;
    QString title;

    explicit TestProgramFolder(const QByteArray &brandingBody = {})
    {
        static int serial = 0;
        title = QStringLiteral("Batch Test %1").arg(++serial);
        // The body follows the Name line directly, so its keys belong to [SYSTEM] unless it opens
        // a section itself.
        const QByteArray ini = "[SYSTEM]\nName=" + title.toUtf8() + "\n" + brandingBody;
        WriteFile(dir.filePath(QStringLiteral("PDF.dll")), core::EncodeBranding(ini));
        WriteFile(dir.filePath(QStringLiteral("icon.ico")), TinyIcon());
        core::ProgramFolder() = core::AddTrailingBackslash(dir.path());
        core::ApplicationTitle() = title;
    }

    QString path(const QString &name) const { return dir.filePath(name); }
};
