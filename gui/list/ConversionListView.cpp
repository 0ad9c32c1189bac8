/*
 * Shows the rows of the list model as a table and turns mouse work on it into calls on that model.
 * Header clicks sort the model directly. A drag runs from startDrag(), which keeps the row number
 * in m_dragRow for as long as the drag lasts, to dropEvent(), which moves the row in the model;
 * the handlers in between ask isRowDrag() whether the drag is this one or comes from elsewhere. A
 * second path saves painting: rowsInserted() and the model's signals note in m_pending what
 * changed, and the next doItemsLayout() uses that note and resets it.
 */
#include "list/ConversionListView.h"

#include "list/ConversionListModel.h"

#include <QDrag>
#include <QDropEvent>
#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>

#include <utility>

namespace {

// Draws the status picture centred in its cell.
class StatusDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The style draws background, selection and focus from a copy of the option with its icon
        // taken out. With the icon left in, the style would paint it too, in its usual place
        // beside the text.
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QIcon icon = qvariant_cast<QIcon>(index.data(Qt::DecorationRole));
        opt.icon = QIcon();
        opt.features &= ~QStyleOptionViewItem::HasDecoration;
        const QWidget *w = option.widget;
        QStyle *style = w ? w->style() : nullptr;
        if (style)
            style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
        const QSize sz(20, 20);
        // Centre minus 9 places a 20 pixel square evenly. A cell of 32 by 20 at the origin has its
        // centre at (15, 9), so the picture starts at (6, 0) and leaves 6 pixels on either side.
        const QRect r(option.rect.center() - QPoint(sz.width() / 2 - 1, sz.height() / 2 - 1), sz);
        icon.paint(painter, r, Qt::AlignCenter);
    }
};

// The file name column is the one bold column.
class NameDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        // The base call comes first because it may replace the font with one from the model, which
        // would undo the bold.
        QStyledItemDelegate::initStyleOption(option, index);
        option->font.setBold(true);
    }
};

} // namespace

ConversionListView::ConversionListView(QWidget *parent) : QTableView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDropIndicatorShown(true);
    setDefaultDropAction(Qt::MoveAction);
    setWordWrap(false);
    setAlternatingRowColors(false);
    setShowGrid(true);
    setIconSize(QSize(20, 20));
    // The view does not take ownership of a column delegate; passing it as the parent is what
    // deletes the delegates along with it.
    setItemDelegateForColumn(ConversionListModel::ColStatus, new StatusDelegate(this));
    setItemDelegateForColumn(ConversionListModel::ColFileName, new NameDelegate(this));
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(20);
    verticalHeader()->setMinimumSectionSize(20);
    horizontalHeader()->setFixedHeight(22);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &ConversionListView::headerClicked);
}

void ConversionListView::setUpColumns()
{
    // One width for each column, in the order of ConversionListModel::Column. The last column
    // stretches to fill the view, so its 150 does not decide the width it is shown with. The
    // sections come from the model, hence the need to set that first.
    static const int widths[] = {32, 261, 221, 108, 150, 150};
    for (int c = 0; c < int(std::size(widths)); ++c)
        setColumnWidth(c, widths[c]);
    horizontalHeader()->setSectionResizeMode(ConversionListModel::ColStatus, QHeaderView::Fixed);
}

void ConversionListView::setModel(QAbstractItemModel *model)
{
    if (model == this->model())
        return;
    // The connections to the previous model are cut first, or its changes would go on marking this
    // view's layout as outdated.
    for (const QMetaObject::Connection &c : std::exchange(m_modelConnections, {}))
        disconnect(c);
    QTableView::setModel(model);
    // A new model starts with a full layout, whatever was noted for the one before.
    m_pending = Pending::Other;
    if (!model)
        return;
    // Any change but an append must lay the rows out and repaint them as usual.
    const auto other = [this] { m_pending = Pending::Other; };
    // rowsInserted is absent here because the override below judges insertions itself; listing it
    // would turn every append into a full layout.
    m_modelConnections = {
        connect(model, &QAbstractItemModel::rowsRemoved, this, other),
        connect(model, &QAbstractItemModel::rowsMoved, this, other),
        connect(model, &QAbstractItemModel::columnsInserted, this, other),
        connect(model, &QAbstractItemModel::columnsRemoved, this, other),
        connect(model, &QAbstractItemModel::columnsMoved, this, other),
        connect(model, &QAbstractItemModel::layoutChanged, this, other),
        connect(model, &QAbstractItemModel::modelReset, this, other),
    };
}

