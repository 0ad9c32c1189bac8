#include "XlsxLibrary.h"

#include "ProgramModule.h"

#include <stdexcept>
#include <string>

namespace conv::doc {

const XlsxLibrary &xlsxLibrary()
{
    // OpenSSL alone has thousands of symbols, of which a workbook calls a few.
    static const ProgramModule module = loadProgramModule("XlsxWriter.so", "pdfbatchXlsx", false);
    if (const std::string why = unusableReason(module, kXlsxLibraryVersion); !why.empty())
        throw std::runtime_error("the .xlsx writer could not be loaded (" + why + ")");
    return *static_cast<const XlsxLibrary *>(module.entry);
}

} // namespace conv::doc
