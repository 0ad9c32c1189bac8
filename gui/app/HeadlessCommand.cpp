/*
 * Runs a conversion batch from the command line without a window and returns the process exit
 * code. The steps build on each other: options, program folder, branding, settings with the
 * command line on top, interrupt handling, the list of inputs, then the event loop that drives
 * HeadlessConvert. Branding comes before the settings because the application title names the
 * default settings file. A failed start returns 2 for bad usage, 1 for a core error and 130 for an
 * interrupt; after that the code comes from the finished signal.
 */
#include "app/HeadlessCommand.h"

#include "app/HeadlessConvert.h"
#include "app/HeadlessOptions.h"
#include "app/InterruptSignals.h"
#include "core/Branding.h"
#include "core/Error.h"
#include "core/FolderFinder.h"
#include "core/Globals.h"
#include "core/IniFile.h"
#include "core/PathUtils.h"
#include "core/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QThread>

#include <cstdio>
#include <memory>
#include <unistd.h>

#ifndef PDFBATCH_VERSION
#define PDFBATCH_VERSION "unknown"
#endif

namespace {

// Where the window keeps its settings file, found without creating any folder.
QString UserSettingsPath(const QString &title)
{
    const QString appData = core::AddTrailingBackslash(core::GetShellFolder(QStringLiteral("AppData")));
    QString folder = core::AddTrailingBackslash(appData + title);
    // Without a folder for this title, the file is looked for directly in the config folder.
    if (!QFileInfo(folder).isDir())
        folder = appData;
    return folder + core::SettingsFileName(title);
}

QString FormatName(const QString &mode)
{
    if (mode == u"WORD")
        return QStringLiteral("Word");
    if (mode == u"EXCEL")
        return QStringLiteral("Excel");
    if (mode == u"IMAGE")
        return QStringLiteral("images");
    if (mode == u"MultipageTIFF")
        return QStringLiteral("multipage TIFF");
    // HTML comes through here, since its mode name already reads as its label.
    return mode;
}

bool FormatOffered(const core::Branding &b, const QString &mode)
{
    if (mode == u"WORD")
        return b.ToWord;
    if (mode == u"EXCEL")
        return b.ToExcel;
    if (mode == u"HTML")
        return b.ToHTML;
    if (mode == u"IMAGE")
        return b.ToImage;
    // Every mode not named above counts as TIFF, so a new mode needs its own test before this
    // line.
    return b.ToTIFF;
}

// Files and folders in the order given; folders searched as Add Folder does. A path named twice
// is converted once. False when Ctrl+C ended the search.
bool CollectInputs(const QStringList &paths, std::vector<HeadlessConvert::Input> &out)
{
    QSet<QString> seen;
    // "a.pdf" and "./a.pdf" become the same key. cleanPath works on the text alone, so a symbolic
    // link and its target stay two inputs.
    auto absolute = [](const QString &p) { return QDir::cleanPath(QDir::current().absoluteFilePath(p)); };
    auto add = [&](const QString &shown, const QString &problem, const QString &root = {}) {
        const QString path = absolute(shown);
        // The first mention wins with its root: a file named alone before its folder keeps an
        // empty root.
        if (!seen.contains(path)) {
            seen.insert(path);
            out.push_back({shown, path, problem, root});
        }
    };
    for (const QString &p : paths) {
        const QFileInfo info(p);
        if (info.isDir()) {
            FolderFinder finder;
            finder.setProgressInterval(50);
            const QString root = absolute(p);
            finder.onMatch = [&](const ListedFile &f) { add(f.folder + f.name, {}, root); };
            finder.onProgress = [&finder] {
                if (InterruptSignals::arrived())
                    finder.requestStop();
            };
            if (!finder.search(p))
                return false;
        } else if (!info.exists()) {
            // Bad paths are still listed, with the reason, so the run gets them in order along
            // with the good ones.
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
    // The core application class needs no display, so the command runs on a machine without a
    // desktop session.
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();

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
    core::ProgramFolder() = programFolder;

    core::Branding branding;
    try {
        const core::IniText ini = core::ReadBrandingFile(programFolder + QStringLiteral("PDF.dll"));
        core::ApplicationTitle() = core::BrandingTitle(ini);
        branding = core::BrandingFrom(ini);
    } catch (const core::Error &e) {
        HeadlessConvert::writeError(QStringLiteral("pdfbatch: %1\n").arg(e.message()));
        return 1;
    }
    if (!FormatOffered(branding, options.convertMode)) {
        HeadlessConvert::writeError(
            QStringLiteral("pdfbatch: this edition does not convert to %1\n").arg(FormatName(options.convertMode)));
        return 2;
    }

    // The user's settings, read as the window reads them; this command never writes them.
    core::Settings settings = core::DefaultSettings(core::GetShellFolder(QStringLiteral("Personal")));
    QString settingsPath = options.settingsFile;
    if (!settingsPath.isEmpty()) {
        QFile probe(settingsPath);
        // A file named on the command line must exist and open; the default one may be missing,
        // and then the defaults stand.
        if (!QFileInfo(settingsPath).isFile() || !probe.open(QIODevice::ReadOnly)) {
            HeadlessConvert::writeError(
                QStringLiteral("pdfbatch: cannot read the settings file \"%1\"\n\n").arg(settingsPath)
                + HeadlessUsageText());
            return 2;
        }
    } else {
        settingsPath = UserSettingsPath(core::ApplicationTitle());
    }
    const core::IniFile file(settingsPath);
    if (file.exists())
        core::ReadSettings(settings, file);
    // The command line is applied after ReadSettings, or the file would overwrite it.
    if (options.convertMode == u"WORD" && !options.fileFormat.isEmpty())
        settings.WordFileFormat = options.fileFormat;
    if (options.convertMode == u"EXCEL" && !options.fileFormat.isEmpty())
        settings.ExcelFileFormat = options.fileFormat;
    if (!options.outputFolder.isEmpty()) {
        // Naming a folder also clears OutputSameAsInput, whose default is true; a relative path is
        // taken from the current directory.
        settings.OutputSameAsInput = false;
        settings.OutputFolder = QDir::cleanPath(QDir::current().absoluteFilePath(options.outputFolder));
    }
    core::AppSettings() = settings;

    // Ctrl+C from here on stops the run instead of ending the process.
    std::unique_ptr<InterruptSignals> stopSignals;
    try {
        // Set up before the inputs are collected, because CollectInputs polls arrived() during a
        // long folder search.
        stopSignals = std::make_unique<InterruptSignals>();
    } catch (const core::Error &e) {
        HeadlessConvert::writeError(QStringLiteral("pdfbatch: %1\n").arg(e.message()));
        return 1;
    }
    std::vector<HeadlessConvert::Input> inputs;
    if (!CollectInputs(options.paths, inputs)) {
        HeadlessConvert::writeError(QStringLiteral("interrupted: nothing converted\n"));
        // 128 plus 2, the number of SIGINT, as shells report an interrupted command.
        return 130;
    }

    HeadlessConvert run(options.convertMode, settings, programFolder + QStringLiteral("Convert.dll"));
    run.setInputs(std::move(inputs));
    // Zero or less leaves the count to DefaultJobs, which gets the mode and the machine's thread
    // count.
    run.setJobs(options.jobs > 0 ? options.jobs
                                 : DefaultJobs(options.convertMode, QThread::idealThreadCount()));
    run.setQuiet(options.quiet);
    // Live progress needs a terminal on standard error; redirected to a file or pipe, it is off.
    run.setLiveProgress(!options.quiet && ::isatty(STDERR_FILENO));

    QObject::connect(stopSignals.get(), &InterruptSignals::interrupted, &run, &HeadlessConvert::interrupt);
    int exitCode = 0;
    QObject::connect(&run, &HeadlessConvert::finished, &app, [&exitCode](int code) {
        exitCode = code;
        QCoreApplication::exit(code);
    });
    // Queued, so start() runs inside the event loop. Called directly, a run that finishes at once
    // would call exit() before exec(), which Qt ignores, and the loop would never end.
    QMetaObject::invokeMethod(&run, &HeadlessConvert::start, Qt::QueuedConnection);
    app.exec();
    return exitCode;
}
