/*
 * Takes the files of a run through converter processes, up to m_jobs at once, and reports how each
 * ended by signals. startMore() takes files from m_next on, names their output and gives each a
 * Slot; launch() starts a ConverterJob for it, whose finished signal leads to jobEnded(). That
 * drops the slot, names the file again, or leaves it waiting for retry() or skip(). m_reserved
 * holds the names being written, so two running converters never share one. Where both are called,
 * startMore() comes before finishIfDone(): it may end the remaining files without starting a
 * converter.
 */
#include "run/RunQueue.h"

#include "core/ConverterArgs.h"
#include "core/ConverterExit.h"
#include "core/Error.h"
#include "core/OutputFiles.h"
#include "core/OutputNaming.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace run {

namespace {

// A file that keeps finding its name taken by other runs is named again this many times.
constexpr int MaxNameAttempts = 100;

} // namespace

// The converter's own words win over the fallback in `own`, except where a case below returns
// early or clears them.
QString FailureReason(const ItemResult &r, ReasonStyle style)
{
    using Failure = ItemResult::Failure;
    QString said = r.detail;
    // "error: cannot write output" becomes "cannot write output"; the prefix is six characters
    // long.
    if (style == ReasonStyle::Clause && said.startsWith(QLatin1String("error:")))
        said = said.mid(6).trimmed();
    QString own;   // ours, when the converter said nothing
    switch (r.failure) {
    case Failure::None:
        return {};
    case Failure::NotConvertible:
        return r.detail;
    case Failure::Crashed:
        own = QStringLiteral("the converter stopped unexpectedly");
        break;
    case Failure::NamesTaken:
        if (style == ReasonStyle::Clause)
            return QStringLiteral("every output name tried was taken by another run");
        own = QStringLiteral("the converter ended with exit code %1").arg(r.exitCode);
        break;
    case Failure::ExitCode:
        own = QStringLiteral("the converter ended with exit code %1").arg(r.exitCode);
        break;
    // The converter ended well here, so its last line would not explain the failure and is
    // dropped.
    case Failure::NoOutput:
        said.clear();
        own = QStringLiteral("the converter wrote no output file");
        break;
    }
    if (!said.isEmpty())
        return said;
    // The fallbacks are written as clauses; as a sentence, "the converter crashed" would become
    // "The converter crashed."
    return style == ReasonStyle::Clause ? own : own.left(1).toUpper() + own.mid(1) + u'.';
}

// Keeps one file's state across several converter starts, from its first launch to its result.
// While it waits for a password it has no job but still takes up one of the m_jobs places.
struct RunQueue::Slot {
    int index = 0;
    QString output;
    QByteArray password;
    // Counts every launch, those after a typed password included.
    int attempts = 0;
    ConverterJob *job = nullptr;
    bool waitingForPassword = false;

    ~Slot() { password.fill('\0'); }
};

RunQueue::RunQueue(const QString &converter, const QString &mode, const core::Settings &settings,
                   QObject *parent)
    : QObject(parent), m_converter(converter), m_mode(mode), m_settings(settings)
{
    qRegisterMetaType<run::JobOutcome>();
    qRegisterMetaType<run::ItemResult>();
}

RunQueue::~RunQueue()
{
    // Each job's own destructor gives a stopping converter the rest of its grace, then kills it.
    for (Slot *slot : m_slots) {
        // A waiting slot has a null job, which delete accepts. A job deleted here leaves the
        // queue's children, so QObject does not delete it again.
        delete slot->job;
        delete slot;
    }
}

void RunQueue::start()
{
    if (m_started)
        return;
    m_started = true;
    startMore();
    // With an empty list, or one where no file can be converted, finished() is emitted inside this
    // call, so connect before it.
    finishIfDone();
}

RunQueue::Slot *RunQueue::slotOf(int index) const
{
    for (Slot *slot : m_slots)
        if (slot->index == index)
            return slot;
    return nullptr;
}

