/*
 * Runs a list of inputs through a RunQueue and reports each result on standard error, then a
 * summary. Results and start failures from the queue end in report, page progress fills m_pages
 * and redraws a live line, and the end of the queue becomes the exit code sent with finished.
 * Permanent lines and the live line share one terminal row, so the live one is erased before a
 * permanent one is written. Inputs are set before start, because the queue's indexes are positions
 * in m_inputs.
 */
#include "cli/HeadlessConvert.h"

#include "run/RunQueue.h"

#include <QFileInfo>

#include <cerrno>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// The live line is redrawn at most this often.
constexpr int LiveMs = 100;

int TerminalWidth()
{
    // Asked anew for each redraw, so a resized terminal is followed; 80 applies when standard
    // error is no terminal or reports zero columns.
    winsize ws{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0)
        return ws.ws_col;
    return 80;
}


} // namespace

void HeadlessConvert::writeError(const QByteArray &bytes)
{
    // Straight to the descriptor: no buffer to flush at exit, and a closed pipe (SIGPIPE is
    // ignored) only loses the text.
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        // write may accept only part of the bytes; the loop then goes on with the rest, and a
        // signal during the call just repeats it.
        const ssize_t n = ::write(STDERR_FILENO, data, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        data += n;
        left -= n;
    }
}

void HeadlessConvert::writeError(const QString &text)
{
    writeError(text.toLocal8Bit());
}

HeadlessConvert::HeadlessConvert(const QString &convertMode, const core::Settings &settings,
                                 const QString &converterPath, QObject *parent)
    : QObject(parent),
      m_converter(converterPath),
      m_queue(new run::RunQueue(converterPath, convertMode, settings, this))
{
    connect(m_queue, &run::RunQueue::itemFinished, this, &HeadlessConvert::itemFinished);
    connect(m_queue, &run::RunQueue::converterCannotStart, this, &HeadlessConvert::cannotStart);
    connect(m_queue, &run::RunQueue::finished, this, &HeadlessConvert::queueFinished);
    connect(m_queue, &run::RunQueue::itemProgress, this, [this](int index, int done, int total) {
        m_pages[index] = {done, total};
        showLiveProgress();
    });
    // Draws the last progress that the rate limit held back, which would otherwise stay unseen
    // until the next update.
    m_liveTimer.setSingleShot(true);
    connect(&m_liveTimer, &QTimer::timeout, this, [this] { showLiveProgress(true); });
}

HeadlessConvert::~HeadlessConvert() = default;

void HeadlessConvert::setInputs(std::vector<Input> inputs)
{
    m_inputs = std::move(inputs);
    std::vector<run::RunItem> items;
    items.reserve(m_inputs.size());
    // Items keep the order of m_inputs, which lets an index from the queue find its input again.
    for (const Input &input : m_inputs)
        items.push_back({input.path, input.root, input.problem});
    m_queue->setItems(std::move(items));
}

void HeadlessConvert::setJobs(int jobs)
{
    m_queue->setJobs(jobs);
}

void HeadlessConvert::start()
{
    m_clock.start();
    m_queue->start();
}

void HeadlessConvert::interrupt()
{
    // A signal can still arrive after the end; it must not stop a queue that has finished. The
    // closing line comes from queueFinished, not from here.
    if (m_finished)
        return;
    m_liveTimer.stop();
    m_queue->stop();
}

void HeadlessConvert::itemFinished(int index, const run::ItemResult &result)
{
    // Erased before report, because writeLine redraws the live line from m_pages and would show
    // the ended item again.
    m_pages.erase(index);
    const Input &input = m_inputs[size_t(index)];
    report(result.converted(), input,
           result.converted() ? result.output : run::FailureReason(result, run::ReasonStyle::Clause));
}

void HeadlessConvert::cannotStart(int index, const QString &message)
{
    m_pages.erase(index);
    report(false, m_inputs[size_t(index)],
           QStringLiteral("the converter could not be started: %1: %2").arg(m_converter, message));
}

