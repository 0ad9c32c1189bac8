#include "app/ProgramEntry.h"
#include "app/TFormMain.h"
#include "core/Error.h"
#include "core/Globals.h"
#include "core/PathUtils.h"

#include <QApplication>
#include <QMessageBox>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setDesktopFileName(QStringLiteral("pdfbatch"));
    core::ProgramFolder() = core::AddTrailingBackslash(QCoreApplication::applicationDirPath());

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
