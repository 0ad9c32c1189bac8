/*
 * Runs a directory-only file dialog and hands the choice back through the path argument, which
 * stays untouched on cancel or an empty choice.
 */
#include "list/BrowseForFolder.h"

#include <QDir>
#include <QFileDialog>

QString FolderPickerResult(const QString &chosen)
{
    if (chosen.isEmpty())
        return {};
    // For example "/home/docs//" becomes "/home/docs", while "/" stays as it is.
    return QDir::cleanPath(chosen);
}

bool BrowseForFolder(QWidget *owner, QString &path, const QString &title)
{
    QFileDialog dialog(owner, title, path);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (QDir(path).exists())
        dialog.setDirectory(path);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return false;
    path = FolderPickerResult(chosen.first());
    return true;
}
