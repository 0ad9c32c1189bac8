/*
 * Converts the input files by running converter processes, several at once, driven by the Qt event
 * loop. startMore() takes inputs in list order and startJob() launches them; when a process ends,
 * jobEnded() reports the result and calls startMore() again, until finishIfDone() finds nothing
 * left and emits finished(). m_running owns the active jobs and m_reserved holds the output names
 * they write, so the two must change together. interrupt() switches to a second way out, where
 * startMore() starts nothing new and finishInterrupted() ends the run once the last job is gone.
 * Inputs and options must be set before start().
 */
#include "app/HeadlessConvert.h"

#include "core/ConverterArgs.h"
#include "core/ConverterOutput.h"
#include "core/Error.h"
#include "core/OutputFiles.h"
#include "core/OutputNaming.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <csignal>
#include <cstdio>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// A converter that keeps finding its name taken by other runs gives up after this many names.
constexpr int MaxNameAttempts = 100;
// Time the converters get after Ctrl+C to remove their own unfinished output before they are killed.
constexpr int StopGraceMs = 3000;
// The live line is redrawn at most this often.
constexpr int LiveMs = 100;
// The converter's exit code for an output name that another run took after we chose it.
constexpr int ExitNameTaken = 5;

// Asks about standard error because the live line is written there. Falls back to 80 columns when
// it is not a terminal or reports a width of 0.
int TerminalWidth()
{
    winsize ws{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0)
        return ws.ws_col;
    return 80;
}

} // namespace

