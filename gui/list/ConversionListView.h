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

    std::function<bool(const QMimeData *)> acceptsExternalDrop;
    std::function<void(const QMimeData *)> externalDrop;

signals:
    void rowMoved(int from, int to);

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void headerClicked(int section);
    bool isRowDrag(const QDropEvent *event) const;

    int m_dragRow = -1;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};
