#include "XlsxLibrary.h"

#include "ProgramModule.h"

#include <stdexcept>
#include <string>

namespace conv::doc {

const XlsxLibrary &xlsxLibrary()
{
    // OpenSSL alone has thousands of symbols, of which a workbook calls a few.
    static const ProgramModule module = loadProgramModule("XlsxWriter.so", "pdfbatchXlsx", false);
    const auto *library = static_cast<const XlsxLibrary *>(module.entry);
    if (!module.failure.empty())
        throw std::runtime_error("the .xlsx writer could not be loaded (" + module.failure + ")");
    if (!library || library->version != kXlsxLibraryVersion)
        throw std::runtime_error("the .xlsx writer could not be loaded (" + module.path +
                                 " is from another version)");
    return *library;
}

} // namespace conv::doc
