/*
 * Turns a stored INI text, whose bytes are complemented except for the line breaks, into the
 * branding record, and converts whole texts between the plain and stored forms. ReadBrandingFile
 * yields the INI content, from which BrandingTitle and BrandingFrom pick their keys in one
 * section. EncodeBranding refuses the bytes that would break this scheme, so that what it stores
 * can be split into lines and decoded again.
 */
#include "Branding.h"

#include "Error.h"
#include "FileBytes.h"
#include "NumberSyntax.h"

namespace core {

namespace {

const QString kSection = QStringLiteral("SYSTEM");
// A branding file holds a few lines; anything far larger is not one.
constexpr qint64 kMaxBrandingBytes = 1024 * 1024;

QString Text(const IniText &ini, const QString &key)
{
    // A missing key and a key with an empty value both come out as an empty text.
    return ini.value(kSection, key).value_or(QString());
}

bool Switch(const IniText &ini, const QString &key)
{
    const std::optional<QString> v = ini.value(kSection, key);
    return BrandingSwitch(v.value_or(QString()), v.has_value());
}

} // namespace

QByteArray ComplementLine(const QByteArray &line)
{
    QByteArray out(line.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < line.size(); ++i)
        out[i] = char(~uchar(line[i]));
    return out;
}

IniText ReadBrandingFile(const QString &path)
{
    const QByteArray stored = ReadRegularFile(path, kMaxBrandingBytes);

    // Line breaks are stored as they are, so the split has to come before the complement;
    // complementing first would turn them into 0xF2 and 0xF5.
    QList<QByteArray> lines = IniText::splitLines(stored);
    for (QByteArray &line : lines)
        line = ComplementLine(line);
    return IniText::parseLines(lines);
}

int Branding::formatsOffered() const
{
    // Each switch counts as 1 or 0, so the result runs from 0 to 5.
    return int(ToWord) + int(ToExcel) + int(ToHTML) + int(ToImage) + int(ToTIFF);
}

QString BrandingTitle(const IniText &ini)
{
    return Text(ini, QStringLiteral("Name"));
}

Branding BrandingFrom(const IniText &ini)
{
    Branding b;
    b.Version = Text(ini, QStringLiteral("Version"));
    b.Copyright = Text(ini, QStringLiteral("Copyright"));
    b.HelpContectLink = Text(ini, QStringLiteral("HelpContectLink"));
    b.HelpHowTosTutorialVideosLink = Text(ini, QStringLiteral("HelpHowTosTutorialVideosLink"));
    b.HelpHomePageLink = Text(ini, QStringLiteral("HelpHomePageLink"));
    b.HelpMoreFreeToolsLink = Text(ini, QStringLiteral("HelpMoreFreeToolsLink"));
    b.HelpCheckForUpdatesLink = Text(ini, QStringLiteral("HelpCheckForUpdatesLink"));
    b.HelpSupportLink = Text(ini, QStringLiteral("HelpSupportLink"));
    b.Skin = Text(ini, QStringLiteral("Skin"));
    b.ToWord = Switch(ini, QStringLiteral("ToWord"));
    b.ToExcel = Switch(ini, QStringLiteral("ToExcel"));
    b.ToHTML = Switch(ini, QStringLiteral("ToHTML"));
    b.ToImage = Switch(ini, QStringLiteral("ToImage"));
    b.ToTIFF = Switch(ini, QStringLiteral("ToTIFF"));
    return b;
}

bool BrandingSwitch(const QString &value, bool present)
{
    if (!present)
        return true;
    const std::optional<qint32> n = ParseIntLiteral(value);
    // A value that does not parse leaves n empty and counts as on, so only one that parses to 0
    // turns the format off: "0" is off, "2" and "abc" are on.
    return !n || *n != 0;
}

QByteArray EncodeBranding(const QByteArray &plain)
{
    QByteArray out(plain.size(), Qt::Uninitialized);
    int line = 1;
    for (qsizetype i = 0; i < plain.size(); ++i) {
        const uchar c = uchar(plain[i]);
        if (c == '\r' || c == '\n') {
            // CR LF counts as one break.
            if (c == '\n' || i + 1 >= plain.size() || plain[i + 1] != '\n')
                ++line;
            out[i] = char(c);
            continue;
        }
        // The complements of these are 0x0D, 0x0A and 0x00: CR, LF and the zero at which
        // DecodeBranding stops.
        if (c == 0xF2 || c == 0xF5 || c == 0xFF) {
            throw Error(QStringLiteral("Line %1 holds the byte 0x%2, whose complement would be "
                                       "a line break or the end of the text; it cannot be stored.")
                            .arg(line)
                            .arg(QString::number(c, 16).toUpper()));
        }
        out[i] = char(~c);
    }
    return out;
}

QByteArray DecodeBranding(const QByteArray &stored)
{
    // The text ends at the first zero byte; that byte and what follows are dropped. The stored
    // bytes BE 0D 0A 00 give "A", CR, LF.
    const qsizetype zero = stored.indexOf('\0');
    QByteArray out = zero < 0 ? stored : stored.left(zero);
    for (char &c : out) {
        if (c != '\r' && c != '\n')
            c = char(~uchar(c));
    }
    return out;
}

} // namespace core
