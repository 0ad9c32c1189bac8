/*
 * Collects paths from dialogs, drops and the clipboard and hands them to the list model, which
 * decides what becomes a row. Single files go straight to the model, while folders go through
 * addFolder(), which runs the finder on the calling thread and lets events through at intervals so
 * the window stays alive. m_busy marks that time: it makes drops refused and lets Esc, caught by
 * an application-wide event filter, ask the finder to stop. The clipboard is checked on each
 * change and the result kept as a flag.
 */
#include "list/FileAdder.h"

#include "common/BusyCursor.h"
#include "core/FileNameText.h"
#include "core/Globals.h"
#include "core/PathUtils.h"
#include "core/Settings.h"
#include "list/BrowseForFolder.h"
#include "list/ClipboardFiles.h"
#include "list/ConversionListModel.h"
#include "core/FolderFinder.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QWidget>

FileAdder::FileAdder(QWidget *window, ConversionListModel *list, QObject *parent)
    : QObject(parent), m_window(window), m_list(list), m_finder(new FolderFinder(this))
{
    m_finder->setObjectName(QStringLiteral("DIWildFileFinder"));
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] {
        // The flag is renewed before the signal, so listeners that ask clipboardLacksFiles() get
        // the new answer.
        readClipboard();
        emit clipboardChanged();
    });
    // dataChanged reports later changes; what the clipboard holds at the start has to be read
    // here.
    readClipboard();
}

FileAdder::~FileAdder()
{
    requestStopSearch();
}

void FileAdder::addFile(const QString &path)
{
    m_list->AddFile(path);
}

void FileAdder::addFileList(const QStringList &paths)
{
    m_list->AddFileList(paths);
}

void FileAdder::setBusy(bool busy)
{
    m_busy = busy;
    emit busyChanged(busy);
}

void FileAdder::addFolder(const QString &folder)
{
    m_activeFinder = m_finder;
    emit searchTextChanged(QStringLiteral("Searching path... - Press ESC to cancel (")
                           + core::ShownOnOneLine(folder) + QStringLiteral(")"));
    setBusy(true);
    m_list->setDeferred(true);
    // Installed on the application, since the key press goes to whichever widget has the focus.
    qApp->installEventFilter(this);

    // Whatever happens inside, the search ends with "Complete." and the commands back on.
    struct Ending {
        FileAdder *adder;
        ~Ending()
        {
            qApp->removeEventFilter(adder);
            adder->m_list->setDeferred(false);
            emit adder->searchTextChanged(QStringLiteral("Complete."));
            adder->setBusy(false);
        }
    } ending{this};

    // Each row keeps the folder it was found under, for mirroring its subfolders in the output.
    m_activeFinder->onMatch = [this, root = folder](const ListedFile &file) { m_list->AddFile(file, root); };
    // The search occupies this thread, so this is where found rows reach the views and where an
    // Esc press gets delivered to eventFilter().
    m_activeFinder->onProgress = [this] {
        m_list->flushPending();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    };
    // User input stays queued until the first progress call. search() clears the stop flag when it
    // starts, so an Esc handled here would have no effect.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);   // show the search text
    m_activeFinder->search(folder);
}

void FileAdder::requestStopSearch()
{
    if (m_busy && m_activeFinder)
        m_activeFinder->requestStop();
}

bool FileAdder::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && m_busy) {
        auto *key = static_cast<QKeyEvent *>(event);
        auto *widget = qobject_cast<QWidget *>(watched);
        // Esc in another window, such as an open dialog, keeps its usual meaning there. The match
        // is swallowed, so the focused widget does not act on it as well.
        if (key->key() == Qt::Key_Escape && widget && widget->window() == m_window) {
            requestStopSearch();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void FileAdder::addFilesFromDialog()
{
    QFileDialog dialog(m_window);
    dialog.setObjectName(QStringLiteral("OpenDialog"));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilters({QStringLiteral("PDF Files (*.pdf)"), QStringLiteral("All Files (*)")});
    dialog.setOption(QFileDialog::ReadOnly, false);
    dialog.setDirectory(core::AppSettings().LastOpenDir);
    if (!m_openDialogFileName.isEmpty())
        dialog.selectFile(m_openDialogFileName);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty())
        return;

    BusyCursorScope busy;
    addFileList(files);
    // One chosen file is offered by name next time; after a choice of several no name is preset.
    m_openDialogFileName = files.size() > 1 ? QString() : core::ExtractFileName(files.first());
    core::AppSettings().LastOpenDir = core::ExtractFileDir(files.first());
}

void FileAdder::addFolderFromPicker()
{
    QString path = core::AppSettings().AddFolderPath;
    if (!BrowseForFolder(m_window, path, QStringLiteral("Select the folder you want to add to the Convert List: ")))
        return;
    addFolder(path);
    // Stored once the search has returned, also when Esc cut it short; a cancelled picker leaves
    // the setting as it was.
    core::AppSettings().AddFolderPath = path;
}

bool FileAdder::acceptsDrop(const QMimeData *mime) const
{
    return !m_busy && mime && !FileListFromMime(mime).isEmpty();
}

bool FileAdder::dropFiles(const QStringList &paths)
{
    // A drop while a search runs would restart the one finder under it.
    if (m_busy)
        return false;
    BusyCursorScope busy;
    QStringList files;
    // Files wait until the folders are done: dropping a.pdf, a folder and b.txt searches the
    // folder, then adds a.pdf and leaves b.txt out.
    for (const QString &path : paths) {
        if (QFileInfo(path).isDir())
            addFolder(path);
        else if (core::IsPdfExtension(core::ExtractFileExt(path)))
            files.append(path);
    }
    addFileList(files);
    return true;
}

void FileAdder::paste()
{
    // Copied first: the clipboard may change while a folder search lets events run.
    const QStringList paths = FileListFromMime(QGuiApplication::clipboard()->mimeData());
    // Unlike a drop, this keeps the order of the clipboard, and leaves the check of the extension
    // to the model.
    for (const QString &path : paths) {
        if (QFileInfo(path).isDir())
            addFolder(path);
        else
            addFile(path);
    }
}

void FileAdder::readClipboard()
{
    m_clipboardLacksFiles = !MimeHasUsableFiles(QGuiApplication::clipboard()->mimeData());
}
