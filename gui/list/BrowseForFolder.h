#pragma once
#include <QString>

class QWidget;

// The folder picker, opened at `path`. Returns true when the user chose a folder with OK and
// only then replaces `path`; the chosen path has no trailing separator except for the root.
bool BrowseForFolder(QWidget *owner, QString &path, const QString &title);

// The picker's result in the stored form: cleaned, no trailing separator except for "/".
QString FolderPickerResult(const QString &chosen);
