#pragma once
#include "core/Settings.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>

class QSoundEffect;
class QWidget;
class ConversionListModel;
class TFormPassword;
class TProgressForm;
namespace run {
class RunQueue;
struct ItemResult;
}

// The window's side of a run: the run engine converts every row of the list, in list order, one
// converter at a time; this shows the progress window, asks for passwords, marks the rows and
// gives the completion notices. The main window is disabled while a run is in progress.
class BatchRun : public QObject {
    Q_OBJECT
public:
    BatchRun(QWidget *mainWindow, ConversionListModel *list, QObject *parent = nullptr);
    ~BatchRun() override;

    // Begins a run in the conversion mode ("WORD", "EXCEL", "HTML", "IMAGE", "MultipageTIFF")
    // with these settings, which the run keeps as they are now.
    void start(const QString &mode, const core::Settings &settings);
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
    void ButtonStopClick();
    void itemStarted(int index, const QString &output);
    void itemFinished(int index, const run::ItemResult &result);
    void cannotStart(const QString &message);
    void markRow(int index, bool ok, const QString &reason);
    void detachQueue();
    void endRun();
    void giveCompletionNotices();
    void playDoneSound();
    QString outputFolderToOpen() const;
    QString failureSummary() const;
    void finishRun();
    // The file's text (empty: keep the current one); the gauge and the page count follow
    // the run's state when the window next takes them.
    void showProgress(const QString &text);
    void applyProgress();

    // A converter that needs a password (exit code 4): the run's passwords are tried first,
    // then the run pauses and asks.
    void passwordNeeded(int index);
    void askForPassword(bool wrong);
    void passwordAnswered(TFormPassword *form, int choice);
    void startRowWithoutPassword();
    void forgetRunPasswords();

    QPointer<QWidget> m_mainWindow;
    ConversionListModel *m_list;
    TProgressForm *m_progressForm;
    run::RunQueue *m_queue = nullptr;   // the run in progress
    core::Settings m_settings;          // ... and its settings
    bool m_running = false;
    QString m_mode;
    int FCurrentIndex = 0;
    int m_failed = 0;
    int m_graceMs = 3000;
    int m_pagesDone = 0;
    int m_pageCount = 0;         // 0 until the converter says how many pages it converts
    int m_gaugeScale = 1;        // gauge steps per file
    QSoundEffect *m_sound = nullptr;
    std::function<void(const QString &)> m_openFolder;
    QTimer m_paintTimer;
    QElapsedTimer m_sinceShown;
    QString m_pendingText;

    // Passwords given with "Use for the remaining protected files of this run" that opened
    // their file. Memory only, cleared when the run ends.
    QStringList m_runPasswords;
    QString m_password;            // on the current row's converter's standard input; empty: none
    qsizetype m_nextRunPassword = 0;
    bool m_passwordTyped = false;  // m_password was typed for this row
    bool m_keepPassword = false;   // ... with "use for the remaining" ticked
    QPointer<TFormPassword> m_passwordForm;
};
