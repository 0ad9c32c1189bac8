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
    bool isRunning() const { return m_running; }
    TProgressForm *progressForm() const { return m_progressForm; }

    // Rows that failed in the current or last run.
    int failedCount() const { return m_failed; }

    // How the output folder is opened after the completion dialog; ShellServices by default.
    // Tests replace it so that no file manager starts.
    void setFolderOpener(std::function<void(const QString &)> opener);

    // Time the converter gets after Cancel to remove its unfinished output before it is killed.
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
    bool outputWritten() const;
    void releaseProcess(QProcess *process, bool stop);
    void collectOutput(QProcess *process);
    void keepLine(const QByteArray &line);
    QString lastErrorLine() const;
    void finishRun();
    void showProgress(const QString &text, int position);
    void applyProgress();

    QPointer<QWidget> m_mainWindow;
    ConversionListModel *m_list;
    TProgressForm *m_progressForm;
    QProcess *m_process = nullptr;
    bool m_running = false;
    QString m_mode;
    int FCurrentIndex = 0;
    int m_failed = 0;
    int m_graceMs = 3000;
    QString m_outputPath;
    QStringList m_lastLines;
    QByteArray m_partialLine;
    QSoundEffect *m_sound = nullptr;
    std::function<void(const QString &)> m_openFolder;
    QTimer m_paintTimer;
    QElapsedTimer m_sinceShown;
    QString m_pendingText;
    int m_pendingPosition = 0;
};
