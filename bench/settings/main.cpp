// Settings file of a given size (comment lines around the 42 keys and the placement): times the
// start's read and the close's two writes (settings, then placement), as the program does them.
#include "core/IniFile.h"
#include "core/Settings.h"
#include "core/WindowPlacement.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qint64 megabytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 100;
    QTemporaryDir dir;
    const QString path = dir.filePath("System.dat");

    core::Settings defaults = core::DefaultSettings(QStringLiteral("/home/u/Documents"));
    core::SaveSettings(defaults, path);
    QFile file(path);
    if (!file.open(QIODevice::Append))
        return 1;
    const QByteArray comment = "; a comment line that someone or something left in the file\n";
    QByteArray block;
    // Stops at the first whole comment line that reaches 1 MiB, so a block never ends inside a
    // line.
    while (block.size() < 1024 * 1024)
        block += comment;
    for (qint64 i = 0; i < megabytes; ++i)
        file.write(block);
    // The placement goes behind the bulk, with the saved settings in front of it.
    file.write("[Form]\nx=10\ny=20\nheight=600\nwidth=800\nmaximized=0\n");
    // Flushes what QFile still buffers, so that the size and the timed read see the complete file.
    file.close();
    const qint64 size = QFile(path).size();

    QElapsedTimer t;
    t.start();
    core::Settings s = defaults;
    core::LoadSettings(s, path);
    const core::Placement placement =
        core::ReadPlacement(core::IniFile(path), QStringLiteral("Form"), core::Placement{});
    // restart returns the read time and begins the write time in one step.
    const qint64 readMs = t.restart();

    // Flipping a setting here, and moving x from 10 to 11 below, gives both writes a real change
    // to store.
    s.PromptRemove = !s.PromptRemove;
    core::SaveSettings(s, path);
    // Opened only after SaveSettings, so that this copy starts from the file with the flipped
    // setting in it.
    core::IniFile again(path);
    core::WritePlacement(again, QStringLiteral("Form"), {placement.x + 1, 20, 600, 800, false});
    again.save();
    const qint64 writeMs = t.elapsed();

    std::printf("settings file %.1f MB: start (settings and placement) %lld ms, close (both writes) %lld ms\n",
                double(size) / 1e6, static_cast<long long>(readMs), static_cast<long long>(writeMs));
    return 0;
}
