#pragma once
#include <QString>
#include "Branding.h"
#include "Settings.h"

namespace core {

// The process-wide records: one each, read and assigned on the GUI thread only.
QString &ApplicationTitle();
Branding &AppBranding();
Settings &AppSettings();
QString &DataFolder();

// Folder of the running program, with a trailing separator; main() sets it from the
// executable's location, tests point it at a folder of their own.
QString &ProgramFolder();

} // namespace core
