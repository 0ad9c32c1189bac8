/*
 * Drives one conversion run from the window's side. start() copies the settings, turns the rows
 * into queue items and blocks the main window; the queue's signals then update the progress
 * window, the rows and the password state. A run ends by finishing, by being cancelled or because
 * the converter cannot start, and all three ways pass through endRun() and emit runFinished(). An
 * item's index is its row number, so the list must stay unchanged during a run. With one job at a
 * time, a single current index and a single password are enough.
 */
#include "convert/BatchRun.h"

#include "common/BusyCursor.h"
#include "common/ErrorBox.h"
#include "common/ShellServices.h"
#include "convert/TFormOpenOutputConfirmation.h"
#include "convert/TFormPassword.h"
#include "convert/TProgressForm.h"
#include "core/FileNameText.h"
#include "core/Globals.h"
#include "core/OutputNaming.h"
#include "core/PathUtils.h"
#include "core/WindowPlacement.h"
#include "list/ConversionListModel.h"
#include "run/RunQueue.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QSoundEffect>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <algorithm>
#include <limits>

namespace {

// The progress window takes new texts at most this often: with fast conversions, laying out and
// painting every row's text would cost more than starting its converter, and nobody can read it.
constexpr int ProgressTextMs = 40;

} // namespace

BatchRun::BatchRun(QWidget *mainWindow, ConversionListModel *list, QObject *parent)
    : QObject(parent),
      m_mainWindow(mainWindow),
      m_list(list),
      m_progressForm(new TProgressForm(mainWindow)),
      m_openFolder([](const QString &folder) { OpenFolder(folder); })
{
    m_progressForm->hide();
    connect(m_progressForm, &TProgressForm::cancelRequested, this, &BatchRun::ButtonStopClick);
    m_paintTimer.setSingleShot(true);
    m_paintTimer.setInterval(ProgressTextMs);
    connect(&m_paintTimer, &QTimer::timeout, this, &BatchRun::applyProgress);
}

BatchRun::~BatchRun()
{
    // The program is closing: each converter told to stop gets the rest of its grace to remove
    // its unfinished output, then whatever is left of its group is killed (the queues, children
    // of this object, see to it), so nothing of a run outlives the program.
    if (m_queue)
        m_queue->stop();
    // A queue left behind by a cancelled run is no longer m_queue but still a child, so it is
    // found here too.
    for (run::RunQueue *queue : findChildren<run::RunQueue *>())
        delete queue;
    delete m_progressForm;
}

void BatchRun::setFolderOpener(std::function<void(const QString &)> opener)
{
    m_openFolder = std::move(opener);
}

// Does nothing while a run is in progress or when the list is empty, and emits no runFinished()
// then. Later code relies on at least one row: the gauge scale divides by the count, and
// outputFolderToOpen() takes the last row.
void BatchRun::start(const QString &mode, const core::Settings &settings)
{
    if (m_running || !m_list || m_list->count() == 0)
        return;
    m_running = true;
    m_mode = mode;
    m_settings = settings;
    m_failed = 0;
    // Files make the gauge's big steps; pages move it within the current file's step.
    m_gaugeScale = std::max(1, std::min(1000, std::numeric_limits<int>::max() / m_list->count()));
    m_progressForm->sGauge()->setMinimum(0);
    m_progressForm->sGauge()->setMaximum(m_list->count() * m_gaugeScale);
    m_progressForm->sGauge()->setValue(0);
    m_progressForm->LabelPages()->clear();
    m_progressForm->showOver(m_mainWindow);
    if (m_mainWindow)
        m_mainWindow->setEnabled(false);
    FCurrentIndex = 0;
    startRowWithoutPassword();

    std::vector<run::RunItem> items;
    for (int row = 0; row < m_list->count(); ++row) {
        // An escaped name names no file: refuse it rather than convert another one.
        items.push_back({core::AddTrailingBackslash(m_list->folder(row)) + m_list->fileName(row),
                         m_list->root(row),
                         m_list->hasExactName(row) ? QString() : core::NotUtf8NameReason()});
    }
    m_queue = new run::RunQueue(core::AddTrailingBackslash(core::ProgramFolder()) + QStringLiteral("Convert.dll"),
                                mode, settings, this);
    m_queue->setItems(std::move(items));
    // More than one job would mix up FCurrentIndex and the password members, which describe a
    // single row.
    m_queue->setJobs(1);
    m_queue->setStopGraceMs(m_graceMs);
    m_queue->setAskForPasswords(true);
    connect(m_queue, &run::RunQueue::itemStarted, this, &BatchRun::itemStarted);
    connect(m_queue, &run::RunQueue::itemProgress, this, [this](int index, int done, int total) {
        FCurrentIndex = index;
        m_pagesDone = done;
        m_pageCount = total;
        showProgress({});
    });
    connect(m_queue, &run::RunQueue::itemFinished, this, &BatchRun::itemFinished);
    connect(m_queue, &run::RunQueue::passwordNeeded, this, &BatchRun::passwordNeeded);
    connect(m_queue, &run::RunQueue::converterCannotStart, this,
            [this](int, const QString &message) { cannotStart(message); });
    // A stopped queue gets no completion notices; the code that stops it ends the run itself.
    connect(m_queue, &run::RunQueue::finished, this, [this](bool stopped) {
        if (!stopped)
            finishRun();
    });
    m_queue->start();
}

