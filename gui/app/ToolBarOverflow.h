#pragma once
#include <QList>
#include <QObject>

class QMenu;
class QToolButton;
class QWidget;

// Keeps the tool bar within the window: buttons that do not fit at the right end go into one
// overflow button ("More") whose menu offers their commands, so the window's minimum width never
// follows the sum of its buttons and the window fits a small screen. Buttons keep their widths.
class ToolBarOverflow : public QObject {
    Q_OBJECT
public:
    // `items`: the bar's buttons and dividers from left to right.
    ToolBarOverflow(QWidget *bar, const QList<QWidget *> &items);

    // Whether an item belongs on the bar at all (the branding's formats); the bar decides
    // which of those fit.
    void setOffered(QWidget *item, bool offered);
    void relayout();
    // The width that shows every offered item, margins included.
    int fullWidth() const;

    QToolButton *moreButton() const { return m_more; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_bar;
    QList<QWidget *> m_items;
    QToolButton *m_more;
    QMenu *m_menu;
};
