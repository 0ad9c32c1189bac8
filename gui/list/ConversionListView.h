#pragma once
#include <QTableView>
#include <functional>

class QMimeData;

// The conversion list's view: fixed columns, whole-row multi-selection, sorting by a header
// click (a second click reverses), and rows reordered by dragging one row. Files dragged in
// from outside go to the handlers the main window sets.
class ConversionListView : public QTableView {
    Q_OBJECT
public:
    explicit ConversionListView(QWidget *parent = nullptr);

    // Column widths, header and row heights; call after setModel.
    void setUpColumns();

    void setModel(QAbstractItemModel *model) override;
    void doItemsLayout() override;

    std::function<bool(const QMimeData *)> acceptsExternalDrop;
    std::function<void(const QMimeData *)> externalDrop;

signals:
    void rowMoved(int from, int to);

protected:
    void rowsInserted(const QModelIndex &parent, int start, int end) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void headerClicked(int section);
    bool isRowDrag(const QDropEvent *event) const;
    void answerDrag(QDragMoveEvent *event);

    // What changed since the last layout: rows appended below the visible rows need a new
    // scroll range but no repaint of the cells (a folder search appends thousands of rows).
    enum class Pending { Nothing, AppendedOutOfSight, Other };
    Pending m_pending = Pending::Nothing;
    QList<QMetaObject::Connection> m_modelConnections;

    int m_dragRow = -1;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};