void BatchRun::itemStarted(int index, const QString &output)
{
    FCurrentIndex = index;
    m_pageCount = 0;
    const QString input = m_queue->items()[size_t(index)].input;
    // Both names go in with one arg() call, which replaces in a single pass, so a "%2" inside the
    // input's name is left alone.
    showProgress(QStringLiteral("Convert file \"%1\" to \"%2\", please wait...")
                     .arg(core::ShownOnOneLine(input), core::ShownOnOneLine(output)));
}

void BatchRun::itemFinished(int index, const run::ItemResult &result)
{
    FCurrentIndex = index;
    m_pageCount = 0;
    // A password is kept for later rows only after it has opened its file, and only if the user
    // typed it and ticked the box. This must come before startRowWithoutPassword(), which clears
    // it.
    if (result.converted() && m_passwordTyped && m_keepPassword && !m_runPasswords.contains(m_password))
        m_runPasswords.append(m_password);
    markRow(index, result.converted(), run::FailureReason(result, run::ReasonStyle::Sentence));
    startRowWithoutPassword();
    showProgress({});
}

void BatchRun::cannotStart(const QString &message)
{
    const QString text = QStringLiteral("The converter could not be started:\n%1\n\n%2")
                             .arg(QDir::toNativeSeparators(core::AddTrailingBackslash(core::ProgramFolder())
                                                           + QStringLiteral("Convert.dll")),
                                  message);
    // The run is ended before the box opens, because the box blocks until it is closed and the
    // main window would stay disabled behind the progress window.
    detachQueue();
    endRun();
    ShowErrorBox(m_mainWindow, text);
    emit runFinished();
}

void BatchRun::markRow(int index, bool ok, const QString &reason)
{
    if (ok) {
        m_list->setStatus(index, ConversionListModel::StatusConverted, {});
    } else {
        ++m_failed;
        m_list->setStatus(index, ConversionListModel::StatusFailed, reason);
    }
}

void BatchRun::detachQueue()
{
    // The queue finishes stopping on its own and then goes away; this run is over for the window.
    run::RunQueue *queue = std::exchange(m_queue, nullptr);
    if (!queue)
        return;
    // Disconnected before stop(), so late results cannot mark rows or touch a following run. The
    // deletion is connected before stop() as well, in case the queue finishes at once.
    disconnect(queue, nullptr, this, nullptr);
    connect(queue, &run::RunQueue::finished, queue, &QObject::deleteLater);
    queue->stop();
}

void BatchRun::finishRun()
{
    if (m_queue) {
        // This runs inside the queue's own finished signal, so the queue may not be deleted
        // directly.
        m_queue->deleteLater();
        m_queue = nullptr;
    }
    // endRun() leaves m_failed and m_settings alone, and the notices read both. They are modal, so
    // runFinished() goes out only after the user has closed them.
    endRun();
    giveCompletionNotices();
    emit runFinished();
}

