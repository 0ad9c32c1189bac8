// Batch overhead: the real BatchRun over 500 rows of the real list model, with a converter that
// returns at once, against a shell script that starts the same converter 500 times with the
// same arguments. Prints both times and their ratio. A second argument makes the converter print
// that many page progress lines, which the run reads and the loop sends to /dev/null.
#include "convert/BatchRun.h"
#include "core/ConverterArgs.h"
#include "core/Globals.h"
#include "core/OutputNaming.h"
#include "core/PathUtils.h"
#include "core/Settings.h"
#include "list/ConversionListModel.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QWidget>
#include <cstdio>

namespace {

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    return f.write(data) == data.size();
}

QString shellQuote(const QString &s)
{
    QString q = s;
    q.replace(QLatin1String("'"), QLatin1String("'\\''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

// A minimal valid one-page PDF.
const QByteArray kPdf =
    "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
    "2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
    "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]>>endobj\n"
    "trailer<</Root 1 0 R>>\n%%EOF\n";

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 500;
    // Page progress lines each converter prints before it returns (0: none).
    const int progressLines = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 0;

    QTemporaryDir work;
    const QString programFolder = work.filePath("program") + '/';
    const QString inputFolder = work.filePath("in");
    QDir().mkpath(programFolder);
    QDir().mkpath(inputFolder);
    const QString converter = programFolder + "Convert.dll";
    // Writes its (empty) output and returns: the batch run counts it as converted.
    QByteArray body = "#!/bin/sh\n";
    if (progressLines > 0) {
        body += "cat <<'EOF'\n";
        for (int i = 1; i <= progressLines; ++i)
            body += "progress: " + QByteArray::number(i) + '/' + QByteArray::number(progressLines) + '\n';
        body += "EOF\n";
    }
    body += ": > \"$3\"\n";
    if (!writeFile(converter, body)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(converter));
        return 1;
    }
    QFile::setPermissions(converter, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    core::ProgramFolder() = programFolder;
    core::AppSettings() = core::DefaultSettings(work.path());
    core::AppSettings().PromptOpenOuput = false;
    core::AppSettings().PlayASoundWhenFinished = false;
    core::AppSettings().OverwriteFile = true;   // both sides write the same names

    ConversionListModel list;
    for (int i = 0; i < rows; ++i) {
        const QString path = QStringLiteral("%1/document %2.pdf").arg(inputFolder).arg(i, 4, 10, QChar('0'));
        if (!writeFile(path, kPdf) || !list.AddFile(path)) {
            std::fprintf(stderr, "cannot add %s\n", qPrintable(path));
            return 1;
        }
    }

    // The same starts as a shell script: one line per row, the arguments the run passes.
    QString script;
    QTextStream out(&script);
    for (int i = 0; i < rows; ++i) {
        const QString input = core::AddTrailingBackslash(list.folder(i)) + list.fileName(i);
        const QString output = core::MakeOutputFileName(input, ".doc", core::AppSettings());
        out << shellQuote(converter);
        for (const QString &arg : core::ConverterArguments("WORD", input, output, core::AppSettings()))
            out << ' ' << shellQuote(arg);
        out << " </dev/null >/dev/null 2>&1\n";
    }
    out.flush();
    const QString loopScript = work.filePath("loop.sh");
    writeFile(loopScript, script.toUtf8());

    const auto timeLoop = [&] {
        QElapsedTimer t;
        t.start();
        QProcess::execute("/bin/sh", {loopScript});
        return t.nsecsElapsed() / 1e6;
    };
    const auto timeBatch = [&] {
        QWidget mainWindow;
        mainWindow.resize(800, 600);
        mainWindow.show();
        BatchRun run(&mainWindow, &list);
        QEventLoop loop;
        QObject::connect(&run, &BatchRun::runFinished, &loop, &QEventLoop::quit);
        QElapsedTimer t;
        t.start();
        run.start(QStringLiteral("WORD"), core::AppSettings());
        if (run.isRunning())
            loop.exec();
        const double ms = t.nsecsElapsed() / 1e6;
        int converted = 0;
        for (int i = 0; i < list.count(); ++i)
            converted += list.status(i) == ConversionListModel::StatusConverted;
        if (converted != list.count())
            std::fprintf(stderr, "only %d of %d rows converted\n", converted, list.count());
        return ms;
    };

    timeLoop();   // warm the caches once for both sides
    // The loop runs before and after the batch and its mean is the reference, so a change in
    // the machine's load during the measurement weighs on both sides alike.
    const double before = timeLoop();
    const double batch = timeBatch();
    const double after = timeLoop();
    const double shell = (before + after) / 2;
    std::printf("rows                      %d (%d progress lines each)\n", rows, progressLines);
    std::printf("batch run (BatchRun)      %.1f ms  (%.2f ms per file)\n", batch, batch / rows);
    std::printf("shell loop (sh)           %.1f ms  (%.2f ms per file; %.1f before, %.1f after)\n",
                shell, shell / rows, before, after);
    std::printf("ratio batch / shell       %.2f   (goal: at most 1.20)\n", batch / shell);
    return 0;
}
