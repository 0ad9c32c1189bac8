// brandingtool: turns a plain branding INI file into the stored (byte-complemented) form that
// the program reads from PDF.dll, and back.

#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <QString>
#include <cstdio>

#include "core/Branding.h"
#include "core/Error.h"

namespace {

const char kUsage[] =
    "Usage:\n"
    "  brandingtool encode IN.ini OUT    store a plain branding file in complemented form\n"
    "  brandingtool decode IN OUT.ini    turn a stored branding file back into plain text\n"
    "\n"
    "Every byte of every line is complemented; line breaks stay as they are. A line holding\n"
    "the byte 0xF2, 0xF5 or 0xFF cannot be stored, because its complement would be a line\n"
    "break or the end of the text.\n";

// Throws when the file cannot be opened, so that it is not mistaken for an empty one.
QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw core::Error(QStringLiteral("Cannot open \"%1\": %2").arg(path, file.errorString()));
    return file.readAll();
}

void WriteAll(const QString &path, const QByteArray &data)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves an existing output file as it was. A short write counts as a failure too.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        throw core::Error(QStringLiteral("Cannot write \"%1\": %2").arg(path, file.errorString()));
}

} // namespace

// Exits with 0 on success or help, 1 when reading, converting or writing fails, and 2 on wrong
// usage.
int main(int argc, char **argv)
{
    if (argc == 2 && (qstrcmp(argv[1], "--help") == 0 || qstrcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // With any other number of arguments the verb stays empty and ends in the usage branch, before
    // argv[2] and argv[3] are read.
    const QByteArray verb = argc == 4 ? QByteArray(argv[1]) : QByteArray();
    if (verb != "encode" && verb != "decode") {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const QString in = QString::fromLocal8Bit(argv[2]);
    const QString out = QString::fromLocal8Bit(argv[3]);
    try {
        const QByteArray data = ReadAll(in);
        QByteArray result;
        // The conversion sees only bytes, so its errors get the input file's name here.
        try {
            result = verb == "encode" ? core::EncodeBranding(data) : core::DecodeBranding(data);
        } catch (const core::Error &e) {
            throw core::Error(in + QStringLiteral(": ") + e.message());
        }
        // Reached only after a successful conversion, so bad input never touches the output file.
        WriteAll(out, result);
    } catch (const core::Error &e) {
        std::fprintf(stderr, "brandingtool: %s\n", e.message().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
