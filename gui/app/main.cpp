#include "cli/HeadlessCommand.h"
#include "cli/HeadlessOptions.h"
#include "app/ProgramEntry.h"
#include "app/TFormMain.h"
#include "core/Error.h"
#include "core/Globals.h"
#include "core/PathUtils.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>

int main(int argc, char *argv[])
{
    // The command runs without a window, so it must decide before any QApplication exists.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (IsHeadlessCommand(arguments))
        return RunHeadlessCommand(argc, argv);

    QApplication app(argc, argv);
    QApplication::setDesktopFileName(QStringLiteral("org.pdfbatch.PdfBatch"));
    // The real path, so that the program folder is found through the link in bin/.
    core::ProgramFolder() = core::AddTrailingBackslash(
        QFileInfo(QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath()).absolutePath());

    StartupFiles files;
    try {
        files = ReadStartupFiles(core::ProgramFolder());
    } catch (const core::Error &e) {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Application Error"), e.message(), QMessageBox::Ok);
        box.exec();
        return 1;
    }
    core::ApplicationTitle() = files.title;
    QApplication::setWindowIcon(files.icon);

    // The window's creation also creates the hidden progress window of the batch run.
    TFormMain window;
    window.show();
    return app.exec();
}
