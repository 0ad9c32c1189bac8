#pragma once
#include <QObject>
#include <QString>
#include <functional>

class ConversionListModel;
class QTableView;
class QWidget;

// The list commands: remove, remove all, move up and down, open the source or output folder.
// They act on the current row only when it is also marked, so never on a row that does not
// look selected.
class ListCommands : public QObject {
    Q_OBJECT
public:
    ListCommands(QTableView *view, ConversionListModel *list, QWidget *window);

    // The current row when it is also marked, else -1.
    int selectedRow() const;
    // Makes the row current and the only marked one (-1 clears the marks).
    void setSelectedRow(int row);

    void removeCurrentRow();
    void removeAllRows();
    void moveCurrentRow(int by);
    void openSourceFolder();
    void openOutputFolder();
    // The folder Open Output Folder opens for a row.
    QString outputFolderOf(int row) const;
    // The converted row's output with the desktop's application for it (the first page's
    // file for page images).
    void openConvertedFile();
    // Removes the converted rows, asking first when PromptRemove is on.
    void removeConvertedRows();

    // Asked before Remove and Remove All when PromptRemove is on; true means Yes.
    std::function<bool(const QString &question)> confirm;

signals:
    // The marks changed without the view saying so (the list emptied under them).
    void selectionCleared();

private:
    void selectRowClamped(int row);

    QTableView *m_view;
    ConversionListModel *m_list;
    QWidget *m_window;
};
