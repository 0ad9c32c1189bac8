#pragma once
#include <QHash>
#include <QString>

namespace core {

// What the main window's enabling rule looks at.
struct CommandInputs {
    bool busy = false;               // a folder search runs
    int rows = 0;                    // rows in the conversion list
    int current = -1;                // the current (and marked) row, -1 for none
    bool clipboardHasFiles = false;  // Paste would find something to add
    bool currentConverted = false;   // the current row was converted, its output is known
    int converted = 0;               // rows marked converted
    int failed = 0;                  // rows marked failed
    // Format switches of the branding, in the order Word, Excel, HTML, image, TIFF. A format
    // that is switched off stays disabled, so its function key does nothing.
    bool formats[5] = {true, true, true, true, true};
};

// Enabled state of every command of the main window, by its object name.
QHash<QString, bool> EnabledCommands(const CommandInputs &in);

// Status panel 1: "<rows> items, <marked> items currently selected" (no singular form).
QString ItemCountText(int rows, int marked);

} // namespace core
