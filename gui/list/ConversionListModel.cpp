/*
 * Holds the PDF files to convert as table rows and keeps three things in step with them: m_index,
 * the names per folder that reject duplicates; m_statusCount, the rows per status; and m_shown,
 * the number of rows that views have been told about. While adding is deferred, m_rows grows past
 * m_shown, and flushPending() announces the surplus in one insertion. Removing by row or status,
 * moving and sorting flush first, because Qt's notifications must match the row count views know.
 * Code that erases folders from m_index must also drop the cached set pointer.
 */
#include "list/ConversionListModel.h"

#include "common/TextFit.h"
#include "core/FileFacts.h"
#include "core/FileNameText.h"
#include "core/PathUtils.h"
#include "list/StatusPictures.h"

#include <QDataStream>
#include <QFile>
#include <QIODevice>
#include <QLocale>
#include <QMimeData>
#include <QTextDocument>
#include <algorithm>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

const QString kRowsMime = QStringLiteral("application/x-pdfbatch-rows");

bool EndsWithPdf(const QString &name)
{
    // Setting bit 0x20 folds ASCII capitals, so "A.PDF" passes without a lower-case copy; the
    // length test keeps the index n - 4 from going negative.
    const qsizetype n = name.size();
    return n >= 4 && name[n - 4] == u'.' && (name[n - 3].unicode() | 0x20) == u'p'
        && (name[n - 2].unicode() | 0x20) == u'd' && (name[n - 1].unicode() | 0x20) == u'f';
}

} // namespace

ConversionListModel::ConversionListModel(QObject *parent) : QAbstractTableModel(parent) {}

QSet<QString> &ConversionListModel::namesIn(const QString &folder)
{
    // Files of one folder share one text, so a pointer comparison mostly settles it.
    if (!m_lastNames || (folder.constData() != m_lastFolder.constData() && folder != m_lastFolder)) {
        // The pointer stays usable only while m_index keeps this entry, hence the forgetNames()
        // calls after entries are erased. An unknown folder gets an empty set here.
        m_lastNames = &m_index[folder];
        m_lastFolder = folder;
    }
    return *m_lastNames;
}

bool ConversionListModel::isListed(const QString &folder, const QString &name) const
{
    const auto it = m_index.constFind(folder);
    return it != m_index.cend() && it->contains(name);
}

bool ConversionListModel::AddFile(const QString &path)
{
    if (path.isEmpty() || !core::IsPdfExtension(core::ExtractFileExt(path)))
        return false;
    ListedFile file;
    // The status is read before anything is listed, so a path that cannot be read adds no row of
    // its own. Only a path holding the replacement character gets a second try, since its text may
    // no longer spell the name on disk.
    if (!ReadListedFileStatus(AT_FDCWD, QFile::encodeName(path).constData(), file))
        return path.contains(QChar::ReplacementCharacter) && addUndecodedNames(path);
    file.name = core::ExtractFileName(path);
    file.folder = core::ExtractFileDir(path);
    return AddFile(file);
}

bool ConversionListModel::AddFile(const ListedFile &file, const QString &root)
{
    if (!EndsWithPdf(file.name))
        return false;
    QSet<QString> &names = namesIn(file.folder);
    // One insertion both tests and records the name: an unchanged size means it was there.
    const qsizetype before = names.size();
    // An escaped name is kept apart from a real name that reads the same: no name holds "/".
    names.insert(file.exactName ? file.name : u'/' + file.name);
    if (names.size() == before)
        return false;   // listed already

    Row row;
    static_cast<ListedFile &>(row) = file;
    row.folder = m_lastFolder;   // one copy shared by the rows of a folder
    row.root = root;
    if (!file.exactName) {
        row.status = StatusFailed;
        row.toolTip = core::NotUtf8NameReason();
    }
    ++m_statusCount[row.status];
    // A deferred row is already indexed and counted by status, but views hear of it only from
    // flushPending().
    if (m_deferred) {
        m_rows.push_back(std::move(row));
        return true;
    }
    const int at = count();
    beginInsertRows({}, at, at);
    m_rows.push_back(std::move(row));
    // Set between begin and end, so rowCount() is right when views react to endInsertRows().
    m_shown = count();
    endInsertRows();
    return true;
}

