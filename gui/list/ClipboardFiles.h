#pragma once
#include <QStringList>

class QMimeData;

// The local paths of a file list that a file manager put on the clipboard or in a drop, in
// their order: text/uri-list, or the forms some file managers use beside or instead of it
// (x-special/gnome-copied-files, x-special/mate-copied-files, application/x-kde4-urilist).
// Anything that is not a local file URL is left out.
QStringList FileListFromMime(const QMimeData *mime);

// True when Paste could use the list: at least one entry is an existing folder or has the
// extension ".pdf" (whether that file exists is not tested).
bool MimeHasUsableFiles(const QMimeData *mime);
