/*
 * Carries out the commands that act on the list: remove, move, and open a source folder, output
 * folder or converted file. The single-row commands take their row from selectedRow(), where -1
 * means there is nothing to act on, then work on the model and select a row again afterwards.
 * Removals first go through `confirm` if the PromptRemove setting is on.
 */
#include "list/ListCommands.h"

#include "common/BusyCursor.h"
#include "common/ShellServices.h"
#include "core/Globals.h"
#include "core/OutputNaming.h"
#include "core/PathUtils.h"
#include "core/Settings.h"
#include "list/ConversionListModel.h"

#include <QFileInfo>
#include <QItemSelectionModel>
#include <QMessageBox>
#include <QTableView>
#include <QUrl>

ListCommands::ListCommands(QTableView *view, ConversionListModel *list, QWidget *window)
    : QObject(window), m_view(view), m_list(list), m_window(window)
{
    // The question is held in a replaceable function; this default shows a message box, where any
    // answer but Yes means no.
    confirm = [window](const QString &question) {
        return QMessageBox::question(window, core::ApplicationTitle(), question,
                                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
}

int ListCommands::selectedRow() const
{
    // The view makes a row current without marking it when it takes the keyboard focus, and
    // keeps it current after a click on empty space.
    const QModelIndex current = m_view->currentIndex();
    if (!current.isValid() || !m_view->selectionModel()->isRowSelected(current.row(), {}))
        return -1;
    return current.row();
}

void ListCommands::setSelectedRow(int row)
{
    // Accepts -1 to clear the selection. Other values outside the list, and any value while it is
    // empty, change nothing.
    if (row < -1 || row >= m_list->rowCount() || m_list->rowCount() == 0)
        return;
    QItemSelectionModel *selection = m_view->selectionModel();
    if (row == -1) {
        selection->clear();
        return;
    }
    const QModelIndex index = m_list->index(row, ConversionListModel::ColFileName);
    // Current row and selection are set together, and Rows marks every column. selectedRow() needs
    // both: a current index and a row that is selected as a whole.
    selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_view->scrollTo(index);
}

void ListCommands::selectRowClamped(int row)
{
    if (m_list->rowCount() == 0) {
        m_view->selectionModel()->clear();
        emit selectionCleared();
        return;
    }
    // The same index now holds the row that followed the removed one. After removing the last of 5
    // rows, index 4, the smaller of 4 and 3 selects the new last row.
    setSelectedRow(std::min(row, m_list->rowCount() - 1));
}

void ListCommands::removeCurrentRow()
{
    const int s = selectedRow();
    if (s < 0)
        return;
    if (core::AppSettings().PromptRemove && !confirm(QStringLiteral("Are you sure?")))
        return;
    m_list->removeRowAt(s);
    // The row number was taken before the removal and is used again as the place to select, not as
    // the same file.
    selectRowClamped(s);
}

void ListCommands::removeAllRows()
{
    if (core::AppSettings().PromptRemove && !confirm(QStringLiteral("Are you sure?")))
        return;
    m_list->clear();
}

void ListCommands::moveCurrentRow(int by)
{
    const int s = selectedRow();
    // `by` is an offset: -1 from row 0 gives -1, and +1 from row 4 of 5 gives 5, and both are
    // ignored.
    if (s < 0 || s + by < 0 || s + by >= m_list->rowCount())
        return;
    m_list->moveRowTo(s, s + by);
    // The selection follows the moved file, so repeating the command carries the same row further.
    setSelectedRow(s + by);
}

void ListCommands::openSourceFolder()
{
    const int s = selectedRow();
    if (s < 0)
        return;
    BusyCursorScope busy;
    ShowInFileManager(m_list->filePath(s), m_window);
}

QString ListCommands::outputFolderOf(int row) const
{
    const core::Settings &settings = core::AppSettings();
    QString folder = settings.OutputSameAsInput ? core::AddTrailingBackslash(m_list->folder(row))
                                                : settings.OutputFolder;
    // The row's own subfolder once a run has made it; before that, the output folder.
    if (!settings.OutputSameAsInput && settings.KeepFolderStructure && !folder.isEmpty()) {
        // The subfolder depends on the file's path and on the folder the row was added under. It
        // replaces the output folder only if it exists on disk, so the command does not point at a
        // folder that is still to be made.
        const QString target = core::OutputFolderFor(m_list->filePath(row), m_list->root(row), settings);
        if (QFileInfo(target).isDir())
            folder = target;
    }
    return folder;
}

void ListCommands::openOutputFolder()
{
    const int s = selectedRow();
    if (s < 0)
        return;
    BusyCursorScope busy;
    OpenFolder(outputFolderOf(s), m_window);
}

void ListCommands::openConvertedFile()
{
    const QString output = m_list->openableOutput(selectedRow());
    // A row without a converted output gives an empty path, and the command ends quietly.
    if (output.isEmpty())
        return;
    BusyCursorScope busy;
    DesktopOpen(QUrl::fromLocalFile(output), m_window);
}

void ListCommands::removeConvertedRows()
{
    // Checked before asking, so the user is not questioned when there is nothing to remove.
    if (m_list->statusCount(ConversionListModel::StatusConverted) == 0)
        return;
    if (core::AppSettings().PromptRemove && !confirm(QStringLiteral("Are you sure?")))
        return;
    m_list->removeRowsWithStatus(ConversionListModel::StatusConverted);
    // Removing rows from the middle shifts the ones below, so no row is picked in their place; the
    // signal tells listeners that none is selected.
    m_view->selectionModel()->clear();
    emit selectionCleared();
}
