/*
 * Turns INI text into a flat list of section, key and value entries, which a lookup scans in file
 * order. The bytes are cut into lines first and each line is then decoded as UTF-8, so a caller
 * that already holds lines can enter at the second step. The list is filled during parsing and
 * only read afterwards.
 */
#include "IniText.h"

namespace core {

QString StripIniBlanks(const QString &s)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && s[begin].unicode() <= 0x20)
        ++begin;
    while (end > begin && s[end - 1].unicode() <= 0x20)
        --end;
    return s.mid(begin, end - begin);
}

QList<QByteArray> IniText::splitLines(const QByteArray &text)
{
    QList<QByteArray> lines;
    const qsizetype zero = text.indexOf('\0');
    const qsizetype end = zero < 0 ? text.size() : zero;
    qsizetype start = 0;
    for (qsizetype i = 0; i < end; ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n')
            continue;
        lines.append(text.mid(start, i - start));
        // Steps over the LF of a CR LF pair, which would otherwise count as a further, empty line.
        if (c == '\r' && i + 1 < end && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    // A break at the very end adds no empty line: "a\n" gives one line, "a\n\n" gives two.
    if (start < end)
        lines.append(text.mid(start, end - start));
    return lines;
}

IniText IniText::parse(const QByteArray &text)
{
    return parseLines(splitLines(text));
}

IniText IniText::parseLines(const QList<QByteArray> &lines)
{
    IniText ini;
    QString section;
    bool inSection = false;
    for (const QByteArray &raw : lines) {
        const QString line = StripIniBlanks(QString::fromUtf8(raw));
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            section = StripIniBlanks(line.mid(1, line.size() - 2));
            inSection = true;
            continue;
        }
        if (!inSection)
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        ini.m_entries.append({section, StripIniBlanks(line.left(eq)), StripIniBlanks(line.mid(eq + 1))});
    }
    return ini;
}

std::optional<QString> IniText::value(const QString &section, const QString &key) const
{
    // The first match wins, so a repeated key keeps its earliest value, and separate sections of
    // one name answer as one.
    for (const Entry &e : m_entries) {
        if (e.section.compare(section, Qt::CaseInsensitive) == 0
            && e.key.compare(key, Qt::CaseInsensitive) == 0)
            return e.value;
    }
    return std::nullopt;
}

} // namespace core
