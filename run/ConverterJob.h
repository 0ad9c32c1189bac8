#pragma once
#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

class QProcess;

namespace run {

// How one converter process ended.
struct JobOutcome {
    enum class End { Exited, Crashed, FailedToStart };
    End end = End::Exited;
    int exitCode = -1;
    bool stopped = false;   // ended after stop() or kill()
    QString errorLine;      // its last "error: ..." line on stderr, as printed
    QString lastLine;       // its last other line (stderr, or stdout other than progress)
    QString startError;     // why it could not be started
};

// One converter process: started in a process group of its own, the password (if any) on its
// standard input and nowhere else, its progress/warning/error lines read as they come, and
// stopped with a grace period that reaches every process it started.
class ConverterJob : public QObject {
    Q_OBJECT
public:
    ConverterJob(const QString &program, const QStringList &arguments, QObject *parent = nullptr);
    // A converter still running is stopped: the rest of its grace to clean up, then killed.
    ~ConverterJob() override;

    // Starts it; a password goes through a pipe that is closed after one line, otherwise the
    // converter's input is the null device. finished() follows, also when it cannot start.
    void start(const QByteArray &password = {});

    // SIGTERM to the whole group, SIGKILL to what is left after graceMs. A second call kills now.
    void stop(int graceMs);

    bool isRunning() const;
    // Whether the group had to be killed: its staged files may be left behind.
    bool wasKilled() const { return m_killed; }
    const QString &program() const { return m_program; }

    // Deletes the object once its process has ended and no process of its group is left
    // (or the grace is over).
    void release();

signals:
    void progress(int done, int total);
    void warning(const QString &line);
    void finished(const run::JobOutcome &outcome);

private:
    void readStdout();
    void readStderr();
    void takeLine(const QByteArray &line, bool fromStderr);
    void ended(int exitCode, bool crashed);
    void killGroup();
    bool groupAlive() const;

    QString m_program;
    QStringList m_arguments;
    QProcess *m_process = nullptr;
    qint64 m_group = 0;
    QByteArray m_outRest;
    QByteArray m_errRest;
    JobOutcome m_outcome;
    bool m_ended = false;
    bool m_stopping = false;
    bool m_killed = false;
    bool m_released = false;
    int m_graceMs = 0;
    QElapsedTimer m_sinceStop;
    QTimer m_killTimer;
};

} // namespace run

Q_DECLARE_METATYPE(run::JobOutcome)
