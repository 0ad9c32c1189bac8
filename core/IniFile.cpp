#include "IniFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "Error.h"
#include "IniText.h"
#include "NumberSyntax.h"

namespace core {

namespace {

constexpr qsizetype kMaxTextLength = 2047;

struct Line {
    qsizetype begin;     // offset of the text in the content
    qsizetype length;    // text without its line break
    qsizetype end;       // offset after the line break
};

QList<Line> SplitLines(const QByteArray &content)
{
    QList<Line> lines;
    qsizetype start = 0;
    const qsizetype n = content.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = content[i];
        if (c != '\r' && c != '\n')
            continue;
        qsizetype next = i + 1;
        if (c == '\r' && next < n && content[next] == '\n')
            ++next;
        lines.append({start, i - start, next});
        start = next;
        i = next - 1;
    }
    if (start < n)
        lines.append({start, n - start, n});
    return lines;
}

std::optional<QString> SectionName(const QString &stripped)
{
    if (stripped.size() >= 2 && stripped.startsWith(u'[') && stripped.endsWith(u']'))
        return StripIniBlanks(stripped.mid(1, stripped.size() - 2));
    return std::nullopt;
}

// Where a key lives in the content: the line holding it, or where a new one goes.
struct Location {
    qsizetype sectionLine = -1;   // header line of the section, -1 when absent
    qsizetype keyLine = -1;       // line holding the key, -1 when absent
    qsizetype lastLine = -1;      // last non-blank line of the section
    QString value;
};

Location Find(const QByteArray &content, const QList<Line> &lines, const QString &section,
              const QString &key)
{
    Location loc;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString text = StripIniBlanks(QString::fromUtf8(content.mid(lines[i].begin, lines[i].length)));
        const std::optional<QString> name = SectionName(text);
        if (loc.sectionLine >= 0 && name)
            break;   // the section has ended
        if (loc.sectionLine < 0) {
            if (name && name->compare(section, Qt::CaseInsensitive) == 0)
                loc.sectionLine = loc.lastLine = i;
            continue;
        }
        if (text.isEmpty())
            continue;
        loc.lastLine = i;
        if (text.startsWith(u';'))
            continue;
        const qsizetype eq = text.indexOf(u'=');
        if (eq < 0 || StripIniBlanks(text.left(eq)).compare(key, Qt::CaseInsensitive) != 0)
            continue;
        loc.keyLine = i;
        loc.value = StripIniBlanks(text.mid(eq + 1));
        return loc;
    }
    return loc;
}

// The file keeps its own line ends; a new file gets "\n".
QByteArray LineEnd(const QByteArray &content, const QList<Line> &lines)
{
    for (const Line &l : lines) {
        if (l.end > l.begin + l.length)
            return content.mid(l.begin + l.length, l.end - l.begin - l.length);
    }
    return QByteArrayLiteral("\n");
}

} // namespace

IniFile::IniFile(const QString &path) : m_path(path)
{
    QFile file(path);
    if (exists() && file.open(QIODevice::ReadOnly))
        m_content = file.readAll();
}

bool IniFile::exists() const
{
    const QFileInfo info(m_path);
    return info.exists() && !info.isDir();
}

std::optional<QString> IniFile::readRaw(const QString &section, const QString &key) const
{
    const Location loc = Find(m_content, SplitLines(m_content), section, key);
    if (loc.keyLine < 0)
        return std::nullopt;
    return loc.value;
}

QString IniFile::readString(const QString &section, const QString &key,
                            const QString &current) const
{
    const std::optional<QString> v = readRaw(section, key);
    return v ? v->left(kMaxTextLength) : current;
}

qint32 IniFile::readInteger(const QString &section, const QString &key, qint32 current) const
{
    const std::optional<QString> v = readRaw(section, key);
    if (!v)
        return current;
    return ParseIntLiteral(*v).value_or(current);
}

bool IniFile::readBool(const QString &section, const QString &key, bool current) const
{
    return readInteger(section, key, current ? 1 : 0) != 0;
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    // A line break inside a value would start a new line and corrupt the file.
    QString oneLine = value;
    oneLine.replace(u'\r', u' ').replace(u'\n', u' ');

    const QList<Line> lines = SplitLines(m_content);
    const QByteArray eol = LineEnd(m_content, lines);
    const QByteArray entry = (key + u'=' + oneLine).toUtf8();
    const Location loc = Find(m_content, lines, section, key);

    if (loc.keyLine >= 0) {
        const Line &l = lines[loc.keyLine];
        m_content.replace(l.begin, l.length, entry);
        return;
    }
    if (loc.sectionLine >= 0) {
        const Line &l = lines[loc.lastLine];
        if (l.end == l.begin + l.length)   // last line of the file without a break
            m_content.insert(l.end, eol + entry + eol);
        else
            m_content.insert(l.end, entry + eol);
        return;
    }
    if (!m_content.isEmpty() && !m_content.endsWith('\n') && !m_content.endsWith('\r'))
        m_content.append(eol);
    m_content.append('[' + section.toUtf8() + ']');
    m_content.append(eol + entry + eol);
}

void IniFile::writeInteger(const QString &section, const QString &key, qint32 value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::save() const
{
    // Written whole beside the old file and renamed over it: a crash or a full disk leaves
    // either the old content or the new, never a mix.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly) || file.write(m_content) != m_content.size()
        || !file.commit()) {
        throw Error(QStringLiteral("Unable to write to %1").arg(m_path));
    }
}

} // namespace core
