#pragma once
#include <QString>

namespace core {

// The platform's path separator ("/" on Linux).
QChar PathSeparator();

// Appends one separator unless the last character already is one. Empty in, empty out:
// callers never build a path from an empty folder.
QString AddTrailingBackslash(const QString &folder);

// Name part: the text after the last separator. Folder part: up to and including it.
// On Linux only "/" separates; a ":" is an ordinary character of a name.
QString ExtractFileName(const QString &path);
QString ExtractFileDir(const QString &path);

// Extension of the last path component, dot included; empty when the name has no dot.
QString ExtractFileExt(const QString &path);

// True when the extension (with its dot) is ".pdf" once ASCII letters are lowered.
bool IsPdfExtension(const QString &extension);

} // namespace core
