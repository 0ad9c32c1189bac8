#include "cli/HeadlessCommand.h"

#include "cli/HeadlessConvert.h"
#include "cli/HeadlessOptions.h"
#include "cli/InterruptSignals.h"
#include "cli/PasswordInput.h"
#include "core/Branding.h"
#include "core/ConvertModes.h"
#include "core/Error.h"
#include "core/FileNameText.h"
#include "core/FolderFinder.h"
#include "core/IniFile.h"
#include "core/PathUtils.h"
#include "core/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <memory>
#include <unistd.h>

#ifndef PDFBATCH_VERSION
#define PDFBATCH_VERSION "unknown"
#endif

namespace {

// Files and folders in the order given; folders searched as Add Folder does. A path named twice
// is converted once. False when Ctrl+C ended the search.
// Names that are not valid UTF-8 (escaped text after a NUL) fail with the window's reason, each
// on a line of its own, also beside a valid name that reads the same.
bool CollectInputs(const QStringList &paths, std::vector<HeadlessConvert::Input> &out)
{
    QSet<QString> seen;
    auto absolute = [](const QString &p) { return QDir::cleanPath(QDir::current().absoluteFilePath(p)); };
    auto add = [&](const QString &shown, const QString &problem, const QString &root = {}) {
        const QString path = absolute(shown);
        const QString key = (problem == core::NotUtf8NameReason() ? u'\x01' : u'\x00') + path;
        if (!seen.contains(key)) {
            seen.insert(key);
            out.push_back({shown, path, problem, root});
        }
    };
    for (const QString &p : paths) {
        const QFileInfo info(p);
        if (p.startsWith(QChar(u'\0'))) {
            add(p.mid(1), core::NotUtf8NameReason());
        } else if (info.isDir()) {
            FolderFinder finder;
            finder.setProgressInterval(50);
            const QString root = absolute(p);
            finder.onMatch = [&](const ListedFile &f) {
                add(f.folder + f.name, f.exactName ? QString() : core::NotUtf8NameReason(), root);
            };
            finder.onProgress = [&finder] {
                if (InterruptSignals::arrived())
                    finder.requestStop();
            };
            if (!finder.search(p))
                return false;
        } else if (!info.exists()) {
            add(p, QStringLiteral("no such file or folder"));
        } else if (!info.isFile() || !core::IsPdfExtension(core::ExtractFileExt(p))) {
            add(p, QStringLiteral("not a PDF file"));
        } else {
            add(p, {});
        }
        if (InterruptSignals::arrived())
            return false;
    }
    return true;
}

} // namespace

