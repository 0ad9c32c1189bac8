#pragma once
#include "core/ListedFile.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <vector>

// The conversion list: the one store of its rows. Rows are addressed by index; a file is in
// the list at most once (folder and name compared exactly, case-sensitive), which a hash of
// the listed names of each folder answers without scanning the rows.
class ConversionListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ColStatus, ColFileName, ColPath, ColSize, ColModified, ColCreated, ColumnCount };
    enum Status { StatusWaiting = 0, StatusConverted = 1, StatusFailed = 2 };

    explicit ConversionListModel(QObject *parent = nullptr);

    // Puts one file at the end of the list: only an existing file with the extension ".pdf"
    // (any letter case) that is not listed yet. Silent in every case; returns whether a row
    // was added.
    bool AddFile(const QString &path);
    // The same for a file whose status has just been read (the folder search): only a regular
    // file with the extension ".pdf" that is not listed yet. `root`: the folder the search
    // started from, which the row keeps.
    bool AddFile(const ListedFile &file, const QString &root = {});
    // AddFile for each path, in order; returns the number of rows added.
    int AddFileList(const QStringList &paths);

    int count() const { return int(m_rows.size()); }
    QString fileName(int row) const;
    QString folder(int row) const;         // ends with the separator
    QString filePath(int row) const;       // folder + name
    // The folder a row was added under (Add Folder, a folder dropped or pasted); empty for a
    // file added by itself.
    QString root(int row) const;
    qint64 size(int row) const;
    QDateTime modified(int row) const;
    QDateTime created(int row) const;
    int status(int row) const;
    QString statusToolTip(int row) const;
    void setStatus(int row, int status, const QString &toolTip = {}, const QStringList &outputs = {});
    // The files the last run wrote for a converted row (page images in page order).
    QStringList outputs(int row) const;
    // The file that opens a converted row's output (the first page's for page images); empty
    // for a row that is not converted.
    QString openableOutput(int row) const;
    bool contains(const QString &path) const;
    // False for a row whose name or folder is not valid UTF-8 (shown escaped; never converted).
    bool hasExactName(int row) const;

    void removeRowAt(int row);
    void clear();
    // Removes every row of that status (the converted ones, so the next run converts what is
    // left); returns how many.
    int removeRowsWithStatus(int status);
    int statusCount(int status) const { return status >= 0 && status <= StatusFailed ? m_statusCount[status] : 0; }
    // Moves one row; false when either index is out of range.
    bool moveRowTo(int from, int to);

    // While deferred, added rows are kept back from views and announced together by
    // flushPending() (a folder search adds many rows between two repaints).
    void setDeferred(bool deferred);
    void flushPending();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Sorts by the values themselves: bytes for the size, time stamps for the dates.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    bool moveRows(const QModelIndex &sourceParent, int sourceRow, int count,
                  const QModelIndex &destinationParent, int destinationChild) override;

    Qt::DropActions supportedDropActions() const override;
    Qt::DropActions supportedDragActions() const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;

    static QString dateText(const QDateTime &value);
    // Local time, cut to two seconds, of a time stamp in seconds since the epoch.
    static QDateTime localTime(qint64 secondsSinceEpoch);

private:
    // Time stamps stay in seconds since the epoch and are shown in local time, so the
    // search never pays for time zone work.
    struct Row : ListedFile {
        QString root;
        QString toolTip;
        QStringList outputs;
        int status = StatusWaiting;
    };
    bool valid(int row) const { return row >= 0 && row < count(); }
    bool addUndecodedNames(const QString &path);
    // The listed names of a folder, created on demand; the last one asked for is kept at hand,
    // as the files of one folder arrive together.
    QSet<QString> &namesIn(const QString &folder);
    bool isListed(const QString &folder, const QString &name) const;
    void forgetNames() { m_lastNames = nullptr; m_lastFolder.clear(); }

    std::vector<Row> m_rows;
    QHash<QString, QSet<QString>> m_index;   // folder -> names listed in it
    QString m_lastFolder;                    // rows of one folder share the folder text
    QSet<QString> *m_lastNames = nullptr;    // m_index[m_lastFolder]
    int m_shown = 0;               // rows announced to views
    bool m_deferred = false;
    int m_statusCount[3] = {0, 0, 0};   // rows by status
};
