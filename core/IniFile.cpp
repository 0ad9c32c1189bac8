/*
 * Reads an INI file into sections and keys while keeping its original bytes, and writes it back
 * with only the changed lines touched. parse() records where each key's line lies and where new
 * keys of a section belong. Writes only record changes in those records; content() then splices
 * them into the untouched bytes, and save() puts the result on disk. Section and key names are
 * compared by their case-folded form throughout.
 */
#include "IniFile.h"

#include <QFileInfo>
#include <algorithm>
#include <limits>

#include "Error.h"
#include "FileBytes.h"
#include "IniText.h"
#include "NumberSyntax.h"

namespace core {

namespace {

constexpr qsizetype kMaxTextLength = 2047;

// The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative and count as
// blank.
bool IsBlank(char c) { return uchar(c) <= 0x20; }

} // namespace

IniFile::IniFile(const QString &path) : m_path(path)
{
    // A missing file leaves the content empty, and save() then creates it.
    if (exists()) {
        try {
            m_content = ReadRegularFile(path, std::numeric_limits<qint64>::max());
        } catch (const Error &) {
            // Unreadable counts as empty, as every missing key does.
        }
    }
    parse();
}

bool IniFile::exists() const
{
    const QFileInfo info(m_path);
    return info.exists() && !info.isDir();
}

void IniFile::parse()
{
    const char *data = m_content.constData();
    const qsizetype n = m_content.size();
    bool eolSeen = false;
    Section *current = nullptr;   // null before the first section and in repeated sections
    qsizetype start = 0;
    while (start < n) {
        qsizetype stop = start;
        while (stop < n && data[stop] != '\n' && data[stop] != '\r')
            ++stop;
        qsizetype next = stop;
        // CR LF is one break of two bytes; a lone CR or LF also ends a line.
        if (next < n)
            next += (data[next] == '\r' && next + 1 < n && data[next + 1] == '\n') ? 2 : 1;
        if (!eolSeen && next > stop) {
            // Added lines use the first break found, so they match the start of the file.
            m_eol = m_content.mid(stop, next - stop);
            eolSeen = true;
        }

        qsizetype b = start;
        qsizetype e = stop;
        while (b < e && IsBlank(data[b]))
            ++b;
        while (e > b && IsBlank(data[e - 1]))
            --e;
        if (b < e) {
            if (data[b] == '[' && data[e - 1] == ']' && e - b >= 2) {
                const QString name = StripIniBlanks(QString::fromUtf8(data + b + 1, e - b - 2));
                const QString folded = name.toCaseFolded();
                // The first section of a name wins. Lines under a repeat are not read, but stay in
                // the output.
                if (m_sectionIndex.contains(folded)) {
                    current = nullptr;
                } else {
                    m_sectionIndex.insert(folded, qsizetype(m_sections.size()));
                    m_sections.push_back(Section{});
                    current = &m_sections.back();
                    current->name = name;
                }
            } else if (current && data[b] != ';') {
                // The first "=" splits the line, so "k=a=b" gives the value "a=b".
                const char *eq = static_cast<const char *>(memchr(data + b, '=', size_t(e - b)));
                if (eq) {
                    const QString key = StripIniBlanks(QString::fromUtf8(data + b, eq - (data + b)));
                    const QString folded = key.toCaseFolded();
                    // The first of several equal keys wins, and only its line is replaced on a
                    // write.
                    if (!current->keys.contains(folded)) {
                        Key k;
                        k.begin = start;
                        // Covers the line with its leading blanks but without its break, which a
                        // replacement therefore keeps.
                        k.length = stop - start;
                        k.value = StripIniBlanks(QString::fromUtf8(eq + 1, data + e - (eq + 1)));
                        current->keys.insert(folded, std::move(k));
                    }
                }
            }
            if (current) {
                // Moves past every non-blank line of the section, header and comments included, so
                // new keys land above the blank lines that precede the next header.
                current->insertAt = next;
                current->lastLineUnbroken = next == stop;
            }
        }
        start = next;
    }
}

std::optional<QString> IniFile::readRaw(const QString &section, const QString &key) const
{
    const auto s = m_sectionIndex.constFind(section.toCaseFolded());
    if (s == m_sectionIndex.cend())
        return std::nullopt;
    const Section &sec = m_sections[size_t(*s)];
    const auto k = sec.keys.constFind(key.toCaseFolded());
    if (k == sec.keys.cend())
        return std::nullopt;
    return k->value;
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
    // Text that is not a number counts like a missing key.
    return ParseIntLiteral(*v).value_or(current);
}

bool IniFile::readBool(const QString &section, const QString &key, bool current) const
{
    return readInteger(section, key, current ? 1 : 0) != 0;
}

IniFile::Section &IniFile::sectionFor(const QString &name)
{
    const QString folded = name.toCaseFolded();
    const auto s = m_sectionIndex.constFind(folded);
    if (s != m_sectionIndex.cend())
        return m_sections[size_t(*s)];
    // The index stores positions, not pointers, so entries stay right when m_sections grows.
    m_sectionIndex.insert(folded, qsizetype(m_sections.size()));
    m_sections.push_back(Section{});
    Section &sec = m_sections.back();
    sec.name = name;
    sec.isNew = true;
    return sec;
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    // A line break inside a value would start a new line and corrupt the file.
    QString oneLine = value;
    oneLine.replace(u'\r', u' ').replace(u'\n', u' ');

    Section &sec = sectionFor(section);
    const QString folded = key.toCaseFolded();
    auto k = sec.keys.find(folded);
    // What was read comes back unchanged: keep the bytes, which may hold more than was read.
    if (k != sec.keys.end() && k->value.left(kMaxTextLength) == oneLine)
        return;

    const QByteArray entry = (key + u'=' + oneLine).toUtf8();
    // A new key is appended to sec.added and remembers its place there, so a second write
    // overwrites that entry. A key from the file is only marked, and its line is swapped in
    // content().
    if (k == sec.keys.end()) {
        Key added;
        added.added = int(sec.added.size());
        sec.added.push_back(entry);
        k = sec.keys.insert(folded, std::move(added));
    } else if (k->added >= 0) {
        sec.added[size_t(k->added)] = entry;
    } else {
        k->replaced = true;
        k->line = entry;
    }
    // Stripped as in parse(), so the value reads the same now as after a reload, though the entry
    // keeps it unstripped.
    k->value = StripIniBlanks(oneLine);
}

void IniFile::writeInteger(const QString &section, const QString &key, qint32 value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

QByteArray IniFile::content() const
{
    struct Edit {
        qsizetype at;
        qsizetype length;   // bytes of m_content replaced
        QByteArray bytes;
    };
    std::vector<Edit> edits;
    QByteArray tail;
    for (const Section &sec : m_sections) {
        for (const Key &k : sec.keys) {
            if (k.replaced)
                edits.push_back({k.begin, k.length, k.line});
        }
        if (sec.added.empty() && !sec.isNew)
            continue;
        QByteArray lines;
        for (const QByteArray &entry : sec.added)
            lines += entry + m_eol;
        // A new section goes to the end of the file with its header. An existing one gets an
        // insertion of length 0, preceded by a break when its last line ended the file without
        // one.
        if (sec.isNew)
            tail += '[' + sec.name.toUtf8() + ']' + m_eol + lines;
        else
            edits.push_back({sec.insertAt, 0, (sec.lastLineUnbroken ? m_eol : QByteArray()) + lines});
    }
    // Edits were collected in the key container's order, but the copy below runs forward once and
    // needs them by position. They cannot overlap, since an insertion point lies after all key
    // lines of its section.
    std::sort(edits.begin(), edits.end(), [](const Edit &a, const Edit &b) { return a.at < b.at; });

    QByteArray out;
    out.reserve(m_content.size() + tail.size() + 64 * qsizetype(edits.size()));
    qsizetype from = 0;
    for (const Edit &e : edits) {
        // For an edit at 10 of length 3, the bytes up to 10 are copied, the new ones added, and
        // copying resumes at 13.
        out.append(m_content.constData() + from, e.at - from);
        out += e.bytes;
        from = e.at + e.length;
    }
    out.append(m_content.constData() + from, m_content.size() - from);
    if (!tail.isEmpty()) {
        // Makes the new header start on its own line; an empty file needs no break before it.
        if (!out.isEmpty() && !out.endsWith('\n') && !out.endsWith('\r'))
            out += m_eol;
        out += tail;
    }
    return out;
}

void IniFile::save() const
{
    // Recorded changes are not cleared, so a later save applies all of them to the bytes first
    // read.
    ReplaceFileContent(m_path, content());
}

} // namespace core
