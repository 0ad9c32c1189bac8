#pragma once
#include "core/Settings.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <map>
#include <vector>

namespace run {
class RunQueue;
struct ItemResult;
}

// One run of `pdfbatch --convert`: the run engine converts, this reports on standard error.
// Emits finished() with the exit code.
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

    void setInputs(std::vector<Input> inputs);
    void setJobs(int jobs);
    void setQuiet(bool quiet) { m_quiet = quiet; }
    // One updating line with the page progress; only for a terminal.
    void setLiveProgress(bool live) { m_live = live; }

    void start();
    // Ctrl+C: stop the running converters, which remove their unfinished output, end with 130.
    // A second call kills them at once.
    void interrupt();

    // Writes at once, unbuffered, in the terminal's encoding. A closed or full standard error
    // never stops the run.
    static void writeError(const QString &text);
    static void writeError(const QByteArray &bytes);

signals:
    void finished(int exitCode);

private:
    struct Pages {
        int done = 0;
        int total = 0;
    };
    void itemFinished(int index, const run::ItemResult &result);
    void cannotStart(int index, const QString &message);
    void report(bool ok, const Input &input, const QString &detail);
    void queueFinished(bool stopped);
    void showLiveProgress(bool force = false);
    void clearLiveProgress();
    void writeLine(const QString &line);

    QString m_converter;
    run::RunQueue *m_queue;
    std::vector<Input> m_inputs;
    bool m_quiet = false;
    bool m_live = false;
    int m_done = 0;
    int m_converted = 0;
    int m_failed = 0;
    bool m_finished = false;
    std::map<int, Pages> m_pages;   // files converting now
    QTimer m_liveTimer;
    QElapsedTimer m_sinceLive;
    QElapsedTimer m_clock;
    int m_liveWidth = 0;   // characters of the live line on screen
};
