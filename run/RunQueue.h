#pragma once
#include "core/Settings.h"
#include "run/ConverterJob.h"

#include <QByteArray>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <vector>

namespace run {

// One file of a run.
struct RunItem {
    QString input;     // full path
    QString root;      // the folder it was added under (folder structure), empty for a single file
    QString problem;   // why it cannot be converted at all; empty when it can
};

// How one file of a run ended.
struct ItemResult {
    enum class Failure {
        None,
        NotConvertible,  // no converter started: `detail` says why (a problem, no output name, skipped)
        Crashed,         // the converter died by a signal; `detail`: what it said last
        ExitCode,        // it ended with `exitCode`; `detail`: its error line or its last line
        NamesTaken,      // every name tried was taken by other runs meanwhile
        NoOutput,        // it ended with 0 but wrote nothing
    };
    Failure failure = Failure::None;
    QString output;      // the name it was given (when one was)
    QString detail;
    int exitCode = 0;
    bool converted() const { return failure == Failure::None; }
};

// Why a file failed, for people: as a sentence ("The converter stopped unexpectedly.", the
// converter's own line as printed) for the window, or as a clause ("the converter stopped
// unexpectedly", its line without "error:") for a line of the command. Empty when converted.
enum class ReasonStyle { Sentence, Clause };
QString FailureReason(const ItemResult &result, ReasonStyle style);

// Converts a list of files with one converter per file, up to N at once, in list order. Names
// each output just before its converter starts (names of running conversions count as taken),
// names a file again when another run took its name meanwhile (exit code 5), and stops with a
// grace period. The settings are the run's own copy: nothing here reads a global.
class RunQueue : public QObject {
    Q_OBJECT
public:
    RunQueue(const QString &converter, const QString &mode, const core::Settings &settings,
             QObject *parent = nullptr);
    ~RunQueue() override;

    void setItems(std::vector<RunItem> items) { m_items = std::move(items); }
    void setJobs(int jobs) { m_jobs = qMax(1, jobs); }
    // Time the converters get after stop() to remove their unfinished output.
    void setStopGraceMs(int ms) { m_graceMs = ms; }
    // With it, a file that needs a password (exit code 4) waits in its slot for retry() or
    // skip() after passwordNeeded(); without it, it fails like any other exit code.
    void setAskForPasswords(bool ask) { m_askPasswords = ask; }

    const std::vector<RunItem> &items() const { return m_items; }
    const core::Settings &settings() const { return m_settings; }
    int finishedCount() const { return m_done; }
    bool isStopping() const { return m_stopping; }

    void start();
    // Stops the running converters (a second call kills them) and starts no more; finished(true)
    // follows once every converter has ended.
    void stop();
    // For the file waiting after passwordNeeded(): start it again with this password, or give
    // it up with this reason.
    void retry(int index, const QByteArray &password);
    void skip(int index, const QString &reason);

signals:
    void itemStarted(int index, const QString &output);
    void itemProgress(int index, int done, int total);
    void itemWarning(int index, const QString &line);
    void itemFinished(int index, const run::ItemResult &result);
    void passwordNeeded(int index);
    // The converter program could not be started; no further file starts.
    void converterCannotStart(int index, const QString &message);
    void finished(bool stopped);

private:
    struct Slot;
    void startMore();
    bool nameOutput(Slot &slot);
    void launch(Slot &slot);
    void jobEnded(Slot *slot, const JobOutcome &outcome);
    void finishItem(int index, const ItemResult &result);
    Slot *slotOf(int index) const;
    void dropSlot(Slot *slot);
    void finishIfDone();
    void removeLeftovers(const Slot &slot) const;
    void removeEmptyFolders();

    QString m_converter;
    QString m_mode;
    core::Settings m_settings;
    std::vector<RunItem> m_items;
    int m_jobs = 1;
    int m_graceMs = 3000;
    bool m_askPasswords = false;
    size_t m_next = 0;
    int m_done = 0;
    bool m_started = false;
    bool m_stopping = false;
    bool m_cannotStart = false;
    bool m_finished = false;
    std::vector<Slot *> m_slots;   // files started and not finished, in list order
    QSet<QString> m_reserved;      // their output names
    QStringList m_missingFolders;  // output folders that did not exist when a converter started
};

} // namespace run

Q_DECLARE_METATYPE(run::ItemResult)
