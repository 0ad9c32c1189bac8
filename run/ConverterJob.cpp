#include "run/ConverterJob.h"

#include "core/ConverterOutput.h"

#include <QProcess>

#include <algorithm>
#include <csignal>
#include <unistd.h>

namespace run {

namespace {

// A line longer than this is cut, so a converter that never ends a line cannot grow memory.
constexpr qsizetype MaxLineLength = 4096;

// Splits `data` into lines after `rest` (what came before without a line end); returns the
// complete lines and keeps the unfinished end in `rest`.
QList<QByteArray> TakeLines(QByteArray &rest, const QByteArray &data)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    for (;;) {
        const qsizetype nl = data.indexOf('\n', start);
        const QByteArray piece = data.mid(start, nl < 0 ? -1 : nl - start);
        if (rest.size() < MaxLineLength)
            rest += piece.left(MaxLineLength - rest.size());
        if (nl < 0)
            break;
        lines.append(std::exchange(rest, {}));
        start = nl + 1;
    }
    return lines;
}

} // namespace

ConverterJob::ConverterJob(const QString &program, const QStringList &arguments, QObject *parent)
    : QObject(parent), m_program(program), m_arguments(arguments)
{
    m_killTimer.setSingleShot(true);
    connect(&m_killTimer, &QTimer::timeout, this, [this] {
        killGroup();
        if (m_released && m_ended)
            deleteLater();
    });
}

ConverterJob::~ConverterJob()
{
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->disconnect(this);
        if (!m_stopping) {
            m_graceMs = 0;
            m_sinceStop.start();
        }
        ::kill(pid_t(-m_group), SIGTERM);
        m_process->waitForFinished(int(std::max<qint64>(0, m_graceMs - m_sinceStop.elapsed())));
    }
    // Nothing of a converter outlives its job.
    if (m_group > 0 && (m_stopping || !m_ended))
        killGroup();
    if (m_process)
        m_process->waitForFinished(1000);
}

void ConverterJob::start(const QByteArray &password)
{
    auto *process = new QProcess(this);
    m_process = process;
    process->setProgram(m_program);
    process->setArguments(m_arguments);
    // The converter runs one page per thread and keeps Tesseract's OpenMP to one thread; with the
    // limit already in its environment it need not start itself again to set it, which is a
    // third of what a one-page file costs.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!environment.contains(QStringLiteral("OMP_THREAD_LIMIT")))
        environment.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    process->setProcessEnvironment(environment);
    connect(process, &QProcess::readyReadStandardOutput, this, &ConverterJob::readStdout);
    connect(process, &QProcess::readyReadStandardError, this, &ConverterJob::readStderr);
    connect(process, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        ended(code, status == QProcess::CrashExit);
    });
    // Queued: a start failure may be reported from inside start(), before the caller is ready.
    connect(process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart || m_ended)
            return;
        m_ended = true;
        m_outcome.end = JobOutcome::End::FailedToStart;
        m_outcome.startError = m_process->errorString();
        emit finished(m_outcome);
    }, Qt::QueuedConnection);
    const bool withPassword = !password.isEmpty();
    if (!withPassword)
        process->setStandardInputFile(QProcess::nullDevice());
    // A group of its own: stopping reaches every process the converter starts, and Ctrl+C on a
    // terminal reaches only the caller, which then stops its converters in order.
    process->setChildProcessModifier([] { ::setpgid(0, 0); });
    process->start(withPassword ? QIODevice::ReadWrite : QIODevice::ReadOnly);
    m_group = process->processId();
    if (m_group > 0)
        ::setpgid(pid_t(m_group), pid_t(m_group));   // either side may win the race; both agree
    if (withPassword && process->state() != QProcess::NotRunning) {
        QByteArray line = password + '\n';
        process->write(line);
        process->closeWriteChannel();
        line.fill('\0');
    }
}

bool ConverterJob::isRunning() const
{
    return m_process && !m_ended;
}

void ConverterJob::readStdout()
{
    for (const QByteArray &line : TakeLines(m_outRest, m_process->readAllStandardOutput()))
        takeLine(line, false);
}

void ConverterJob::readStderr()
{
    for (const QByteArray &line : TakeLines(m_errRest, m_process->readAllStandardError()))
        takeLine(line, true);
}

void ConverterJob::takeLine(const QByteArray &line, bool fromStderr)
{
    if (!fromStderr) {
        // Lines that do not parse are dropped: an older or odd converter shows no pages.
        if (const std::optional<core::PageProgress> p = core::ParseProgressLine(line.trimmed())) {
            if (p->recognizing)
                emit recognizing(p->done, p->total);
            else
                emit progress(p->done, p->total);
            return;
        }
    }
    const QString text = QString::fromUtf8(line).trimmed();
    if (text.isEmpty())
        return;
    if (fromStderr && text.startsWith(QLatin1String("error:"))) {
        m_outcome.errorLine = text;
        return;
    }
    if (fromStderr && text.startsWith(QLatin1String("warning:")))
        emit warning(text);
    m_outcome.lastLine = text;
}

void ConverterJob::ended(int exitCode, bool crashed)
{
    if (m_ended)
        return;
    readStdout();
    readStderr();
    for (QByteArray *rest : {&m_outRest, &m_errRest}) {
        if (!rest->isEmpty())
            takeLine(std::exchange(*rest, {}), rest == &m_errRest);
    }
    m_ended = true;
    m_outcome.end = crashed ? JobOutcome::End::Crashed : JobOutcome::End::Exited;
    m_outcome.exitCode = exitCode;
    m_outcome.stopped = m_stopping;
    emit finished(m_outcome);
}

void ConverterJob::stop(int graceMs)
{
    if (!m_process || m_group <= 0)
        return;
    if (m_stopping) {
        killGroup();
        return;
    }
    m_stopping = true;
    m_graceMs = graceMs;
    m_sinceStop.start();
    if (::kill(pid_t(-m_group), SIGTERM) != 0 && !m_ended)
        ::kill(pid_t(m_group), SIGTERM);
    m_killTimer.start(graceMs);
}

void ConverterJob::killGroup()
{
    m_killTimer.stop();
    if (m_group <= 0)
        return;
    if (!m_ended)
        m_killed = true;
    if (::kill(pid_t(-m_group), SIGKILL) != 0 && !m_ended)
        ::kill(pid_t(m_group), SIGKILL);
}

bool ConverterJob::groupAlive() const
{
    return m_group > 0 && ::kill(pid_t(-m_group), 0) == 0;
}

void ConverterJob::release()
{
    m_released = true;
    disconnect(this, nullptr, nullptr, nullptr);
    if (!m_ended)
        return;   // deleted when it ends (see the kill timer) or with its parent
    if (m_killTimer.isActive() && groupAlive())
        return;   // processes of its group still have their grace
    deleteLater();
}

} // namespace run