int RunHeadlessCommand(int argc, char *argv[])
{
    // A reader that went away (`| head`) must not end the run: lines to it are simply lost.
    ::signal(SIGPIPE, SIG_IGN);
    QCoreApplication app(argc, argv);
    // The arguments as the system gave them: a name that is not UTF-8 becomes escaped text,
    // marked by a leading NUL, which no real argument can hold.
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        const core::FileNameText text = core::DecodeFileName(QByteArray(argv[i]));
        arguments << (text.exact ? text.text : QChar(u'\0') + text.text);
    }

    HeadlessOptions options;
    try {
        options = ParseHeadlessOptions(arguments);
    } catch (const HeadlessUsageError &e) {
        HeadlessConvert::writeError(QStringLiteral("pdfbatch: %1\n\n").arg(e.message)
                                    + HeadlessUsageText());
        return 2;
    }
    if (options.action == HeadlessOptions::Action::Help) {
        const QByteArray text = HeadlessUsageText().toLocal8Bit();
        std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
        return 0;
    }
    if (options.action == HeadlessOptions::Action::Version) {
        std::printf("pdfbatch %s\n", PDFBATCH_VERSION);
        return 0;
    }

    // The real path, so that the program folder is found through the link in bin/.
    const QString programFolder = core::AddTrailingBackslash(
        QFileInfo(QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath()).absolutePath());

    core::Branding branding;
    QString title;
    try {
        const core::IniText ini = core::ReadBrandingFile(programFolder + QStringLiteral("PDF.dll"));
        title = core::BrandingTitle(ini);
        branding = core::BrandingFrom(ini);
    } catch (const core::Error &e) {
        HeadlessConvert::writeError(QStringLiteral("pdfbatch: %1\n").arg(e.message()));
        return 1;
    }
    const core::ConvertMode &mode = *core::FindConvertMode(options.convertMode);
    if (!(branding.*mode.offered)) {
        HeadlessConvert::writeError(
            QStringLiteral("pdfbatch: this edition does not convert to %1\n").arg(mode.formatName));
        return 2;
    }

    // The user's settings, read as the window reads them; this command never writes them.
    core::Settings settings = core::DefaultSettings(core::GetShellFolder(QStringLiteral("Personal")));
    QString settingsPath = options.settingsFile;
    if (!settingsPath.isEmpty()) {
        QFile probe(settingsPath);
        if (!QFileInfo(settingsPath).isFile() || !probe.open(QIODevice::ReadOnly)) {
            HeadlessConvert::writeError(
                QStringLiteral("pdfbatch: cannot read the settings file \"%1\"\n\n").arg(settingsPath)
                + HeadlessUsageText());
            return 2;
        }
    } else {
        settingsPath = core::SettingsFilePath(
            core::DataFolderFor(title, core::DataFolderUse::Find), title);
    }
    const core::IniFile file(settingsPath);
    if (file.exists())
        core::ReadSettings(settings, file);
    if (options.convertMode == u"WORD" && !options.fileFormat.isEmpty())
        settings.WordFileFormat = options.fileFormat;
    if (options.convertMode == u"EXCEL" && !options.fileFormat.isEmpty())
        settings.ExcelFileFormat = options.fileFormat;
    if (options.recognizeText)
        settings.RecognizeText = *options.recognizeText;
    if (!options.recognitionLanguages.isEmpty())
        settings.RecognitionLanguages = options.recognitionLanguages;
    if (!options.outputFolder.isEmpty()) {
        settings.OutputSameAsInput = false;
        settings.OutputFolder = QDir::cleanPath(QDir::current().absoluteFilePath(options.outputFolder));
    }

    QList<QByteArray> passwords;
    if (!options.passwordFile.isEmpty()) {
        try {
            passwords = ReadPasswordFile(options.passwordFile);
        } catch (const core::Error &e) {
            HeadlessConvert::writeError(QStringLiteral("pdfbatch: %1\n\n").arg(e.message()) + HeadlessUsageText());
            return 2;
        }
    }

    // Ctrl+C from here on stops the run instead of ending the process.
    std::unique_ptr<InterruptSignals> stopSignals;
    try {
        stopSignals = std::make_unique<InterruptSignals>();
    } catch (const core::Error &e) {
        HeadlessConvert::writeError(QStringLiteral("pdfbatch: %1\n").arg(e.message()));
        return 1;
    }
    std::vector<HeadlessConvert::Input> inputs;
    if (!CollectInputs(options.paths, inputs)) {
        HeadlessConvert::writeError(QStringLiteral("interrupted: nothing converted\n"));
        return 130;
    }

    HeadlessConvert run(options.convertMode, settings, programFolder + QStringLiteral("Convert.dll"));
    run.setInputs(std::move(inputs));
    run.setJobs(options.jobs > 0 ? options.jobs
                                 : core::DefaultJobs(mode, QThread::idealThreadCount()));
    run.setQuiet(options.quiet);
    run.setPasswords(passwords, ::isatty(STDIN_FILENO) != 0);
    run.setLiveProgress(!options.quiet && ::isatty(STDERR_FILENO));

    QObject::connect(stopSignals.get(), &InterruptSignals::interrupted, &run, &HeadlessConvert::interrupt);
    int exitCode = 0;
    QObject::connect(&run, &HeadlessConvert::finished, &app, [&exitCode](int code) {
        exitCode = code;
        QCoreApplication::exit(code);
    });
    QMetaObject::invokeMethod(&run, &HeadlessConvert::start, Qt::QueuedConnection);
    app.exec();
    return exitCode;
}
