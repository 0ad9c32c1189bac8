#include "convert/BatchRun.h"

#include "common/BusyCursor.h"
#include "common/ErrorBox.h"
#include "common/ShellServices.h"
#include "convert/TFormOpenOutputConfirmation.h"
#include "convert/TFormPassword.h"
#include "convert/TProgressForm.h"
#include "core/ConverterArgs.h"
#include "core/ConverterOutput.h"
#include "core/Error.h"
#include "core/FileNameText.h"
#include "core/Globals.h"
#include "core/OutputFiles.h"
#include "core/OutputNaming.h"
#include "core/PathUtils.h"
#include "core/WindowPlacement.h"
#include "list/ConversionListModel.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QSoundEffect>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <algorithm>
#include <limits>

#include <signal.h>
#include <unistd.h>

namespace {

// Lines of converter output kept for the failure tooltip; the rest is dropped as it arrives.
constexpr int KeptLines = 8;
// A line longer than this is cut, so a converter that never ends a line cannot grow memory.
constexpr int MaxLineLength = 1024;
// The progress window takes new texts at most this often: with fast conversions, laying out and
// painting every row's text would cost more than starting its converter, and nobody can read it.
constexpr int ProgressTextMs = 40;
// The converter's exit code for a document it cannot open without a password.
constexpr int NeedsPasswordExitCode = 4;
// The converter's exit code when the output name, free when it started, was taken meanwhile by
// another writer (a second run into the same folder); it wrote nothing.
constexpr int NameTakenExitCode = 5;
// How often one row is named again before it fails.
constexpr int MaxNameRetries = 100;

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
    if (m_process)
        releaseProcess(m_process, true);
    // The program is closing: give converters told to stop the rest of their grace to remove
    // their unfinished output, then kill whatever is left of their groups, so nothing of a
    // run outlives the program.
    if (!m_stoppingGroups.isEmpty()) {
        const int left = int(std::max<qint64>(0, m_graceMs - m_sinceLastStop.elapsed()));
        for (QProcess *process : findChildren<QProcess *>())
            process->waitForFinished(left);
        for (qint64 group : std::as_const(m_stoppingGroups))
            ::kill(pid_t(-group), SIGKILL);
    }
    delete m_progressForm;
}

void BatchRun::setFolderOpener(std::function<void(const QString &)> opener)
{
    m_openFolder = std::move(opener);
}

void BatchRun::start(const QString &mode)
{
    if (m_running || !m_list || m_list->count() == 0)
        return;
    m_running = true;
    m_mode = mode;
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
    ConvertCurrentFile();
}

void BatchRun::ConvertCurrentFile()
{
    const core::Settings &settings = core::AppSettings();
    const QString &mode = m_mode;
    // Rows whose output cannot be named fail here one after another without a converter;
    // a loop rather than recursion, so a long list of such rows cannot exhaust the stack.
    for (;;) {
        const QString input = core::AddTrailingBackslash(m_list->folder(FCurrentIndex))
                              + m_list->fileName(FCurrentIndex);
        m_pageCount = 0;
        showProgress({});
        try {
            // An escaped name names no file: refuse it rather than convert another one.
            if (!m_list->hasExactName(FCurrentIndex))
                throw core::Error(core::NotUtf8NameReason());
            m_outputPath = core::MakeOutputFileName(input, core::OutputExtension(mode, settings), settings, {},
                                                    m_list->root(FCurrentIndex));
        } catch (const core::Error &e) {
            markRow(false, e.message());
            if (FCurrentIndex < m_list->count() - 1) {
                ++FCurrentIndex;
                continue;
            }
            finishRun();
            return;
        }
        showProgress(QStringLiteral("Convert file \"%1\" to \"%2\", please wait...")
                         .arg(core::ShownOnOneLine(input), core::ShownOnOneLine(m_outputPath)));

        m_lastLines.clear();
        m_lastError.clear();
        m_partialLine.clear();
        auto *process = new QProcess(this);
        process->setProcessChannelMode(QProcess::MergedChannels);
        process->setProgram(core::AddTrailingBackslash(core::ProgramFolder())
                            + QStringLiteral("Convert.dll"));
        process->setArguments(core::ConverterArguments(mode, input, m_outputPath, settings));
        connect(process, &QProcess::readyReadStandardOutput, this,
                [this, process] { collectOutput(process); });
        connect(process, &QProcess::finished, this,
                [this, process](int exitCode, QProcess::ExitStatus status) {
                    processEnded(process, status == QProcess::CrashExit, exitCode);
                });
        // Queued: the start failure may be reported from inside start(), and the error box
        // must not run a modal loop there.
        connect(process, &QProcess::errorOccurred, this,
                [this, process](QProcess::ProcessError error) {
                    if (error == QProcess::FailedToStart)
                        processFailedToStart(process);
                },
                Qt::QueuedConnection);
        m_process = process;
        // Without a password a converter that reads its input sees the end at once. A password
        // goes through a pipe only, never an argument or the environment.
        const bool withPassword = !m_password.isEmpty();
        if (!withPassword)
            process->setStandardInputFile(QProcess::nullDevice());
        // A group of its own, so Cancel reaches every process the converter starts.
        process->setChildProcessModifier([] { ::setpgid(0, 0); });
        process->start(withPassword ? QIODevice::ReadWrite : QIODevice::ReadOnly);
        if (process->processId() > 0)
            ::setpgid(pid_t(process->processId()), pid_t(process->processId()));   // either side may win
        if (withPassword && process->state() != QProcess::NotRunning) {
            QByteArray line = m_password.toUtf8() + '\n';
            process->write(line);
            process->closeWriteChannel();
            line.fill('\0');
        }
        return;
    }
}

