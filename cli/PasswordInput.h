#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// The passwords of --password-file: one a line, in order, line ends (LF or CR LF) removed,
// empty lines skipped. Throws core::Error when the file cannot be read.
QList<QByteArray> ReadPasswordFile(const QString &path);

// One line typed on the terminal that is standard input, with its echo off, after `prompt` on
// standard error; the echo comes back whatever happens. Nothing at the end of input.
std::optional<QByteArray> ReadPasswordFromTerminal(const QString &prompt);
