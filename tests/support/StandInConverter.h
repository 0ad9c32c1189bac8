#pragma once
#include <QString>
#include <QStringList>

// Puts the tests' stand-in converter (standin_converter.sh: what it does for which input name
// is described there) into a program folder as Convert.dll. False when it cannot.
bool InstallStandInConverter(const QString &programFolder);

// The staged files the stand-in keeps in a folder while it works, as the converter names them.
QStringList StagedFilesIn(const QString &folder);