void ConversionListView::rowsInserted(const QModelIndex &parent, int start, int end)
{
    QTableView::rowsInserted(parent, start, end);
    // An append means top-level rows that end the list and have a row before them. Rows put into
    // an empty list fail on start > 0 and get the full layout.
    const bool appended = !parent.isValid() && start > 0 && end == model()->rowCount() - 1;
    // The new rows are out of sight when the row before them reaches the bottom edge of the
    // viewport. With rows of 20 and a viewport of 400, unscrolled, rows added from index 20
    // qualify (380 + 20 = 400), while from index 19 they do not (360 + 20 = 380).
    const bool outOfSight = appended && rowViewportPosition(start - 1) + rowHeight(start - 1) >= viewport()->height();
    if (!outOfSight)
        m_pending = Pending::Other;
    else if (m_pending == Pending::Nothing)
        m_pending = Pending::AppendedOutOfSight;
}

void ConversionListView::doItemsLayout()
{
    // Reset before the work, so a change noted during the layout is kept for the next one. A call
    // with nothing noted takes the full path.
    const Pending pending = std::exchange(m_pending, Pending::Nothing);
    if (pending == Pending::AppendedOutOfSight)
        updateGeometries();   // the scroll bar learns the new rows; the visible cells stay as painted
    else
        QTableView::doItemsLayout();
}

void ConversionListView::headerClicked(int section)
{
    if (!model())
        return;
    // m_sortColumn starts at -1, so the first click on a column sorts ascending; clicking the same
    // one again flips the order, and another column starts ascending again.
    if (section == m_sortColumn)
        m_sortOrder = m_sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    else
        m_sortOrder = Qt::AscendingOrder;
    m_sortColumn = section;
    horizontalHeader()->setSortIndicatorShown(true);
    horizontalHeader()->setSortIndicator(section, m_sortOrder);
    model()->sort(section, m_sortOrder);
}

void ConversionListView::startDrag(Qt::DropActions)
{
    const QModelIndex current = currentIndex();
    if (!current.isValid() || !model())
        return;
    // Set for the length of exec(), which returns when the drag is over. Back at -1, isRowDrag()
    // no longer takes a drag for a row move.
    m_dragRow = current.row();
    auto *drag = new QDrag(this);
    drag->setMimeData(model()->mimeData({current}));
    drag->exec(Qt::MoveAction);
    m_dragRow = -1;
}

bool ConversionListView::isRowDrag(const QDropEvent *event) const
{
    return event->source() == this && m_dragRow >= 0;
}

void ConversionListView::dragEnterEvent(QDragEnterEvent *event)
{
    // The base class runs first for its drag state, drop indicator and scrolling. answerDrag()
    // comes after it, so that its answer is the one that stands.
    if (isRowDrag(event))
        QTableView::dragEnterEvent(event);
    answerDrag(event);
}

void ConversionListView::dragMoveEvent(QDragMoveEvent *event)
{
    if (isRowDrag(event))
        QTableView::dragMoveEvent(event);
    answerDrag(event);
}

// A row being moved is always welcome; files from outside only when the window takes them.
void ConversionListView::answerDrag(QDragMoveEvent *event)
{
    // The handler is tested before the call because calling an empty std::function throws; with
    // none set, files from outside are refused.
    if (isRowDrag(event) || (acceptsExternalDrop && acceptsExternalDrop(event->mimeData())))
        event->acceptProposedAction();
    else
        event->ignore();
}

void ConversionListView::dropEvent(QDropEvent *event)
{
    if (isRowDrag(event)) {
        auto *list = qobject_cast<ConversionListModel *>(model());
        int to = indexAt(event->position().toPoint()).row();
        // Below the last row indexAt() finds nothing and gives -1, which counts as the end: in a
        // list of 5 rows the target is row 4.
        if (to < 0)
            to = model()->rowCount() - 1;
        const int from = m_dragRow;
        if (list && list->moveRowTo(from, to)) {
            setCurrentIndex(model()->index(to, ConversionListModel::ColFileName));
            emit rowMoved(from, to);
        }
        // The move is done here; the drag must not remove the source row afterwards.
        event->setDropAction(Qt::CopyAction);
        event->accept();
        // The base dropEvent(), which would end the dragging state, is not called on this path, so
        // the state is reset by hand.
        setState(NoState);
        viewport()->update();
        return;
    }
    if (acceptsExternalDrop && acceptsExternalDrop(event->mimeData()) && externalDrop) {
        event->acceptProposedAction();
        externalDrop(event->mimeData());
    } else {
        event->ignore();
    }
}
