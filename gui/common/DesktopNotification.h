#pragma once
#include <QObject>
#include <QString>

// A notification on the desktop (the freedesktop notification service on the session bus),
// for news the user may miss while working in another window. A click on it emits activated().
// Without a bus or a notification service nothing shows and nothing is reported.
class DesktopNotification : public QObject {
    Q_OBJECT
public:
    explicit DesktopNotification(QObject *parent = nullptr);

    void show(const QString &summary, const QString &body);

signals:
    void activated();

private slots:
    void actionInvoked(uint id, const QString &action);
    void closed(uint id, uint reason);

private:
    uint m_id = 0;   // the notification on show, 0 when none
    bool m_listening = false;
};