bool ConversionListModel::addUndecodedNames(const QString &path)
{
    // Drops, pastes and the file dialog hand over names as text, with every byte that is not
    // UTF-8 replaced; the files whose names read that way get rows of their own, refused.
    const QString folder = core::ExtractFileDir(path);
    const QString name = core::ExtractFileName(path);
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // From here the DIR owns fd: closedir() closes it too, so fd is closed by hand only when
    // fdopendir() fails.
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    bool added = false;
    while (const dirent *e = ::readdir(dir)) {
        const core::FileNameText text = core::DecodeFileName(QByteArray(e->d_name));
        ListedFile file;
        // Several files can match: names that differ only in a lone byte FF or FE both read with
        // one replacement character there. The status is read by raw bytes relative to the open
        // folder, as the text cannot name the file.
        if (text.exact || QString::fromUtf8(e->d_name) != name
            || !ReadListedFileStatus(::dirfd(dir), e->d_name, file))
            continue;
        file.folder = folder;
        file.name = text.text;
        file.exactName = false;
        // AddFile() stands first so that it runs for each match; the other order would stop adding
        // after the first success.
        added = AddFile(file) || added;
    }
    ::closedir(dir);
    return added;
}

int ConversionListModel::AddFileList(const QStringList &paths)
{
    int added = 0;
    for (const QString &p : paths)
        added += AddFile(p) ? 1 : 0;
    return added;
}

void ConversionListModel::setDeferred(bool deferred)
{
    if (m_deferred == deferred)
        return;
    m_deferred = deferred;
    if (!deferred)
        flushPending();
}

void ConversionListModel::flushPending()
{
    // With 100 rows shown and 350 held, for example, one insertion of rows 100 to 349 is
    // announced.
    if (m_shown >= count())
        return;
    beginInsertRows({}, m_shown, count() - 1);
    m_shown = count();
    endInsertRows();
}

QString ConversionListModel::fileName(int row) const { return valid(row) ? m_rows[row].name : QString(); }
QString ConversionListModel::folder(int row) const { return valid(row) ? m_rows[row].folder : QString(); }
QString ConversionListModel::filePath(int row) const
{
    return valid(row) ? core::AddTrailingBackslash(m_rows[row].folder) + m_rows[row].name : QString();
}
QString ConversionListModel::root(int row) const { return valid(row) ? m_rows[row].root : QString(); }
qint64 ConversionListModel::size(int row) const { return valid(row) ? m_rows[row].size : -1; }
QDateTime ConversionListModel::modified(int row) const { return valid(row) ? localTime(m_rows[row].modified) : QDateTime(); }
QDateTime ConversionListModel::created(int row) const { return valid(row) ? localTime(m_rows[row].created) : QDateTime(); }

// Used by the date getters and the date columns alike, so both give the same time for a file;
// sorting compares the raw seconds instead.
QDateTime ConversionListModel::localTime(qint64 secondsSinceEpoch)
{
    return core::TruncateToTwoSeconds(QDateTime::fromSecsSinceEpoch(secondsSinceEpoch).toLocalTime());
}
int ConversionListModel::status(int row) const { return valid(row) ? m_rows[row].status : StatusWaiting; }
QString ConversionListModel::statusToolTip(int row) const { return valid(row) ? m_rows[row].toolTip : QString(); }

QStringList ConversionListModel::outputs(int row) const { return valid(row) ? m_rows[row].outputs : QStringList(); }

QString ConversionListModel::openableOutput(int row) const
{
    if (!valid(row) || m_rows[row].status != StatusConverted || m_rows[row].outputs.isEmpty())
        return {};
    return m_rows[row].outputs.constFirst();
}

