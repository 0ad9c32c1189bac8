/*
 * Lets a second start pass its files to the window already running, through a name on the D-Bus
 * session bus. handOver() tries to register the name: the start that gets it becomes the receiver,
 * and a later one calls Open() there, which emits filesOpened().
 */
#include "app/SingleInstance.h"

#include "core/PathUtils.h"
#include "core/Settings.h"

#include <QCryptographicHash>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QUrl>

namespace {

const QString kPath = QStringLiteral("/org/pdfbatch/PdfBatch");
const QString kInterface = QStringLiteral("org.pdfbatch.PdfBatch");
// A running window that does not answer within this time is left alone; this start opens its own.
constexpr int kHandOverMs = 10000;

} // namespace

SingleInstance::SingleInstance(const QString &settingsKey, QObject *parent) : QObject(parent)
{
    // Bus names hold only letters, digits and "_": the key goes in as part of its hash.
    const QByteArray hash = QCryptographicHash::hash(settingsKey.toUtf8(), QCryptographicHash::Sha256).toHex();
    // The "w" is needed because a part of a bus name must not begin with a digit, as a hash can.
    m_service = kInterface + QStringLiteral(".w") + QString::fromLatin1(hash.left(24));
}

bool SingleInstance::handOver(const QStringList &files)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    if (bus.interface()->registerService(m_service, QDBusConnectionInterface::DontQueueService,
                                         QDBusConnectionInterface::DontAllowReplacement)
            .value()
        == QDBusConnectionInterface::ServiceRegistered) {
        // The object must outlive this call, since it answers later starts.
        bus.registerObject(kPath, this, QDBusConnection::ExportScriptableSlots);
        return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(m_service, kPath, kInterface, QStringLiteral("Open"));
    call << files;
    // True only when a reply came; an error or a timeout gives false.
    return bus.call(call, QDBus::Block, kHandOverMs).type() == QDBusMessage::ReplyMessage;
}

void SingleInstance::Open(const QStringList &paths)
{
    emit filesOpened(paths);
}

QString SingleInstanceKey(const QString &title)
{
    return core::AddTrailingBackslash(core::GetShellFolder(QStringLiteral("AppData"))) + title;
}

QStringList StartupPaths(const QStringList &arguments, const QString &workingFolder)
{
    QStringList paths;
    const QDir base(workingFolder);
    for (const QString &a : arguments) {
        if (a.isEmpty())
            continue;
        const QUrl url(a);
        const QString path = url.isLocalFile() ? url.toLocalFile() : a;
        paths << QDir::cleanPath(base.absoluteFilePath(path));
    }
    return paths;
}
