#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

namespace core {

// The settings file. Reads follow the settings rules (a missing key or an unparsable number
// keeps the caller's current value; texts up to 2047 characters). Writes are collected in
// memory: setValue replaces a key where it stands, adds a new key at the end of its section
// and a new section at the end of the file, and leaves every other byte as it was; save()
// then writes the whole content at once (temporary file, then rename) and throws
// Error("Unable to write to <path>") on failure.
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

    QByteArray content() const { return m_content; }
    void save() const;

private:
    QString m_path;
    QByteArray m_content;
};

} // namespace core