void ConversionListModel::setStatus(int row, int status, const QString &toolTip, const QStringList &outputs)
{
    if (!valid(row) || status < StatusWaiting || status > StatusFailed)
        return;
    // The old status leaves the count before it is overwritten. The range test above matters here,
    // as status is used as an array index.
    --m_statusCount[m_rows[row].status];
    m_rows[row].status = status;
    ++m_statusCount[status];
    m_rows[row].toolTip = toolTip;
    m_rows[row].outputs = outputs;
    // Views do not know a pending row yet; its status reaches them with the later insertion.
    if (row < m_shown)
        emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

bool ConversionListModel::hasExactName(int row) const { return valid(row) && m_rows[row].exactName; }

bool ConversionListModel::contains(const QString &path) const
{
    return isListed(core::ExtractFileDir(path), core::ExtractFileName(path));
}

void ConversionListModel::removeRowAt(int row)
{
    if (!valid(row))
        return;
    flushPending();
    beginRemoveRows({}, row, row);
    // r refers into m_rows, so the index and the status count are updated before the erase.
    const Row &r = m_rows[row];
    const auto names = m_index.find(r.folder);
    if (names != m_index.end()) {
        names->remove(r.exactName ? r.name : u'/' + r.name);
        if (names->isEmpty()) {
            m_index.erase(names);
            forgetNames();
        }
    }
    --m_statusCount[r.status];
    m_rows.erase(m_rows.begin() + row);
    m_shown = count();
    endRemoveRows();
}

int ConversionListModel::removeRowsWithStatus(int status)
{
    if (status < 0 || status > StatusFailed || m_statusCount[status] == 0)
        return 0;
    flushPending();
    // One pass and one reset: removing rows one by one would move the rest of a long list
    // for each of them.
    beginResetModel();
    const int removed = int(std::erase_if(m_rows, [status](const Row &r) { return r.status == status; }));
    m_statusCount[status] = 0;
    // The index is rebuilt from the rows that stay, with the same keys AddFile() uses: a leading
    // "/" for a name that is not exact.
    m_index.clear();
    for (const Row &r : m_rows)
        m_index[r.folder].insert(r.exactName ? r.name : u'/' + r.name);
    forgetNames();
    m_shown = count();
    endResetModel();
    return removed;
}

void ConversionListModel::clear()
{
    beginResetModel();
    m_rows.clear();
    // The memory of a long list is given back too, as clearing a vector keeps its capacity.
    m_rows.shrink_to_fit();
    m_index.clear();
    m_index.squeeze();
    forgetNames();
    std::fill(std::begin(m_statusCount), std::end(m_statusCount), 0);
    m_shown = 0;
    endResetModel();
}

bool ConversionListModel::moveRowTo(int from, int to)
{
    if (!valid(from) || !valid(to))
        return false;
    if (from == to)
        return true;
    flushPending();
    // Qt counts the destination before the move: moving down names the row after the target.
    if (!beginMoveRows({}, from, from, {}, to > from ? to + 1 : to))
        return false;
    // Moving row 1 to 3 in A B C D, the erase gives A C D and the insertion at 3 gives A C D B, so
    // the row ends at index "to".
    Row moved = std::move(m_rows[from]);
    m_rows.erase(m_rows.begin() + from);
    m_rows.insert(m_rows.begin() + to, std::move(moved));
    endMoveRows();
    return true;
}

bool ConversionListModel::moveRows(const QModelIndex &sourceParent, int sourceRow, int count,
                                   const QModelIndex &destinationParent, int destinationChild)
{
    if (sourceParent.isValid() || destinationParent.isValid() || count != 1)
        return false;
    // destinationChild is the row before which the moved row lands.
    const int to = destinationChild > sourceRow ? destinationChild - 1 : destinationChild;
    // Row 1 dropped before row 4 ends at row 3, since its own removal shifts the later rows up.
    // this->count() is spelled out because the parameter count hides the method.
    return moveRowTo(sourceRow, std::clamp(to, 0, this->count() - 1));
}

int ConversionListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_shown;
}

int ConversionListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString ConversionListModel::dateText(const QDateTime &value)
{
    const QLocale locale;
    QString time = locale.timeFormat(QLocale::LongFormat);
    time.remove(QLatin1Char('t'));   // no time zone name in a list cell
    // Removing "t" from a format such as "h:mm:ss AP t" leaves a space at the end, which trimmed()
    // takes off.
    return locale.toString(value.date(), QLocale::ShortFormat) + QLatin1Char(' ')
        + value.time().toString(time.trimmed());
}

