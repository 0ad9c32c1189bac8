#pragma once
#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>
#include <vector>

namespace core {

// The settings file. Reads follow the settings rules (a missing key or an unparsable number
// keeps the caller's current value; texts up to 2047 characters). Writes are collected in
// memory: setValue replaces a key where it stands, adds a new key at the end of its section
// and a new section at the end of the file, and leaves every other byte as it was; save()
// then replaces the file whole (see ReplaceFileContent) and throws
// Error("Unable to write to <path>") on failure.
//
// The file is read once into an index of its sections and keys, so reading and writing cost
// one pass over the file however many keys are asked for. A write that would not change what
// a read gives (the same value, or a text the reader cut or could not decode exactly) leaves
// the line's bytes as they are.
class IniFile {
public:
    explicit IniFile(const QString &path);   // loads the file when it exists

    const QString &path() const { return m_path; }
    bool exists() const;

    std::optional<QString> readRaw(const QString &section, const QString &key) const;
    QString readString(const QString &section, const QString &key, const QString &current) const;
    qint32 readInteger(const QString &section, const QString &key, qint32 current) const;
    bool readBool(const QString &section, const QString &key, bool current) const;

    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, qint32 value);
    void writeBool(const QString &section, const QString &key, bool value);

    // The file's bytes with the writes so far applied.
    QByteArray content() const;
    void save() const;

private:
    struct Key {
        qsizetype begin = -1;    // line of the key in m_content; -1 for a key added since
        qsizetype length = 0;
        int added = -1;          // index in Section::added for a key added since
        bool replaced = false;
        QString value;           // what a read gives, before the length limit
        QByteArray line;         // the new line, when replaced
    };
    struct Section {
        QString name;
        bool isNew = false;                // added after the end of the file
        qsizetype insertAt = 0;            // after the section's last non-blank line
        bool lastLineUnbroken = false;     // that line ends the file without a line break
        QHash<QString, Key> keys;          // by case-folded name; the first of each name
        std::vector<QByteArray> added;     // new entries, in the order they were written
    };
    void parse();
    Section &sectionFor(const QString &name);

    QString m_path;
    QByteArray m_content;
    QByteArray m_eol = QByteArrayLiteral("\n");
    std::vector<Section> m_sections;
    QHash<QString, qsizetype> m_sectionIndex;   // case-folded name -> first section of that name
};

} // namespace core
