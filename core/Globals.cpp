/*
 * Each accessor returns a reference to its own function-local static, built on the first call, so
 * initialisation order between source files does not matter.
 */
#include "Globals.h"

namespace core {

QString &ApplicationTitle()
{
    static QString value;
    return value;
}

Branding &AppBranding()
{
    static Branding value;
    return value;
}

Settings &AppSettings()
{
    static Settings value;
    return value;
}

QString &DataFolder()
{
    static QString value;
    return value;
}

QString &ProgramFolder()
{
    static QString value;
    return value;
}

} // namespace core