QVariant ConversionListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_shown)
        return {};
    const Row &r = m_rows[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case ColFileName: return core::ShownOnOneLine(r.name);
        case ColPath: return core::ShownOnOneLine(r.folder);
        case ColSize: return core::SizeText(r.size);
        case ColModified: return dateText(localTime(r.modified));
        case ColCreated: return dateText(localTime(r.created));
        default: return {};
        }
    case Qt::DecorationRole:
        if (index.column() == ColStatus)
            return StatusPicture(r.status);
        return {};
    case Qt::ToolTipRole:
        // A stored message, such as a failure reason, wins in every column; without one, the
        // status column names the status and the others give the full path.
        if (!r.toolTip.isEmpty())
            return PlainToolTip(r.toolTip);
        if (index.column() == ColStatus)
            return StatusText(r.status);
        return PlainToolTip(core::AddTrailingBackslash(r.folder) + r.name);
    case Qt::TextAlignmentRole:
        if (index.column() == ColSize)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant ConversionListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case ColFileName: return tr("File to Convert");
    case ColPath: return tr("Containing Folder");
    case ColSize: return tr("Size (KB)");
    case ColModified: return tr("Date Modified");
    case ColCreated: return tr("Date Created");
    default: return QString();
    }
}

Qt::ItemFlags ConversionListModel::flags(const QModelIndex &index) const
{
    // The invalid index is the space between and below the rows; accepting drops only there makes
    // a drop an insertion, not a drop onto a row.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

void ConversionListModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= ColumnCount || count() < 2)
        return;
    flushPending();
    // Announced before the persistent indexes are read, because a view may create some in its
    // handler.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    // perm lists old rows in their new order and newPos is its inverse: sizes 30, 10, 20 ascending
    // give perm 1, 2, 0 and newPos 2, 0, 1.
    std::vector<int> perm(m_rows.size());
    for (size_t i = 0; i < perm.size(); ++i)
        perm[i] = int(i);

    auto less = [&](int a, int b) {
        const Row &x = m_rows[a], &y = m_rows[b];
        switch (column) {
        case ColStatus: return x.status < y.status;
        case ColFileName: return x.name.compare(y.name, Qt::CaseInsensitive) < 0;
        case ColPath: return x.folder.compare(y.folder, Qt::CaseInsensitive) < 0;
        case ColSize: return x.size < y.size;
        case ColModified: return x.modified < y.modified;
        default: return x.created < y.created;
        }
    };
    // Descending swaps the arguments instead of reversing the result, so equal rows keep their
    // present order both ways.
    if (order == Qt::AscendingOrder)
        std::stable_sort(perm.begin(), perm.end(), less);
    else
        std::stable_sort(perm.begin(), perm.end(), [&](int a, int b) { return less(b, a); });

    std::vector<Row> sorted;
    sorted.reserve(m_rows.size());
    std::vector<int> newPos(m_rows.size());
    for (size_t i = 0; i < perm.size(); ++i) {
        sorted.push_back(std::move(m_rows[perm[i]]));
        newPos[perm[i]] = int(i);
    }
    m_rows = std::move(sorted);

    // Views hold the selection and the current row as persistent indexes; mapping them through
    // newPos keeps them on the same files.
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex &i : before)
        after.append(index(newPos[i.row()], i.column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

Qt::DropActions ConversionListModel::supportedDropActions() const { return Qt::MoveAction; }
Qt::DropActions ConversionListModel::supportedDragActions() const { return Qt::MoveAction; }
QStringList ConversionListModel::mimeTypes() const { return {kRowsMime}; }

QMimeData *ConversionListModel::mimeData(const QModelIndexList &indexes) const
{
    // The row under the pointer travels; dragging reorders one row at a time.
    auto *mime = new QMimeData;
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // -1 stands for an empty index list.
    int row = indexes.isEmpty() ? -1 : indexes.first().row();
    out << row;
    mime->setData(kRowsMime, bytes);
    return mime;
}
