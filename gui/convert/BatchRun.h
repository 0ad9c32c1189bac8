#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>

class QProcess;
class QSoundEffect;
class QWidget;
class ConversionListModel;
class TFormPassword;
class TProgressForm;

// Converts every row of the list, in list order, by starting the converter once per row.
// One converter runs at a time; the main window is disabled while a run is in progress.
class BatchRun : public QObject {
    Q_OBJECT
public:
    BatchRun(QWidget *mainWindow, ConversionListModel *list, QObject *parent = nullptr);
    ~BatchRun() override;

    // Begins a run in the conversion mode ("WORD", "EXCEL", "HTML", "IMAGE", "MultipageTIFF").
    void start(const QString &mode);
    // Ends a run in progress as Cancel does (nothing when idle); the main window calls it when
    // it is closed during a run.
    void cancel() { ButtonStopClick(); }
    bool isRunning() const { return m_running; }
    TProgressForm *progressForm() const { return m_progressForm; }

    // Rows that failed in the current or last run.
    int failedCount() const { return m_failed; }

    // How the output folder is opened after the completion dialog; ShellServices by default.
    // Tests replace it so that no file manager starts.
    void setFolderOpener(std::function<void(const QString &)> opener);

    // Time the converter gets after Cancel to remove its unfinished output before it, and every
    // process it started, is killed.
    void setCancelGraceMs(int ms) { m_graceMs = ms; }

signals:
    void runFinished();
    // Emitted when the completion sound is asked for (whether or not a device plays it).
    void completionSoundStarted(const QString &path);

private:
    void ConvertCurrentFile();
    void ButtonStopClick();
    void processEnded(QProcess *process, bool crashed, int exitCode);
    void processFailedToStart(QProcess *process);
    void markRow(bool ok, const QString &reason);
    void nextRowOrFinish();
    void endRun();
    void giveCompletionNotices();
    void playDoneSound();
    QString outputFolderToOpen() const;
    QString failureSummary() const;
    void releaseProcess(QProcess *process, bool stop);
    void collectOutput(QProcess *process);
    void keepLine(const QByteArray &line);
    QString lastErrorLine() const;
    void finishRun();
    // The file's text (empty: keep the current one); the gauge and the page count follow
    // the run's state when the window next takes them.
    void showProgress(const QString &text);
    void applyProgress();

    void stopGroup(qint64 group);

    // A converter that needs a password (exit code 4): the run's passwords are tried first,
    // then the run pauses and asks.
    void passwordNeeded();
    void askForPassword(bool wrong);
    void passwordAnswered(TFormPassword *form, int choice);
    void startRowWithoutPassword();
    void forgetRunPasswords();

    QPointer<QWidget> m_mainWindow;
    ConversionListModel *m_list;
    TProgressForm *m_progressForm;
    QProcess *m_process = nullptr;
    bool m_running = false;
    QString m_mode;
    int FCurrentIndex = 0;
    int m_failed = 0;
    int m_nameRetries = 0;       // times the current row was named again after exit code 5
    int m_graceMs = 3000;
    QString m_outputPath;
    QStringList m_lastLines;     // the converter's last lines, for a failure without an error line
    QString m_lastError;         // its last "error:" line
    int m_pagesDone = 0;
    int m_pageCount = 0;         // 0 until the converter says how many pages it converts
    int m_recognizingPage = 0;   // the page whose text is being recognised, 0: none
    int m_gaugeScale = 1;        // gauge steps per file
    QByteArray m_partialLine;
    QSoundEffect *m_sound = nullptr;
    std::function<void(const QString &)> m_openFolder;
    QTimer m_paintTimer;
    QElapsedTimer m_sinceShown;
    QString m_pendingText;
    // Process groups told to stop and not yet killed; each converter runs in a group of its own.
    QList<qint64> m_stoppingGroups;
    QElapsedTimer m_sinceLastStop;

    // Passwords given with "Use for the remaining protected files of this run" that opened
    // their file. Memory only, cleared when the run ends.
    QStringList m_runPasswords;
    QString m_password;            // on the current row's converter's standard input; empty: none
    qsizetype m_nextRunPassword = 0;
    bool m_passwordTyped = false;  // m_password was typed for this row
    bool m_keepPassword = false;   // ... with "use for the remaining" ticked
    QPointer<TFormPassword> m_passwordForm;
};
