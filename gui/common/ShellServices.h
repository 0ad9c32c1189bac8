#pragma once
#include <QString>
#include <QUrl>

// Hands a URL or a local path to the desktop's handler. Empty text does nothing; failures are
// not reported, like every shell call of the product.
void ShellOpen(const QString &urlOrPath);

// Opens a folder in the file manager.
void OpenFolder(const QString &folder);

// Shows the file's folder in the file manager with the file selected, through the
// org.freedesktop.FileManager1 D-Bus service; opens the folder when no file manager answers.
void ShowInFileManager(const QString &filePath);

// Starts a program and forgets it: no arguments, nothing waited for or reported. Returns
// false when it is missing, not executable or could not be started.
bool LaunchDetached(const QString &program);

// What ShellOpen hands over: a URL stays a URL, anything else becomes a file URL.
QUrl ShellUrl(const QString &urlOrPath);