// Fills the free places in list order. m_next moves on only once a file has a slot or a result.
void RunQueue::startMore()
{
    while (!m_stopping && !m_cannotStart && m_slots.size() < size_t(m_jobs) && m_next < m_items.size()) {
        const int index = int(m_next);
        const RunItem &item = m_items[m_next];
        if (!item.problem.isEmpty()) {
            ++m_next;
            finishItem(index, {ItemResult::Failure::NotConvertible, {}, item.problem, 0});
            continue;
        }
        auto slot = std::make_unique<Slot>();
        slot->index = index;
        try {
            // m_next stays where it is, so the same file is tried again when a converter ends.
            // Later files wait behind it, which keeps the list order.
            if (!nameOutput(*slot))
                return;   // its name is being written by a running conversion: wait for it
        } catch (const core::Error &e) {
            ++m_next;
            finishItem(index, {ItemResult::Failure::NotConvertible, {}, e.message(), 0});
            continue;
        }
        ++m_next;
        // In the list before the launch, because jobEnded() looks the slot up there. The vector
        // holds pointers, so its growth does not move a slot a running job refers to.
        m_slots.push_back(slot.release());
        launch(*m_slots.back());
    }
}

// Returns false when the name belongs to a running conversion. Errors from the naming pass
// through, and both callers turn them into a result.
bool RunQueue::nameOutput(Slot &slot)
{
    const RunItem &item = m_items[size_t(slot.index)];
    const auto reserved = [this](const QString &path) { return m_reserved.contains(path); };
    slot.output = core::MakeOutputFileName(item.input, core::OutputExtension(m_mode), m_settings,
                                           reserved, item.root);
    // Replacing: a name that a running conversion writes waits for it, so the later file of
    // the list wins, as it would one after another.
    return !m_reserved.contains(slot.output);
}

void RunQueue::launch(Slot &slot)
{
    const RunItem &item = m_items[size_t(slot.index)];
    // Reserved before the start, so the next file to be named already sees it as taken.
    m_reserved.insert(slot.output);
    // The converter makes the missing folders of its output; an interrupted run takes back
    // those it leaves empty.
    for (QString folder = QFileInfo(slot.output).absolutePath();
         !QFileInfo(folder).exists() && !QFileInfo(folder).isSymLink() && !m_missingFolders.contains(folder);
         folder = QFileInfo(folder).absolutePath()) {
        // With only /d there, /d/out/in adds /d/out/in and then /d/out. A folder already listed
        // ends the walk, as its missing parents were listed with it.
        m_missingFolders.append(folder);
        if (QFileInfo(folder).isRoot())
            break;
    }
    ++slot.attempts;
    slot.waitingForPassword = false;
    const QStringList arguments = core::ConverterArguments(m_mode, item.input, slot.output, m_settings)
                                  << core::OutputIntentArgument(m_settings);
    auto *job = new ConverterJob(m_converter, arguments, this);
    slot.job = job;
    Slot *raw = &slot;
    const int index = slot.index;
    connect(job, &ConverterJob::progress, this,
            [this, index](int done, int total) { emit itemProgress(index, done, total); });
    connect(job, &ConverterJob::warning, this,
            [this, index](const QString &line) { emit itemWarning(index, line); });
    // The raw pointer stays good until then: stop() and skip() drop only slots without a running
    // job.
    connect(job, &ConverterJob::finished, this,
            [this, raw](const JobOutcome &outcome) { jobEnded(raw, outcome); });
    // Emitted again for each new start of the same file, possibly with another name.
    emit itemStarted(index, slot.output);
    job->start(slot.password);
}