void BatchRun::showProgress(const QString &text)
{
    if (!text.isEmpty())
        m_pendingText = text;
    if (m_paintTimer.isActive())
        return;   // the newest texts go out when it fires
    // If the window was painted at 0 ms, a text at 10 ms starts the timer and one at 30 ms only
    // replaces it; the newer text appears at about 50 ms. The very first text is shown at once, as
    // m_sinceShown is not yet valid.
    if (m_sinceShown.isValid() && m_sinceShown.elapsed() < ProgressTextMs) {
        m_paintTimer.start();
        return;
    }
    applyProgress();
}

void BatchRun::applyProgress()
{
    m_paintTimer.stop();
    if (!m_pendingText.isEmpty())
        m_progressForm->LabelConvertInfo()->setText(m_pendingText);
    // File k of n: k/n of the gauge; at page N of M: (k - 1 + N/M)/n.
    const int file = FCurrentIndex + 1;
    int value = file * m_gaugeScale;
    QString pages;
    if (m_pageCount > 0) {
        // File 2 at page 3 of 12 with 1000 steps per file: 1000 + 1000 * 3 / 12 = 1250. The
        // product is taken in 64 bits so that a large page number cannot overflow it.
        value = (file - 1) * m_gaugeScale + int(qint64(m_gaugeScale) * m_pagesDone / m_pageCount);
        pages = QStringLiteral("Page %1 of %2").arg(m_pagesDone).arg(m_pageCount);
    }
    m_progressForm->sGauge()->setValue(value);
    m_progressForm->LabelPages()->setText(pages);
    m_sinceShown.start();
}

void BatchRun::endRun()
{
    // A tick still pending would otherwise write the old run's progress into the hidden window.
    m_paintTimer.stop();
    m_pendingText.clear();
    m_running = false;
    forgetRunPasswords();
    if (m_mainWindow)
        m_mainWindow->setEnabled(true);
    m_progressForm->hide();
}

// Returns without waiting for the converter: the detached queue stops in the background while the
// window is usable again. No completion notices are given.
void BatchRun::ButtonStopClick()
{
    if (!m_running)
        return;
    if (m_passwordForm) {
        // Closing the main window while the run waits for a password.
        disconnect(m_passwordForm, nullptr, this, nullptr);
        delete m_passwordForm;
    }
    detachQueue();
    endRun();
    emit runFinished();
}

// Only the last row's folder is opened, even when the rows wrote to several folders.
QString BatchRun::outputFolderToOpen() const
{
    const core::Settings &s = m_settings;
    const int last = m_list->count() - 1;
    if (s.OutputSameAsInput)
        return core::AddTrailingBackslash(m_list->folder(last));
    // The last row's real target, as with output beside the input.
    if (s.KeepFolderStructure && !s.OutputFolder.isEmpty())
        return core::OutputFolderFor(m_list->filePath(last), m_list->root(last), s);
    return s.OutputFolder;
}

QString BatchRun::failureSummary() const
{
    return QStringLiteral("%1 of %2 files could not be converted.").arg(m_failed).arg(m_list->count());
}

void BatchRun::playDoneSound()
{
    const QString path = core::AddTrailingBackslash(core::ProgramFolder()) + QStringLiteral("done.wav");
    if (!QFileInfo(path).isFile())
        return;   // no sound file: silence
    if (!m_sound)
        m_sound = new QSoundEffect(this);
    // play() returns at once, so the effect is a member: a local one would be destroyed before it
    // could be heard. It is created on first use and reused by later runs.
    m_sound->setSource(QUrl::fromLocalFile(path));
    m_sound->play();   // without a sound device nothing is heard and nothing is reported
    emit completionSoundStarted(path);
}

