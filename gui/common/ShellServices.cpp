/*
 * Hands files, folders and URLs to the desktop and starts programs. Text becomes a URL in
 * ShellUrl; URLs and folders then meet in DesktopOpen, which runs xdg-open and reports a failure
 * from a signal handler, after the call has returned. Selecting a file is tried over D-Bus first
 * and falls back to opening its folder. The handlers hold the parent widget in a QPointer, because
 * it may be gone when the answer comes.
 */
#include "common/ShellServices.h"

#include "common/ErrorBox.h"
#include "core/FileNameText.h"
#include "core/Globals.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QUrl>
#include <QWidget>

namespace {

// xdg-open's exit code for a file or folder that does not exist.
constexpr int kNoSuchFile = 2;

QString shownTarget(const QUrl &url)
{
    return core::ShownOnOneLine(url.isLocalFile() ? QDir::toNativeSeparators(url.toLocalFile())
                                                  : url.toString());
}

} // namespace

QUrl ShellUrl(const QString &urlOrPath, const QString &programFolder)
{
    const QString text = urlOrPath.trimmed();
    if (text.isEmpty())
        return {};
    if (text.startsWith(QLatin1Char('/')))
        return QUrl::fromLocalFile(text);
    const QUrl url(text, QUrl::TolerantMode);
    // A scheme of one letter would be a drive letter, not a protocol.
    if (url.isValid() && url.scheme().size() > 1)
        return url;
    // With the program folder "/opt/app", "../doc/help.html" becomes "/opt/doc/help.html";
    // cleanPath resolves the "..".
    return QUrl::fromLocalFile(QDir::cleanPath(QDir(programFolder).absoluteFilePath(text)));
}

void ShellOpen(const QString &urlOrPath, QWidget *parent)
{
    const QUrl url = ShellUrl(urlOrPath, core::ProgramFolder());
    if (!url.isEmpty())
        DesktopOpen(url, parent);
}

void OpenFolder(const QString &folder, QWidget *parent)
{
    if (!folder.isEmpty())
        DesktopOpen(QUrl::fromLocalFile(folder), parent);
}

// The process belongs to the application object rather than to `parent`, so closing that window
// does not end xdg-open. The handler that sees the outcome deletes it.
void DesktopOpen(const QUrl &url, QWidget *parent)
{
    // xdg-open hands the target to the desktop's own opener and says by its exit code when
    // there is no application for it; nothing waits for the application itself.
    auto *process = new QProcess(QCoreApplication::instance());
    process->setProgram(QStringLiteral("xdg-open"));
    process->setArguments({url.isLocalFile() ? url.toLocalFile() : url.toString()});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QPointer<QWidget> owner(parent);
    auto report = [owner, url](const QString &message) {
        ShowErrorBox(owner, message.arg(shownTarget(url)));
    };
    // A process that did start ends here, a crashed one with a status other than NormalExit. Exit
    // code 0 stays silent.
    QObject::connect(process, &QProcess::finished, process,
                     [process, report](int exitCode, QProcess::ExitStatus status) {
                         process->deleteLater();
                         if (status == QProcess::NormalExit && exitCode == kNoSuchFile)
                             report(QStringLiteral("\"%1\" does not exist."));
                         else if (status != QProcess::NormalExit || exitCode != 0)
                             report(QStringLiteral("There is no application on this desktop to open \"%1\"."));
                     });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, report](QProcess::ProcessError e) {
        // A failed start brings no finished signal, so it is reported here. A crash raises both
        // signals; without this test it would be reported twice.
        if (e != QProcess::FailedToStart)
            return;
        process->deleteLater();
        report(QStringLiteral("There is no application on this desktop to open \"%1\": xdg-open cannot be started."));
    });
    // Started only once both handlers are connected, so that a failure to start is not missed.
    process->start();
}

void ShowInFileManager(const QString &filePath, QWidget *parent)
{
    const QString folder = QFileInfo(filePath).absolutePath();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        OpenFolder(folder, parent);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(filePath).toString()} << QString();
    // Asynchronous, so a file manager that is slow to start never freezes the window.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000));
    QPointer<QWidget> owner(parent);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [folder, owner](QDBusPendingCallWatcher *w) {
        // A missing service, a refusal and no reply within 5000 ms all arrive as an error. The
        // watcher has no parent, so this handler has to delete it.
        if (w->isError())
            OpenFolder(folder, owner);
        w->deleteLater();
    });
}

bool LaunchDetached(const QString &program)
{
    const QFileInfo info(program);
    // A folder can carry the execute permission too, so both tests are needed.
    if (!info.isFile() || !info.isExecutable())
        return false;
    return QProcess::startDetached(info.absoluteFilePath(), {});
}
