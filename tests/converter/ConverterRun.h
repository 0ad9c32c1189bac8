#pragma once
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

// Runs the real Convert.dll (found through PDFBATCH_BIN_DIR) with the 23 positions.
namespace fixtures {

// The 23 positions with the product's defaults; set() addresses them by position (1-23).
struct ConverterArgs {
    ConverterArgs(const QString &mode, const QString &input, const QString &output);
    ConverterArgs &set(int position, const QString &value);
    QStringList values;
};

struct ConverterResult {
    int exitCode = -1;
    bool crashed = false;
    QByteArray out;
    QByteArray err;
    QStringList errorLines() const;   // stderr lines starting "error: "
    QStringList warningLines() const; // stderr lines starting "warning: "
};

QString converterPath();

// Runs to the end (at most two minutes); extraEnv entries are "NAME=value". Standard input
// gives the bytes of stdinData, then ends.
ConverterResult runConverter(const QStringList &arguments, const QStringList &extraEnv = {},
                             const QByteArray &stdinData = {});
inline ConverterResult runConverter(const ConverterArgs &a, const QStringList &extraEnv = {})
{
    return runConverter(a.values, extraEnv);
}

// Every entry of a folder tree (hidden ones included), relative, sorted.
QStringList listTree(const QString &folder);

} // namespace fixtures
