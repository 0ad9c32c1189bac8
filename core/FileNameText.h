#pragma once
#include <QByteArray>
#include <QString>

namespace core {

// A file or folder name as the file system holds it (bytes) turned into text. Names that are
// valid UTF-8 come out exactly. Other names cannot be handed on as text without changing them,
// so they come out in a visible escaped form ("\xE9" for each byte that is not UTF-8, "\\" for
// a backslash), distinct for distinct names, and marked as not exact.
struct FileNameText {
    QString text;
    bool exact = true;
};
FileNameText DecodeFileName(const char *bytes, qsizetype size);
inline FileNameText DecodeFileName(const QByteArray &bytes)
{
    return DecodeFileName(bytes.constData(), bytes.size());
}

// A value shown on one line: a line break (CR or LF) appears as "\r" or "\n" instead of
// breaking the line, so a path or a converter's line is seen whole.
QString ShownOnOneLine(const QString &value);

// What a row shows for a file whose name or folder is not valid UTF-8.
QString NotUtf8NameReason();

} // namespace core
