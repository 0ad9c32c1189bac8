#pragma once
#include <QByteArray>
#include <QIcon>
#include <QString>

// What the program entry needs before any window: the title from the branding file and the
// application icon. Throws core::Error, with the path and the reason, when either file is
// missing or unusable.
struct StartupFiles {
    QString title;
    QIcon icon;
};
StartupFiles ReadStartupFiles(const QString &programFolder);

// True for the 6-byte header of an icon file: reserved 0, type 0 or 1.
bool IsIconHeader(const QByteArray &bytes);