// One notice at most: the open-folder question if the settings ask for it, else a message along
// with the sound, else a warning if rows failed. A silent run without failures says nothing. The
// sound is started before the dialog because exec() blocks.
void BatchRun::giveCompletionNotices()
{
    const core::Settings &s = m_settings;
    if (s.PromptOpenOuput) {
        if (s.PlayASoundWhenFinished)
            playDoneSound();
        TFormOpenOutputConfirmation dialog(m_mainWindow);   // centred over it when shown
        // With 2 failures in 5 rows this reads "Conversion is complete, but 2 of 5 files could not
        // be converted. Do you want to open output folder?".
        if (m_failed > 0)
            dialog.setMessage(QStringLiteral("Conversion is complete, but %1 Do you want to open output folder?")
                                  .arg(failureSummary()));
        dialog.LoadFromSettings();
        if (dialog.exec() == QDialog::Accepted) {
            dialog.SaveToSettings();
            BusyCursorScope busy;
            if (m_openFolder)
                m_openFolder(outputFolderToOpen());
        }
    } else if (s.PlayASoundWhenFinished) {
        playDoneSound();
        if (m_failed > 0)
            QMessageBox::warning(m_mainWindow, core::ApplicationTitle(),
                                 QStringLiteral("Conversion is complete. ") + failureSummary());
        else
            QMessageBox::information(m_mainWindow, core::ApplicationTitle(),
                                     QStringLiteral("Conversion is complete."));
    } else if (m_failed > 0) {
        // Failed rows are never reported by their pictures alone.
        QMessageBox::warning(m_mainWindow, core::ApplicationTitle(), failureSummary());
    }
}

void BatchRun::startRowWithoutPassword()
{
    m_password.fill(QChar(0));
    m_password.clear();
    // Every row tries the run's kept passwords again from the first one.
    m_nextRunPassword = 0;
    m_passwordTyped = false;
}

void BatchRun::forgetRunPasswords()
{
    for (QString &password : m_runPasswords)
        password.fill(QChar(0));
    m_runPasswords.clear();
    startRowWithoutPassword();
    m_keepPassword = false;
}

void BatchRun::passwordNeeded(int index)
{
    FCurrentIndex = index;
    // With two kept passwords, the first two requests for a row retry with one each, and the third
    // falls through to the question. Clearing m_passwordTyped keeps a failed kept password from
    // being shown to the user as a wrong entry.
    if (m_nextRunPassword < m_runPasswords.size()) {
        m_password = m_runPasswords.at(m_nextRunPassword++);
        m_passwordTyped = false;
        m_queue->retry(index, m_password.toUtf8());
        return;
    }
    const bool wrong = m_passwordTyped;
    // Asked from the event loop, not from inside the finished process's signal.
    QTimer::singleShot(0, this, [this, wrong] {
        // The run may have been cancelled before the event loop gets here, so its state is tested
        // again.
        if (m_running && m_queue && !m_passwordForm)
            askForPassword(wrong);
    });
}

void BatchRun::askForPassword(bool wrong)
{
    auto *form = new TFormPassword(m_progressForm);
    form->setFile(core::AddTrailingBackslash(m_list->folder(FCurrentIndex)) + m_list->fileName(FCurrentIndex));
    form->setWrongPassword(wrong);
    form->setUseForRemaining(m_keepPassword);
    form->setWindowModality(Qt::ApplicationModal);
    connect(form, &QDialog::finished, this, [this, form](int choice) { passwordAnswered(form, choice); });
    m_passwordForm = form;
    // Shown without exec(), so the answer arrives through the finished signal. The form is moved
    // after show() because the size of its window frame is not reliably known earlier.
    form->show();
    if (m_mainWindow)
        form->move(core::CentredOver(m_mainWindow->frameGeometry(), form->frameGeometry().size()));
}

void BatchRun::passwordAnswered(TFormPassword *form, int choice)
{
    const QString password = form->password();
    const bool keep = form->useForRemaining();
    // Cleared before the switch, because CancelRun leads to ButtonStopClick(), which deletes
    // m_passwordForm at once; this form is still emitting its signal and may only go through
    // deleteLater().
    m_passwordForm = nullptr;
    form->deleteLater();
    if (!m_running || !m_queue)
        return;
    m_keepPassword = keep;
    switch (choice) {
    case TFormPassword::ConvertFile:
        m_password = password;
        // Set before the retry, so that a further request for this row counts as a wrong password
        // and a success can be kept by itemFinished().
        m_passwordTyped = true;
        m_queue->retry(FCurrentIndex, m_password.toUtf8());
        return;
    case TFormPassword::CancelRun:
        ButtonStopClick();
        return;
    default:
        // Any other way of closing the form skips just this row, and the run goes on.
        m_queue->skip(FCurrentIndex, QStringLiteral("This file needs a password to be opened and was skipped."));
        return;
    }
}
