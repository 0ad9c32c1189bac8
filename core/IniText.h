#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace core {

// Blanks and control characters at either end removed, as both INI readers do.
QString StripIniBlanks(const QString &text);

// Read-only INI content with the branding file's rules: lines stripped of blanks and control
// characters, ";" comments, case-insensitive sections and keys, the first "=" splits,
// lines before the first section ignored.
class IniText {
public:
    static IniText parse(const QByteArray &text);   // text as UTF-8; CR, LF or CR LF breaks
    static IniText parseLines(const QList<QByteArray> &lines);   // lines already split

    // Splits at CR LF, a lone CR or a lone LF; a zero byte ends the text.
    static QList<QByteArray> splitLines(const QByteArray &text);
    std::optional<QString> value(const QString &section, const QString &key) const;

private:
    struct Entry { QString section, key, value; };
    QList<Entry> m_entries;
};

} // namespace core
