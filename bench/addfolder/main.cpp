// Adds 100,000 PDF files from a generated folder tree through the real folder search into the
// real list (main window on the offscreen platform), then times `find` on the same tree.
//   bench_addfolder [files]
#include "app/TFormMain.h"
#include "core/Branding.h"
#include "core/Globals.h"
#include "core/PathUtils.h"
#include "list/ConversionListModel.h"
#include "list/FileAdder.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <cstdio>

namespace {

void Write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
}

long PeakRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// User and system time so far, of this process or of its ended children; on a busy machine
// it tells the work done apart from the waiting.
long CpuMs(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    const auto ms = [](const timeval &t) { return long(t.tv_sec) * 1000 + t.tv_usec / 1000; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int files = argc > 1 ? std::atoi(argv[1]) : 100000;

    QTemporaryDir program, tree;
    Write(program.filePath("PDF.dll"), core::EncodeBranding("[SYSTEM]\nName=Bench Add Folder\n"));
    core::ProgramFolder() = core::AddTrailingBackslash(program.path());
    core::ApplicationTitle() = QStringLiteral("Bench Add Folder");

    // 100 folders of 10 subfolders, 100 files each; every tenth extra file is no PDF.
    std::printf("generating %d PDF files in %s ...\n", files, qPrintable(tree.path()));
    const int perFolder = 100;
    int made = 0;
    for (int a = 0; made < files; ++a) {
        for (int b = 0; b < 10 && made < files; ++b) {
            const QString folder = tree.filePath(QString("group%1/part%2").arg(a, 3, 10, QChar('0')).arg(b));
            QDir().mkpath(folder);
            for (int i = 0; i < perFolder && made < files; ++i, ++made) {
                Write(folder + QString("/document-%1.%2").arg(made).arg(i % 7 ? "pdf" : "PDF"), "%PDF-1.4\n%%EOF\n");
                if (i % 10 == 0)
                    Write(folder + QString("/notes-%1.txt").arg(made), "x");
            }
        }
    }

    const long rssBefore = PeakRssKb();
    long searchMs = 0, searchCpuMs = 0;
    int rows = 0;
    {
        TFormMain form;
        form.show();
        QCoreApplication::processEvents();
        QElapsedTimer clock;
        const long cpuBefore = CpuMs(RUSAGE_SELF);
        clock.start();
        form.adder()->addFolder(tree.path());
        searchMs = clock.elapsed();
        searchCpuMs = CpuMs(RUSAGE_SELF) - cpuBefore;
        rows = form.list()->count();
    }
    const long rssPeak = PeakRssKb();

    QElapsedTimer clock;
    const long childCpuBefore = CpuMs(RUSAGE_CHILDREN);
    clock.start();
    QProcess::execute("sh", {"-c", "find '" + tree.path() + "' -iname '*.pdf' -printf '%s %T@\\n' > /dev/null"});
    const long findMs = clock.elapsed();
    const long findCpuMs = CpuMs(RUSAGE_CHILDREN) - childCpuBefore;

    std::printf("rows added          %d\n", rows);
    std::printf("folder search       %ld ms (cpu %ld ms)\n", searchMs, searchCpuMs);
    std::printf("find -iname *.pdf   %ld ms (cpu %ld ms)\n", findMs, findCpuMs);
    std::printf("ratio search/find   %.2f   (goal <= 3)\n", findMs > 0 ? double(searchMs) / findMs : 0.0);
    std::printf("peak resident       %.1f MB (%.1f MB before the search; goal <= 150 MB)\n", rssPeak / 1024.0,
                rssBefore / 1024.0);
    return rows == files ? 0 : 1;
}
