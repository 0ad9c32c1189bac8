/*
 * Starts the converter as a child process and gathers what a test can check afterwards: exit code,
 * output streams and produced files. ConverterArgs builds the positional argument list,
 * runConverter feeds it to the process and fills a ConverterResult, and that result picks its
 * error and warning lines out of the captured stderr. listTree then shows what a run left on disk.
 */
#include "ConverterRun.h"

#include <QDir>
#include <QDirIterator>
#include <QProcessEnvironment>

namespace fixtures {

ConverterArgs::ConverterArgs(const QString &mode, const QString &input, const QString &output)
{
    values = {mode, input, output, "-1", "-1", "Continuous", "0", "0", "WithFormatting",
              "NotSingleSheet", "1", "PreserveImages", "NotIncludeImagesInHTML", "100", "report",
              "JPG", "120", "Colored 24-bit, Truecolor", "(None)", "800", "120",
              "Colored 24-bit, Truecolor", "(None)"};
}

ConverterArgs &ConverterArgs::set(int position, const QString &value)
{
    // Positions count from 1, so set(1, ...) replaces the mode in values[0]; the position must lie
    // within the existing list.
    values[position - 1] = value;
    return *this;
}

static QStringList linesStarting(const QByteArray &text, const char *prefix)
{
    QStringList lines;
    for (const QByteArray &line : text.split('\n'))
        if (line.startsWith(prefix))
            lines << QString::fromUtf8(line);
    return lines;
}

QStringList ConverterResult::errorLines() const
{
    return linesStarting(err, "error: ");
}

QStringList ConverterResult::warningLines() const
{
    return linesStarting(err, "warning: ");
}

QString converterPath()
{
    return QDir(qEnvironmentVariable("PDFBATCH_BIN_DIR")).filePath("Convert.dll");
}

ConverterResult runConverter(const QStringList &arguments, const QStringList &extraEnv,
                             const QByteArray &stdinData)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &kv : extraEnv)
        env.insert(kv.section('=', 0, 0), kv.section('=', 1));
    p.setProcessEnvironment(env);
    p.start(converterPath(), arguments);
    p.write(stdinData);
    p.closeWriteChannel();
    ConverterResult r;
    if (!p.waitForStarted(10000) || !p.waitForFinished(120000)) {
        // On a failed start or a timeout the exit code stays -1 and both streams stay empty.
        p.kill();
        p.waitForFinished();
        r.crashed = true;
        return r;
    }
    r.crashed = p.exitStatus() != QProcess::NormalExit;
    r.exitCode = p.exitCode();
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

QStringList listTree(const QString &folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << QDir(folder).relativeFilePath(it.next());
    // Directory iteration order is unspecified, so sorting makes lists comparable.
    entries.sort();
    return entries;
}

} // namespace fixtures