void HeadlessConvert::report(bool ok, const Input &input, const QString &detail)
{
    // The counter follows the order of completion, not the input index. Counting comes before the
    // quiet return, so the exit code is right in quiet mode too.
    ++m_done;
    ok ? ++m_converted : ++m_failed;
    if (m_quiet && ok)
        return;
    const QString counter = QStringLiteral("[%1/%2] ").arg(m_done).arg(m_inputs.size());
    writeLine(ok ? counter + QStringLiteral("converted %1 -> %2").arg(input.shown, detail)
                 : counter + QStringLiteral("failed %1: %2").arg(input.shown, detail));
}

void HeadlessConvert::queueFinished(bool stopped)
{
    // Set first, so that neither a late progress signal nor an interrupt acts after the summary.
    m_finished = true;
    m_liveTimer.stop();
    clearLiveProgress();
    // Inputs without any result. Unless the run was stopped they count as failed: of 10 inputs
    // with 6 converted and 1 failed, the line says 6 converted, 4 failed (3 not started), and the
    // code is 1.
    const int notDone = int(m_inputs.size()) - m_done;
    if (stopped) {
        writeLine(QStringLiteral("interrupted: %1 converted, %2 failed, %3 not converted")
                      .arg(m_converted)
                      .arg(m_failed)
                      .arg(notDone));
        // 130 is the shell's convention for a process ended by SIGINT, 128 + 2.
        emit finished(130);
        return;
    }
    if (!m_quiet && m_inputs.empty()) {
        writeLine(QStringLiteral("no PDF files found"));
    } else if (!m_quiet) {
        QString line = QStringLiteral("%1 converted, %2 failed").arg(m_converted).arg(m_failed + notDone);
        if (notDone > 0)
            line += QStringLiteral(" (%1 not started)").arg(notDone);
        writeLine(line + QStringLiteral(", %1 files in %2 s")
                             .arg(m_inputs.size())
                             .arg(double(m_clock.elapsed()) / 1000.0, 0, 'f', 1));
    }
    emit finished(m_failed + notDone > 0 ? 1 : 0);
}

void HeadlessConvert::writeLine(const QString &line)
{
    clearLiveProgress();
    writeError(line + u'\n');
    // This goes through the rate limit, so the live line may return only when the timer fires.
    if (m_live && !m_pages.empty())
        showLiveProgress();
}

void HeadlessConvert::clearLiveProgress()
{
    if (m_liveWidth > 0) {
        writeError(QStringLiteral("\r\x1b[K"));
        m_liveWidth = 0;
    }
}

void HeadlessConvert::showLiveProgress(bool force)
{
    if (!m_live || m_quiet || m_finished || m_queue->isStopping())
        return;
    // A timer already running is left alone, so further updates do not postpone the pending
    // redraw.
    if (!force && m_sinceLive.isValid() && m_sinceLive.elapsed() < LiveMs) {
        if (!m_liveTimer.isActive())
            m_liveTimer.start(LiveMs);
        return;
    }
    m_sinceLive.start();
    QStringList parts;
    for (const auto &[index, pages] : m_pages) {
        parts << QStringLiteral("%1: page %2 of %3")
                     .arg(QFileInfo(m_inputs[size_t(index)].shown).fileName())
                     .arg(pages.done)
                     .arg(pages.total);
    }
    if (parts.isEmpty())
        return;
    QString text = parts.join(QStringLiteral(", "));
    // One column stays free: a full row can wrap, and the carriage return would then reach only
    // the last row. At 80 columns, text over 79 characters is cut to 76 plus the dots.
    const int width = TerminalWidth() - 1;
    if (text.size() > width)
        text = text.left(qMax(0, width - 3)) + QStringLiteral("...");
    // The erase code after the text removes the tail of a longer earlier line.
    writeError(QStringLiteral("\r") + text + QStringLiteral("\x1b[K"));
    m_liveWidth = int(text.size());
}
