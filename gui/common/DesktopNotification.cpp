/*
 * Sends a notification over the session bus and turns a click on it into activated(). The id from
 * the service's reply links later signals to it and lets the next show replace it.
 */
#include "common/DesktopNotification.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

} // namespace

DesktopNotification::DesktopNotification(QObject *parent) : QObject(parent) {}

void DesktopNotification::show(const QString &summary, const QString &body)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // Subscribed once, before the first call goes out. Without a bus the flag stays false, so a
    // later show tries again.
    if (!m_listening) {
        bus.connect(kService, kPath, kService, QStringLiteral("ActionInvoked"), this,
                    SLOT(actionInvoked(uint, QString)));
        bus.connect(kService, kPath, kService, QStringLiteral("NotificationClosed"), this,
                    SLOT(closed(uint, uint)));
        m_listening = true;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
    // The body is markup to some services: the texts are plain, so "<" and "&" are escaped.
    const QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("org.pdfbatch.PdfBatch")}};
    // A non-zero m_id replaces that notification; 0 asks for a new one. The casts fix the D-Bus
    // argument types, and -1 leaves the display time to the service.
    call << summary << uint(m_id) << QStringLiteral("org.pdfbatch.PdfBatch") << summary << body.toHtmlEscaped()
         << QStringList{QStringLiteral("default"), QStringLiteral("Show")} << hints << int(-1);
    // Asynchronous: a slow or missing service never holds up the window.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        const QDBusPendingReply<uint> reply = *w;
        if (!reply.isError())
            m_id = reply.value();
        // Deleted later, because the watcher is still emitting its signal here.
        w->deleteLater();
    });
}

void DesktopNotification::actionInvoked(uint id, const QString &action)
{
    // The service's signals also concern other programs' notifications, hence the id check.
    if (id == m_id && id != 0 && action == QLatin1String("default"))
        emit activated();
}

void DesktopNotification::closed(uint id, uint reason)
{
    Q_UNUSED(reason);
    // Forgotten once closed, so the next show starts a new notification.
    if (id == m_id)
        m_id = 0;
}
