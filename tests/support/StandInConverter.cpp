/*
 * Puts an executable test script into a program folder and lists the hidden work files found in a
 * folder.
 */
#include "StandInConverter.h"

#include <QDir>
#include <QFile>

bool InstallStandInConverter(const QString &programFolder)
{
    const QString target = QDir(programFolder).filePath(QStringLiteral("Convert.dll"));
    // QFile::copy never overwrites, so an earlier copy would make the installation fail.
    QFile::remove(target);
    return QFile::copy(QStringLiteral(PDFBATCH_STANDIN_SCRIPT), target)
        && QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QStringList StagedFilesIn(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral(".*.part-Sx*")}, QDir::Files | QDir::Hidden);
}
