#pragma once
#include <QString>
#include <QUrl>

class QWidget;

// Hands a URL or a path to the desktop's default application (DesktopOpen). Empty text does
// nothing. A path that is not absolute names a file in the program folder, so a product's
// branding can point its help at a file installed beside the program.
void ShellOpen(const QString &urlOrPath, QWidget *parent);

// Opens a folder in the file manager (DesktopOpen).
void OpenFolder(const QString &folder, QWidget *parent);

// Shows the file's folder in the file manager with the file selected, through the
// org.freedesktop.FileManager1 D-Bus service; opens the folder when no file manager answers.
void ShowInFileManager(const QString &filePath, QWidget *parent);

// Opens a file, folder or URL with the desktop's default application for it (xdg-open), without
// waiting for it. When the desktop has no application for it, or it does not exist, an error
// box over `parent` says so once the desktop has answered.
void DesktopOpen(const QUrl &url, QWidget *parent);

// Starts a program and forgets it: no arguments, nothing waited for or reported. Returns
// false when it is missing, not executable or could not be started.
bool LaunchDetached(const QString &program);

// What ShellOpen hands over: a URL stays a URL, an absolute path becomes a file URL, and any
// other text a file URL in `programFolder`.
QUrl ShellUrl(const QString &urlOrPath, const QString &programFolder);
