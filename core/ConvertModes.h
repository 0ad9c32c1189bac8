#pragma once
#include <QString>
#include <vector>

#include "Branding.h"

namespace core {

// What the program knows about each conversion mode, in one place.
struct ConvertMode {
    QString mode;           // as the converter and ConvertMode take it: "WORD", ..., "MultipageTIFF"
    QString extension;      // of the output name, with its dot (exact case)
    QString commandWord;    // `pdfbatch --convert <word>`
    QString formatName;     // in messages: "this edition does not convert to <name>"
    bool Branding::*offered; // the branding flag that offers it
    bool rendersOnEveryCore; // its converter uses every core itself: one at a time by default
};

// The five modes in menu order.
const std::vector<ConvertMode> &ConvertModes();

// The mode of that name (exact case), or null.
const ConvertMode *FindConvertMode(const QString &mode);

// The mode of that command word (any letter case), or null.
const ConvertMode *FindCommandWord(const QString &word);

// Converters run at once by default: one per core for the modes whose converter works on one
// core, 1 for the others.
int DefaultJobs(const ConvertMode &mode, int cores);

} // namespace core
