#pragma once
#include "core/Settings.h"

#include <QElapsedTimer>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <memory>
#include <vector>

class QProcess;

// One run of `pdfbatch --convert`: converts the listed inputs with up to `jobs` converters at once and
// reports on standard error. Emits finished() with the exit code.
class HeadlessConvert : public QObject {
    Q_OBJECT
public:
    struct Input {
        QString shown;     // as the user named it (a folder's files: the folder as given + name)
        QString path;      // absolute
        QString problem;   // why it cannot be converted; empty when it can
        QString root;      // the folder named on the command line that it was found in, if any
    };

    HeadlessConvert(const QString &convertMode, const core::Settings &settings,
                    const QString &converterPath, QObject *parent = nullptr);
    ~HeadlessConvert() override;

    void setInputs(std::vector<Input> inputs) { m_inputs = std::move(inputs); }
    void setJobs(int jobs) { m_jobs = qMax(1, jobs); }
    void setQuiet(bool quiet) { m_quiet = quiet; }
    // One updating line with the page progress; only for a terminal.
    void setLiveProgress(bool live) { m_live = live; }

    void start();
    // Ctrl+C: stop the running converters, remove their unfinished output, end with 130.
    // A second call kills them at once.
    void interrupt();

    // Writes at once, unbuffered, in the terminal's encoding.
    static void writeError(const QString &text);

signals:
    void finished(int exitCode);

private:
    struct Job;
    void startMore();
    bool startJob(std::unique_ptr<Job> job);
    void jobEnded(Job *job, int exitCode, bool crashed);
    void jobFailedToStart(Job *job);
    void readOutput(Job *job);
    void readErrors(Job *job);
    void report(bool ok, const Input &input, const QString &detail);
    void finishIfDone();
    void finishInterrupted();
    void removeUnfinishedOutput(const Job &job);
    void signalJobs(int signal);
    void showLiveProgress(bool force = false);
    void clearLiveProgress();
    void writeLine(const QString &line);
    QString nameOutput(const Input &input, bool *waitForName);
    std::unique_ptr<Job> takeJob(Job *job);

    QString m_mode;
    core::Settings m_settings;
    QString m_converter;
    std::vector<Input> m_inputs;
    int m_jobs = 1;
    bool m_quiet = false;
    bool m_live = false;
    size_t m_next = 0;
    int m_done = 0;
    int m_converted = 0;
    int m_failed = 0;
    bool m_stopping = false;
    bool m_cannotStart = false;
    bool m_finished = false;
    std::vector<std::unique_ptr<Job>> m_running;
    QSet<QString> m_reserved;
    QTimer m_killTimer;
    QTimer m_liveTimer;
    QElapsedTimer m_sinceLive;
    QElapsedTimer m_clock;
    int m_liveWidth = 0;   // characters of the live line on screen
};