void RunQueue::jobEnded(Slot *slot, const JobOutcome &outcome)
{
    ConverterJob *job = std::exchange(slot->job, nullptr);
    // Read before release(), which may delete the job.
    const bool killed = job->wasKilled();
    job->release();
    m_reserved.remove(slot->output);
    const int index = slot->index;
    const bool crashed = outcome.end == JobOutcome::End::Crashed;
    const int code = outcome.exitCode;
    const QString said = !outcome.errorLine.isEmpty() ? outcome.errorLine : outcome.lastLine;

    // This file gets converterCannotStart() instead of itemFinished(), and is not counted in
    // m_done.
    if (outcome.end == JobOutcome::End::FailedToStart) {
        dropSlot(slot);
        // Every further file would fail alike: start none, let the running ones end.
        m_cannotStart = true;
        emit converterCannotStart(index, outcome.startError);
        finishIfDone();
        return;
    }
    if (m_stopping) {
        if (killed)
            removeLeftovers(*slot);
        // A converter that was done before the stop reached it still counts as converted. The
        // others end without itemFinished().
        const bool written = !crashed && code == core::ExitDone
            && core::OutputWritten(slot->output, m_mode, m_settings.ImageFormat);
        const QString output = slot->output;
        dropSlot(slot);
        if (written)
            finishItem(index, {ItemResult::Failure::None, output, {}, 0});
        finishIfDone();
        return;
    }
    if (!crashed && code == core::ExitNeedsPassword && m_askPasswords) {
        slot->waitingForPassword = true;
        emit passwordNeeded(index);
        return;
    }
    // Another run took the name after it was chosen; the converter wrote nothing. Name again.
    if (!crashed && code == core::ExitTaken && slot->attempts <= MaxNameAttempts) {
        // attempts is 1 after the first start, so without password tries a file is named again up
        // to 100 times. After that the exit code becomes NamesTaken below.
        try {
            // The name just given up is free for us again only if its taker goes away.
            nameOutput(*slot);
        } catch (const core::Error &e) {
            dropSlot(slot);
            finishItem(index, {ItemResult::Failure::NotConvertible, {}, e.message(), 0});
            startMore();
            finishIfDone();
            return;
        }
        launch(*slot);
        return;
    }

    // A crash is tested first, as the exit code then says nothing. The output is looked for only
    // after a successful exit.
    ItemResult result{ItemResult::Failure::None, slot->output, said, code};
    if (crashed)
        result.failure = ItemResult::Failure::Crashed;
    else if (code == core::ExitTaken)
        result.failure = ItemResult::Failure::NamesTaken;
    else if (code != core::ExitDone)
        result.failure = ItemResult::Failure::ExitCode;
    else if (!core::OutputWritten(slot->output, m_mode, m_settings.ImageFormat))
        result.failure = ItemResult::Failure::NoOutput;
    dropSlot(slot);
    finishItem(index, result);
    startMore();
    finishIfDone();
}

void RunQueue::retry(int index, const QByteArray &password)
{
    Slot *slot = slotOf(index);
    if (!slot || !slot->waitingForPassword || m_stopping)
        return;
    slot->password.fill('\0');
    slot->password = password;
    launch(*slot);
}

void RunQueue::skip(int index, const QString &reason)
{
    Slot *slot = slotOf(index);
    if (!slot || !slot->waitingForPassword)
        return;
    dropSlot(slot);
    finishItem(index, {ItemResult::Failure::NotConvertible, {}, reason, 0});
    startMore();
    finishIfDone();
}

// The slot must be in m_slots, and no pointer to it may be used afterwards.
void RunQueue::dropSlot(Slot *slot)
{
    m_slots.erase(std::find(m_slots.begin(), m_slots.end(), slot));
    delete slot;
}

void RunQueue::finishItem(int index, const ItemResult &result)
{
    // Counted first, so a handler of the signal that reads finishedCount() finds this file
    // included.
    ++m_done;
    emit itemFinished(index, result);
}

void RunQueue::stop()
{
    if (m_finished)
        return;
    const bool again = m_stopping;
    m_stopping = true;
    // Files waiting for a password have no converter: they simply end.
    for (size_t i = m_slots.size(); i-- > 0;) {
        // Going backwards, an erased slot does not shift those still to be looked at.
        if (!m_slots[i]->job)
            dropSlot(m_slots[i]);
    }
    for (Slot *slot : m_slots)
        slot->job->stop(again ? 0 : m_graceMs);
    // Called before start(), this does nothing; start() then launches no file and emits
    // finished(true).
    finishIfDone();
}

void RunQueue::finishIfDone()
{
    if (m_finished || !m_started || !m_slots.empty())
        return;
    if (!m_stopping && !m_cannotStart && m_next < m_items.size())
        return;
    // Set before the signal, so finished() goes out once even if a handler calls stop().
    m_finished = true;
    if (m_stopping)
        removeEmptyFolders();
    emit finished(m_stopping);
}

void RunQueue::removeEmptyFolders()
{
    // Deepest first; rmdir takes only an empty folder, so anything put there stays.
    std::sort(m_missingFolders.begin(), m_missingFolders.end(),
              [](const QString &a, const QString &b) { return a.size() > b.size(); });
    // A folder's path is longer than its parent's, so out/in/sub goes before out/in, which may be
    // empty only then.
    for (const QString &folder : std::as_const(m_missingFolders))
        QDir().rmdir(folder);
}

void RunQueue::removeLeftovers(const Slot &slot) const
{
    // A converter that had to be killed could not remove its own temporary files.
    const QFileInfo info(slot.output);
    QDir folder = info.dir();
    // Without the Hidden flag QDir would leave out names that begin with a dot.
    const QStringList parts = folder.entryList(
        core::UnfinishedOutputFilters(slot.output, m_mode, m_settings.ImageFormat),
        QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : parts)
        folder.remove(name);
}

} // namespace run
