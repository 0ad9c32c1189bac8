#pragma once
#include <QObject>
#include <QString>
#include <QStringList>

class ConversionListModel;
class FolderFinder;
class QMimeData;
class QWidget;

// Every way files enter the conversion list: the file dialog, the folder search (with its
// status text and Esc), drops, Paste and the clipboard watch that enables it.
class FileAdder : public QObject {
    Q_OBJECT
public:
    // `window` owns the dialogs, and Esc stops a search only when pressed in it.
    FileAdder(QWidget *window, ConversionListModel *list, QObject *parent = nullptr);
    ~FileAdder() override;

    void addFile(const QString &path);
    void addFileList(const QStringList &paths);
    // Searches the folder and everything below it; returns when the search has ended.
    void addFolder(const QString &folder);
    // What a drop of these local paths adds: folders searched first, then the PDF files.
    // Refused (false) while a search runs.
    bool dropFiles(const QStringList &paths);
    bool acceptsDrop(const QMimeData *mime) const;
    // The file list on the clipboard: folders searched, files added, in their order.
    void paste();
    // The Add File(s) dialog and the Add Folder picker, each remembering where it was.
    void addFilesFromDialog();
    void addFolderFromPicker();

    // The folder search stops at its next step (Esc does this while a search runs).
    void requestStopSearch();
    bool isBusy() const { return m_busy; }
    bool clipboardLacksFiles() const { return m_clipboardLacksFiles; }

signals:
    void busyChanged(bool busy);
    void searchTextChanged(const QString &text);
    void clipboardChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setBusy(bool busy);
    void readClipboard();

    QWidget *m_window;
    ConversionListModel *m_list;
    FolderFinder *m_finder;
    FolderFinder *m_activeFinder = nullptr;
    bool m_busy = false;
    bool m_clipboardLacksFiles = true;
    QString m_openDialogFileName;   // name the file dialog presets next time
};