void BatchRun::collectOutput(QProcess *process)
{
    const QByteArray data = process->readAllStandardOutput();
    if (process != m_process)
        return;
    qsizetype start = 0;
    for (;;) {
        const qsizetype nl = data.indexOf('\n', start);
        const QByteArray piece = data.mid(start, nl < 0 ? -1 : nl - start);
        if (m_partialLine.size() < MaxLineLength)
            m_partialLine += piece.left(MaxLineLength - m_partialLine.size());
        if (nl < 0)
            break;
        keepLine(m_partialLine);
        m_partialLine.clear();
        start = nl + 1;
    }
}

void BatchRun::keepLine(const QByteArray &line)
{
    if (line.startsWith("progress:")) {
        // Lines that do not parse are dropped: an older or odd converter shows no pages.
        if (const std::optional<core::PageProgress> p = core::ParseProgressLine(line)) {
            m_pagesDone = p->done;
            m_pageCount = p->total;
            showProgress({});
        }
        return;
    }
    const QString text = QString::fromUtf8(line).trimmed();
    if (text.isEmpty())
        return;
    if (text.startsWith(QLatin1String("error:"), Qt::CaseInsensitive)) {
        m_lastError = text;
        return;
    }
    m_lastLines.append(text);
    while (m_lastLines.size() > KeptLines)
        m_lastLines.removeFirst();
}

QString BatchRun::lastErrorLine() const
{
    if (!m_lastError.isEmpty())
        return m_lastError;
    return m_lastLines.isEmpty() ? QString() : m_lastLines.last();
}

void BatchRun::processEnded(QProcess *process, bool crashed, int exitCode)
{
    if (process != m_process) {
        process->deleteLater();
        return;   // a cancelled converter ending late changes nothing
    }
    collectOutput(process);
    if (!m_partialLine.isEmpty()) {
        keepLine(m_partialLine);
        m_partialLine.clear();
    }
    m_process = nullptr;
    process->deleteLater();

    if (!crashed && exitCode == NeedsPasswordExitCode) {
        passwordNeeded();
        return;
    }
    // Named again: with numbered names the next free number, so two runs never replace each
    // other's files.
    if (!crashed && exitCode == NameTakenExitCode && m_nameRetries < MaxNameRetries) {
        ++m_nameRetries;
        ConvertCurrentFile();
        return;
    }
    if (m_passwordTyped && m_keepPassword && !m_runPasswords.contains(m_password))
        m_runPasswords.append(m_password);

    QString reason;
    const QString said = lastErrorLine();
    if (crashed)
        reason = said.isEmpty() ? QStringLiteral("The converter stopped unexpectedly.") : said;
    else if (exitCode != 0)
        reason = said.isEmpty() ? QStringLiteral("The converter ended with exit code %1.").arg(exitCode)
                                : said;
    else if (!core::OutputWritten(m_outputPath, m_mode, core::AppSettings().ImageFormat))
        reason = QStringLiteral("The converter wrote no output file.");
    markRow(reason.isEmpty(), reason);
    nextRowOrFinish();
}

void BatchRun::processFailedToStart(QProcess *process)
{
    if (process != m_process) {
        process->deleteLater();
        return;
    }
    const QString message = QStringLiteral("The converter could not be started:\n%1\n\n%2")
                                .arg(QDir::toNativeSeparators(process->program()),
                                     process->errorString());
    m_process = nullptr;
    process->deleteLater();
    endRun();
    ShowErrorBox(m_mainWindow, message);
    emit runFinished();
}