void HeadlessConvert::writeError(const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    // Written by byte count and not as a format string, so a % in a file name comes out as it is.
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

struct HeadlessConvert::Job {
    // Position in m_inputs, which must therefore not be replaced while jobs are running.
    size_t index = 0;
    QString output;
    // Taken before the converter starts; it decides whether removeUnfinishedOutput() may delete
    // the file.
    bool outputExisted = false;
    int attempts = 0;
    QProcess *process = nullptr;
    qint64 pid = 0;
    // Bytes after the last line end, kept until the next read completes the line.
    QByteArray outRest;
    QByteArray errRest;
    QString lastError;
    QString lastLine;
    int page = 0;
    int pages = 0;
    QDateTime started;
    // Set when SIGKILL is sent, since such a converter had no chance to clean up after itself.
    bool killed = false;
};

HeadlessConvert::HeadlessConvert(const QString &convertMode, const core::Settings &settings,
                                 const QString &converterPath, QObject *parent)
    : QObject(parent), m_mode(convertMode), m_settings(settings), m_converter(converterPath)
{
    m_killTimer.setSingleShot(true);
    connect(&m_killTimer, &QTimer::timeout, this, [this] { signalJobs(SIGKILL); });
    m_liveTimer.setSingleShot(true);
    connect(&m_liveTimer, &QTimer::timeout, this, [this] { showLiveProgress(true); });
}

HeadlessConvert::~HeadlessConvert()
{
    for (auto &job : m_running) {
        if (job->process) {
            // Disconnected first: waitForFinished() can emit finished(), and jobEnded() would then
            // erase from m_running in the middle of this loop.
            job->process->disconnect(this);
            job->process->kill();
            job->process->waitForFinished(1000);
        }
    }
}

// With no inputs, or only inputs that have a problem, finished() is emitted before this returns,
// so it must be connected beforehand.
void HeadlessConvert::start()
{
    if (m_finished || m_stopping)
        return;
    m_clock.start();
    startMore();
    finishIfDone();
}

// Can throw core::Error, which both callers turn into a failure of this one input.
QString HeadlessConvert::nameOutput(const Input &input, bool *waitForName)
{
    *waitForName = false;
    const auto reserved = [this](const QString &path) { return m_reserved.contains(path); };
    const QString output = core::MakeOutputFileName(input.path, core::OutputExtension(m_mode, m_settings),
                                                    m_settings, reserved, input.root);
    // Replacing: a file whose name a running conversion writes waits for it, so the later
    // file of the list wins as it would one after another.
    if (m_reserved.contains(output))
        *waitForName = true;
    return output;
}

void HeadlessConvert::startMore()
{
    // Inputs with a problem are reported here without using up a job slot, so one call can pass
    // over many of them.
    while (!m_stopping && !m_cannotStart && m_running.size() < size_t(m_jobs) && m_next < m_inputs.size()) {
        const Input &input = m_inputs[m_next];
        if (!input.problem.isEmpty()) {
            ++m_next;
            report(false, input, input.problem);
            continue;
        }
        auto job = std::make_unique<Job>();
        job->index = m_next;
        try {
            bool wait = false;
            job->output = nameOutput(input, &wait);
            // m_next still points at this input, so the next startMore() tries it again. The name
            // is held by a running job, and the end of that job makes the call.
            if (wait)
                return;
        } catch (const core::Error &e) {
            ++m_next;
            report(false, input, e.message());
            continue;
        }
        ++m_next;
        startJob(std::move(job));
    }
}

bool HeadlessConvert::startJob(std::unique_ptr<Job> job)
{
    const Input &input = m_inputs[job->index];
    // Held until jobEnded() or jobFailedToStart() releases it.
    m_reserved.insert(job->output);
    job->outputExisted = QFileInfo::exists(job->output);
    // A job that is started again under a new name comes back here, so what the earlier process
    // printed must not leak into its result. Only attempts carries over.
    job->outRest.clear();
    job->errRest.clear();
    job->lastError.clear();
    job->lastLine.clear();
    job->page = job->pages = 0;
    ++job->attempts;
    job->started = QDateTime::currentDateTime();

    auto *process = new QProcess(this);
    process->setProgram(m_converter);
    process->setArguments(core::ConverterArguments(m_mode, input.path, job->output, m_settings));
    // In its own process group, a converter that read from the terminal would be stopped by the
    // system as a background job; with the null device it sees the end of input instead.
    process->setStandardInputFile(QProcess::nullDevice());
    // Its own process group: Ctrl+C on the terminal reaches only this command, which then stops
    // each converter with everything it started.
    process->setChildProcessModifier([] { ::setpgid(0, 0); });
    Job *raw = job.get();
    job->process = process;
    connect(process, &QProcess::readyReadStandardOutput, this, [this, raw] { readOutput(raw); });
    connect(process, &QProcess::readyReadStandardError, this, [this, raw] { readErrors(raw); });
    connect(process, &QProcess::finished, this, [this, raw](int code, QProcess::ExitStatus status) {
        jobEnded(raw, code, status == QProcess::CrashExit);
    });
    // Queued because start() itself can report the failure. Called directly, the handler would
    // free the job while the lines below still use raw.
    connect(process, &QProcess::errorOccurred, this, [this, raw](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            jobFailedToStart(raw);
    }, Qt::QueuedConnection);
    // Stored before start() so that the handlers can find the job in m_running.
    m_running.push_back(std::move(job));
    process->start(QIODevice::ReadOnly);
    raw->pid = process->processId();
    if (raw->pid > 0)
        ::setpgid(pid_t(raw->pid), pid_t(raw->pid));   // either side may win the race; both agree
    return true;
}

// Hands ownership to the caller, which keeps the job alive until its handler returns. Gives
// nullptr when the job was already taken, and the handlers then do nothing.
std::unique_ptr<HeadlessConvert::Job> HeadlessConvert::takeJob(Job *job)
{
    for (auto it = m_running.begin(); it != m_running.end(); ++it) {
        if (it->get() == job) {
            std::unique_ptr<Job> owned = std::move(*it);
            m_running.erase(it);
            return owned;
        }
    }
    return nullptr;
}

void HeadlessConvert::readOutput(Job *job)
{
    job->outRest += job->process->readAllStandardOutput();
    bool changed = false;
    // A read can end in the middle of a line. With "ab\ncd" in the buffer, "ab" is parsed, start
    // becomes 3 and "cd" stays for the next read.
    qsizetype start = 0;
    for (qsizetype nl; (nl = job->outRest.indexOf('\n', start)) >= 0; start = nl + 1) {
        const QByteArray line = job->outRest.mid(start, nl - start).trimmed();
        if (const std::optional<core::PageProgress> p = core::ParseProgressLine(line)) {
            job->page = p->done;
            job->pages = p->total;
            changed = true;
        }
    }
    job->outRest.remove(0, start);
    if (job->outRest.size() > 4096)
        job->outRest.clear();   // no line end in sight: not a progress line
    if (changed)
        showLiveProgress();
}

void HeadlessConvert::readErrors(Job *job)
{
    job->errRest += job->process->readAllStandardError();
    qsizetype start = 0;
    for (qsizetype nl; (nl = job->errRest.indexOf('\n', start)) >= 0; start = nl + 1) {
        const QString line = QString::fromUtf8(job->errRest.mid(start, nl - start)).trimmed();
        if (line.isEmpty())
            continue;
        job->lastLine = line;
        // "error: disk full" is kept as "disk full". A later error line replaces an earlier one,
        // and lastLine serves when no such line came.
        if (line.startsWith(QLatin1String("error:")))
            job->lastError = line.mid(6).trimmed();
    }
    job->errRest.remove(0, start);
    if (job->errRest.size() > 4096)
        job->errRest.clear();
}

void HeadlessConvert::jobEnded(Job *job, int exitCode, bool crashed)
{
    readOutput(job);
    readErrors(job);
    // The last line may lack its line end; adding one lets readErrors() take it like the others.
    if (!job->errRest.isEmpty()) {
        job->errRest += '\n';
        readErrors(job);
    }
    std::unique_ptr<Job> owned = takeJob(job);
    if (!owned)
        return;
    // This runs inside the finished() signal of that very process, so it can only be deleted once
    // control is back in the event loop.
    owned->process->deleteLater();
    owned->process = nullptr;
    m_reserved.remove(owned->output);
    const Input &input = m_inputs[owned->index];

    if (m_stopping) {
        // Exit code 5 wrote nothing: a file under that name is another run's.
        if ((crashed || exitCode != 0) && !(exitCode == ExitNameTaken && !crashed))
            removeUnfinishedOutput(*owned);
        // A converter that completed in spite of the stop still counts as converted. The others
        // are not reported one by one and end up in the "not converted" figure.
        if (!crashed && exitCode == 0 && core::OutputWritten(owned->output, m_mode, m_settings.ImageFormat))
            report(true, input, owned->output);
        if (m_running.empty())
            finishInterrupted();
        return;
    }

    // Another run took the name after we chose it; the converter wrote nothing. Name again.
    if (!crashed && exitCode == ExitNameTaken && owned->attempts < MaxNameAttempts) {
        bool wait = false;
        try {
            owned->output = nameOutput(input, &wait);
        } catch (const core::Error &e) {
            report(false, input, e.message());
            startMore();
            finishIfDone();
            return;
        }
        startJob(std::move(owned));
        return;
    }

    // An empty reason means success, so even exit code 0 needs the check that the output was
    // really written.
    QString reason;
    const QString said = !owned->lastError.isEmpty() ? owned->lastError : owned->lastLine;
    if (crashed)
        reason = said.isEmpty() ? QStringLiteral("the converter stopped unexpectedly") : said;
    else if (exitCode == ExitNameTaken)
        reason = QStringLiteral("every output name tried was taken by another run");
    else if (exitCode != 0)
        reason = said.isEmpty() ? QStringLiteral("the converter ended with exit code %1").arg(exitCode) : said;
    else if (!core::OutputWritten(owned->output, m_mode, m_settings.ImageFormat))
        reason = QStringLiteral("the converter wrote no output file");
    report(reason.isEmpty(), input, reason.isEmpty() ? owned->output : reason);
    startMore();
    finishIfDone();
}

void HeadlessConvert::jobFailedToStart(Job *job)
{
    std::unique_ptr<Job> owned = takeJob(job);
    if (!owned)
        return;
    m_reserved.remove(owned->output);
    const QString reason = QStringLiteral("the converter could not be started: %1: %2")
                               .arg(m_converter, owned->process->errorString());
    owned->process->deleteLater();
    report(false, m_inputs[owned->index], reason);
    // Every further file would fail alike: start none, let the running ones end.
    m_cannotStart = true;
    if (m_stopping && m_running.empty())
        finishInterrupted();
    else
        finishIfDone();
}

// Counts the input as done, so it must run once per input. The number shown is the order of
// completion, not the place in the list.
void HeadlessConvert::report(bool ok, const Input &input, const QString &detail)
{
    ++m_done;
    ok ? ++m_converted : ++m_failed;
    if (m_quiet && ok)
        return;
    const QString counter = QStringLiteral("[%1/%2] ").arg(m_done).arg(m_inputs.size());
    writeLine(ok ? counter + QStringLiteral("converted %1 -> %2").arg(input.shown, detail)
                 : counter + QStringLiteral("failed %1: %2").arg(input.shown, detail));
}

void HeadlessConvert::finishIfDone()
{
    if (m_finished || m_stopping || !m_running.empty())
        return;
    if (m_next < m_inputs.size() && !m_cannotStart)
        return;
    m_finished = true;
    clearLiveProgress();
    // Inputs are left over only after m_cannotStart. Of 10 inputs with 3 converted and 1 that
    // could not be started, 6 remain, and the line says 3 converted, 7 failed (6 not started).
    const int notStarted = int(m_inputs.size()) - m_done;
    if (!m_quiet && m_inputs.empty()) {
        writeLine(QStringLiteral("no PDF files found"));
    } else if (!m_quiet) {
        QString line = QStringLiteral("%1 converted, %2 failed").arg(m_converted).arg(m_failed + notStarted);
        if (notStarted > 0)
            line += QStringLiteral(" (%1 not started)").arg(notStarted);
        writeLine(line + QStringLiteral(", %1 files in %2 s")
                             .arg(m_inputs.size())
                             .arg(double(m_clock.elapsed()) / 1000.0, 0, 'f', 1));
    }
    emit finished(m_failed + notStarted > 0 ? 1 : 0);
}

// The first call sends SIGTERM and starts the grace timer; a second call, or the timer, sends
// SIGKILL. Either way the jobs still end through jobEnded(), which cleans up and finishes the run.
void HeadlessConvert::interrupt()
{
    if (m_finished)
        return;
    if (m_stopping) {
        signalJobs(SIGKILL);
        return;
    }
    m_stopping = true;
    m_liveTimer.stop();
    if (m_running.empty()) {
        finishInterrupted();
        return;
    }
    signalJobs(SIGTERM);
    m_killTimer.start(StopGraceMs);
}

void HeadlessConvert::signalJobs(int signal)
{
    for (const auto &job : m_running) {
        if (job->pid <= 0)
            continue;
        if (signal == SIGKILL)
            job->killed = true;
        // A negative number addresses the whole process group: for pid 4321 the signal goes to
        // -4321. If that group cannot be signalled, the converter alone gets it.
        if (::kill(-pid_t(job->pid), signal) != 0)
            ::kill(pid_t(job->pid), signal);
    }
}

void HeadlessConvert::removeUnfinishedOutput(const Job &job)
{
    // A file that was there before this converter started is the user's and stays.
    const QFileInfo info(job.output);
    // The second of tolerance covers file systems with coarse time stamps: a job started at
    // 12:00:05.4 may have written a file stamped 12:00:05.0.
    if (!job.outputExisted && info.isFile() && info.lastModified() >= job.started.addSecs(-1))
        QFile::remove(job.output);
    // A converter asked to stop removes its own temporary files; only one that had to be killed
    // leaves them behind.
    if (!job.killed)
        return;
    QDir folder = info.dir();
    const QStringList parts = folder.entryList(
        core::UnfinishedOutputFilters(job.output, m_mode, m_settings.ImageFormat),
        QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : parts)
        folder.remove(name);
}

void HeadlessConvert::finishInterrupted()
{
    if (m_finished)
        return;
    m_finished = true;
    m_killTimer.stop();
    clearLiveProgress();
    writeLine(QStringLiteral("interrupted: %1 converted, %2 failed, %3 not converted")
                  .arg(m_converted)
                  .arg(m_failed)
                  .arg(int(m_inputs.size()) - m_done));
    // 130 is the shell convention for a command ended by Ctrl+C: 128 plus 2, the number of SIGINT.
    emit finished(130);
}

void HeadlessConvert::writeLine(const QString &line)
{
    // The live line has no line end, so without this the message would be written onto its tail.
    clearLiveProgress();
    writeError(line + u'\n');
    if (m_live && !m_running.empty())
        showLiveProgress();
}

void HeadlessConvert::clearLiveProgress()
{
    if (m_liveWidth > 0) {
        // Back to the first column, then erase to the end of the line. Skipped when no live line
        // is showing, which keeps escape codes out of redirected output.
        writeError(QStringLiteral("\r\x1b[K"));
        m_liveWidth = 0;
    }
}

void HeadlessConvert::showLiveProgress(bool force)
{
    if (!m_live || m_quiet || m_stopping || m_finished)
        return;
    // An update that comes too early is put off, not lost. After a redraw at 0 ms, one at 30 ms
    // starts the timer, which redraws at about 130 ms with the numbers of that moment.
    if (!force && m_sinceLive.isValid() && m_sinceLive.elapsed() < LiveMs) {
        if (!m_liveTimer.isActive())
            m_liveTimer.start(LiveMs);
        return;
    }
    m_sinceLive.start();
    QStringList parts;
    for (const auto &job : m_running) {
        if (job->pages > 0)
            parts << QStringLiteral("%1: page %2 of %3")
                         .arg(QFileInfo(m_inputs[job->index].shown).fileName())
                         .arg(job->page)
                         .arg(job->pages);
    }
    if (parts.isEmpty())
        return;
    QString text = parts.join(QStringLiteral(", "));
    // One column stays free, because a line that wrapped could not be erased by going back to its
    // start. At 80 columns, a text of 90 characters is cut to 76 plus "...", 79 in all.
    const int width = TerminalWidth() - 1;
    if (text.size() > width)
        text = text.left(qMax(0, width - 3)) + QStringLiteral("...");
    writeError(QStringLiteral("\r") + text + QStringLiteral("\x1b[K"));
    m_liveWidth = int(text.size());
}

