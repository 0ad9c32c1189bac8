// The window's side of the stress run: a BatchRun (the window's engine, with its progress
// window on the offscreen platform) over the PDF files named on the command line, into one
// output folder, numbering names that are taken. SIGINT presses Cancel. Prints
// "converted <input>" on standard output for each row converted.
// Usage: bench_window_run PROGRAM_FOLDER OUTPUT_FOLDER FILE...
#include "cli/InterruptSignals.h"
#include "convert/BatchRun.h"
#include "core/Globals.h"
#include "core/PathUtils.h"
#include "core/Settings.h"
#include "list/ConversionListModel.h"

#include <QApplication>
#include <QWidget>

#include <cstdio>

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: bench_window_run PROGRAM_FOLDER OUTPUT_FOLDER FILE...\n");
        return 2;
    }
    core::ProgramFolder() = core::AddTrailingBackslash(args[1]);
    core::Settings settings = core::DefaultSettings(args[2]);
    settings.OutputSameAsInput = false;
    settings.OutputFolder = args[2];
    settings.PromptOpenOuput = false;
    settings.PlayASoundWhenFinished = false;
    core::AppSettings() = settings;

    QWidget window;
    ConversionListModel list;
    for (const QString &file : args.mid(3))
        list.AddFile(file);
    BatchRun run(&window, &list);
    InterruptSignals stop;
    QObject::connect(&stop, &InterruptSignals::interrupted, &run, &BatchRun::cancel);
    QObject::connect(&run, &BatchRun::runFinished, &app, &QApplication::quit);
    run.start(QStringLiteral("WORD"), settings);
    if (run.isRunning())
        app.exec();
    for (int row = 0; row < list.count(); ++row) {
        if (list.status(row) == ConversionListModel::StatusConverted)
            std::printf("converted %s\n", qPrintable(list.filePath(row)));
    }
    return run.failedCount() > 0 ? 1 : 0;
}