void BatchRun::markRow(bool ok, const QString &reason)
{
    if (ok) {
        m_list->setStatus(FCurrentIndex, ConversionListModel::StatusConverted, {});
    } else {
        ++m_failed;
        m_list->setStatus(FCurrentIndex, ConversionListModel::StatusFailed, reason);
    }
}

void BatchRun::nextRowOrFinish()
{
    if (FCurrentIndex < m_list->count() - 1) {
        ++FCurrentIndex;
        startRowWithoutPassword();
        ConvertCurrentFile();
        return;
    }
    finishRun();
}

void BatchRun::finishRun()
{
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
        value = (file - 1) * m_gaugeScale + int(qint64(m_gaugeScale) * m_pagesDone / m_pageCount);
        pages = QStringLiteral("Page %1 of %2").arg(m_pagesDone).arg(m_pageCount);
    }
    m_progressForm->sGauge()->setValue(value);
    m_progressForm->LabelPages()->setText(pages);
    m_sinceShown.start();
}

void BatchRun::endRun()
{
    m_paintTimer.stop();
    m_pendingText.clear();
    m_running = false;
    forgetRunPasswords();
    if (m_mainWindow)
        m_mainWindow->setEnabled(true);
    m_progressForm->hide();
}

void BatchRun::ButtonStopClick()
{
    if (!m_running)
        return;
    if (m_passwordForm) {
        // Closing the main window while the run waits for a password.
        disconnect(m_passwordForm, nullptr, this, nullptr);
        delete m_passwordForm;
    }
    if (m_process) {
        QProcess *process = m_process;
        m_process = nullptr;
        releaseProcess(process, true);
    }
    endRun();
    emit runFinished();
}

void BatchRun::releaseProcess(QProcess *process, bool stop)
{
    // Cut the run off from this process; it only has to end and go away.
    disconnect(process, nullptr, this, nullptr);
    connect(process, &QProcess::finished, process, &QObject::deleteLater);
    if (!stop || process->state() == QProcess::NotRunning) {
        process->deleteLater();
        return;
    }
    // SIGTERM first so the converter can remove its unfinished output; kill if it lingers.
    // The whole group: processes the converter started would otherwise live on.
    const qint64 group = process->processId();
    if (group <= 0) {
        process->kill();
        return;
    }
    stopGroup(group);
}

void BatchRun::stopGroup(qint64 group)
{
    ::kill(pid_t(-group), SIGTERM);
    m_stoppingGroups.append(group);
    m_sinceLastStop.start();
    QTimer::singleShot(m_graceMs, this, [this, group] {
        ::kill(pid_t(-group), SIGKILL);
        m_stoppingGroups.removeOne(group);
    });
}

QString BatchRun::outputFolderToOpen() const
{
    const core::Settings &s = core::AppSettings();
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
    m_sound->setSource(QUrl::fromLocalFile(path));
    m_sound->play();   // without a sound device nothing is heard and nothing is reported
    emit completionSoundStarted(path);
}

void BatchRun::giveCompletionNotices()
{
    const core::Settings &s = core::AppSettings();
    if (s.PromptOpenOuput) {
        if (s.PlayASoundWhenFinished)
            playDoneSound();
        TFormOpenOutputConfirmation dialog(m_mainWindow);   // centred over it when shown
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
    m_nameRetries = 0;
    m_password.fill(QChar(0));
    m_password.clear();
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

void BatchRun::passwordNeeded()
{
    if (m_nextRunPassword < m_runPasswords.size()) {
        m_password = m_runPasswords.at(m_nextRunPassword++);
        m_passwordTyped = false;
        ConvertCurrentFile();
        return;
    }
    const bool wrong = m_passwordTyped;
    // Asked from the event loop, not from inside the finished process's signal.
    QTimer::singleShot(0, this, [this, wrong] {
        if (m_running && !m_process && !m_passwordForm)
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
    form->show();
    if (m_mainWindow)
        form->move(core::CentredOver(m_mainWindow->frameGeometry(), form->frameGeometry().size()));
}

void BatchRun::passwordAnswered(TFormPassword *form, int choice)
{
    const QString password = form->password();
    const bool keep = form->useForRemaining();
    m_passwordForm = nullptr;
    form->deleteLater();
    if (!m_running)
        return;
    m_keepPassword = keep;
    switch (choice) {
    case TFormPassword::ConvertFile:
        m_password = password;
        m_passwordTyped = true;
        ConvertCurrentFile();
        return;
    case TFormPassword::CancelRun:
        ButtonStopClick();
        return;
    default:
        markRow(false, QStringLiteral("This file needs a password to be opened and was skipped."));
        nextRowOrFinish();
        return;
    }
}
