#pragma once
#include <QString>
#include <QStringList>

namespace core {

// What a run made of one file, for the results a user reads, copies and saves.
struct FileResult {
    QString input;         // the file's path
    bool converted = false;
    QStringList outputs;   // what it wrote (page images in page order)
    QString reason;        // why it failed, as the run recorded it
};

// A failure reason in plain words: the converter's "error:" prefix and the argument position
// it names are dropped, the first letter is a capital and the sentence ends with a full stop.
QString PlainReason(const QString &reason);

// "Converted: <input> -> <output>[, <output>...]" or "Failed: <input>: <plain reason>".
QString ResultLine(const FileResult &result);

// The first output and how many more: "/out/a-1.jpg and 2 more files", for one short line.
QString FirstOutputText(const QStringList &outputs);

// "<n> file(s) converted, <m> failed." over a list of results.
QString ResultsSummary(int converted, int failed);

} // namespace core
