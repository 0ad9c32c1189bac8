/*
 * Holds the table of conversion modes and the lookups into it, by mode name or by command word. A
 * new mode is a new row here, tied to its branding switch by a member pointer.
 */
#include "ConvertModes.h"

namespace core {

const std::vector<ConvertMode> &ConvertModes()
{
    // Built on the first call and never changed afterwards, so the pointers the two lookups return
    // stay valid while the program runs.
    static const std::vector<ConvertMode> modes{
        {QStringLiteral("WORD"), QStringLiteral(".doc"), QStringLiteral("word"), QStringLiteral("Word"),
         &Branding::ToWord, false},
        {QStringLiteral("EXCEL"), QStringLiteral(".xls"), QStringLiteral("excel"), QStringLiteral("Excel"),
         &Branding::ToExcel, false},
        {QStringLiteral("HTML"), QStringLiteral(".html"), QStringLiteral("html"), QStringLiteral("HTML"),
         &Branding::ToHTML, false},
        {QStringLiteral("IMAGE"), QStringLiteral(".IMAGE"), QStringLiteral("image"), QStringLiteral("images"),
         &Branding::ToImage, true},
        {QStringLiteral("MultipageTIFF"), QStringLiteral(".tiff"), QStringLiteral("tiff"),
         QStringLiteral("multipage TIFF"), &Branding::ToTIFF, true},
    };
    return modes;
}

const ConvertMode *FindConvertMode(const QString &mode)
{
    for (const ConvertMode &m : ConvertModes())
        if (m.mode == mode)
            return &m;
    return nullptr;
}

const ConvertMode *FindCommandWord(const QString &word)
{
    for (const ConvertMode &m : ConvertModes())
        if (m.commandWord.compare(word, Qt::CaseInsensitive) == 0)
            return &m;
    return nullptr;
}

int DefaultJobs(const ConvertMode &mode, int cores)
{
    // With 8 cores, WORD gets 8 and IMAGE gets 1; a core count of 0 or less still gives 1.
    return mode.rendersOnEveryCore ? 1 : qMax(1, cores);
}

} // namespace core
