/*
 * Decides which tool bar items show and moves the commands of the rest into a menu button at the
 * end. Each item carries an "offered" mark, and relayout goes through the items from left to
 * right, adding up minimum widths until the room is used. It runs when the bar is resized or
 * shown; a change of the marks alone needs a call to relayout.
 */
#include "app/ToolBarOverflow.h"

#include <QAction>
#include <QBoxLayout>
#include <QEvent>
#include <QMenu>
#include <QToolButton>
#include <utility>

namespace {

// An item without the property reads as false, which is why the constructor marks them all first.
bool isOffered(const QWidget *item)
{
    return item->property("offered").toBool();
}

bool isDivider(const QWidget *item)
{
    return !qobject_cast<const QToolButton *>(item);
}

} // namespace

ToolBarOverflow::ToolBarOverflow(QWidget *bar, const QList<QWidget *> &items)
    : QObject(bar), m_bar(bar), m_items(items), m_more(new QToolButton(bar)), m_menu(new QMenu(bar))
{
    for (QWidget *item : m_items)
        item->setProperty("offered", true);
    m_more->setObjectName(QStringLiteral("btnMore"));
    m_more->setText(QStringLiteral("More"));
    m_more->setToolTip(QStringLiteral("Commands that do not fit on the tool bar"));
    m_more->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_more->setAutoRaise(true);
    m_more->setPopupMode(QToolButton::InstantPopup);
    m_more->setMenu(m_menu);
    m_more->setFixedHeight(63);
    m_more->hide();
    // Needs a bar with a box layout and at least one item, as the button is placed right after the
    // last one.
    auto *layout = qobject_cast<QBoxLayout *>(bar->layout());
    layout->insertWidget(layout->indexOf(m_items.last()) + 1, m_more);
    // The bar asks for no more width than its first button and the overflow button: what else
    // does not fit goes into the overflow.
    bar->installEventFilter(this);
}

// Only records the mark; visibility follows at the next relayout.
void ToolBarOverflow::setOffered(QWidget *item, bool offered)
{
    item->setProperty("offered", offered);
}

bool ToolBarOverflow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_bar && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        relayout();
    return QObject::eventFilter(watched, event);
}

int ToolBarOverflow::fullWidth() const
{
    const QMargins margins = m_bar->layout()->contentsMargins();
    int width = margins.left() + margins.right();
    for (const QWidget *item : m_items)
        width += isOffered(item) ? item->minimumWidth() : 0;
    return width;
}

void ToolBarOverflow::relayout()
{
    const QMargins margins = m_bar->layout()->contentsMargins();
    const QWidget *first = nullptr;
    for (const QWidget *item : std::as_const(m_items))
        first = first ? first : (isOffered(item) && !isDivider(item) ? item : nullptr);
    m_more->ensurePolished();   // its size as it will be shown
    const int moreWidth = m_more->sizeHint().width();
    // With margins of 4 and 4, a first button of 60 and an overflow button of 50, the bar's
    // minimum is 118.
    m_bar->setMinimumWidth(margins.left() + margins.right() + (first ? first->minimumWidth() : 0) + moreWidth);
    // Before the bar is shown its width means nothing: everything offered counts as shown.
    if (!m_bar->isVisible()) {
        for (QWidget *item : std::as_const(m_items))
            item->setVisible(isOffered(item));
        m_more->hide();
        return;
    }
    const int room = m_bar->width() - margins.left() - margins.right();

    // Everything fits: no overflow. Otherwise the items fill the room left of the overflow button.
    const bool overflow = fullWidth() > m_bar->width();
    // Example: a bar of 300 with margins of 4 and 4 has room for 292. Three items of 100 need 308,
    // so with an overflow button of 50 the limit is 242: two items show and the third moves.
    const int limit = overflow ? room - moreWidth : room;
    int used = 0;
    bool full = false;
    QList<QAction *> moved;
    QList<QWidget *> shown;
    for (QWidget *item : std::as_const(m_items)) {
        if (!isOffered(item)) {
            item->setVisible(false);
            continue;
        }
        // Once one item fails to fit, all later ones go too, even narrower ones, so the order from
        // left to right is kept.
        full = full || used + item->minimumWidth() > limit;
        item->setVisible(!full);
        if (full) {
            // Dividers are left out of the menu. A button that only has a menu appears there as a
            // submenu.
            if (auto *button = qobject_cast<QToolButton *>(item)) {
                if (button->defaultAction())
                    moved << button->defaultAction();
                else if (button->menu())
                    moved << button->menu()->menuAction();
            }
        } else {
            used += item->minimumWidth();
            shown << item;
        }
    }
    // No divider at the right end of what shows.
    while (!shown.isEmpty() && isDivider(shown.last()))
        shown.takeLast()->setVisible(false);
    m_menu->clear();
    m_menu->addActions(moved);
    // Depends on the moved commands, not on the overflow itself: if only a divider was cut off, no
    // empty menu is offered.
    m_more->setVisible(!moved.isEmpty());
}
