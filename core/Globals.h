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
QString &ConvertMode();

} // namespace core
