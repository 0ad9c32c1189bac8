#pragma once
#include <string>

// Modules beside Convert.dll that hold libraries only some files need (text recognition, the
// .xlsx writer), so that a file without that need does not map and bind them at its start.
namespace conv {

struct ProgramModule {
    const void *entry = nullptr; // the exported symbol; null when not loaded or not exported
    std::string path;            // where the module was looked for
    std::string failure;         // why it could not be loaded (the loader's message), or ""
};

// The symbol `entry` of the module `fileName` in the program's folder. The module stays loaded
// for the rest of the process: what it made may live until exit. `bindNow`: every symbol of the
// module and its libraries is bound at once, so that one missing fails here; else each as it is
// first called, which costs only what is called.
ProgramModule loadProgramModule(const char *fileName, const char *entry, bool bindNow);

// Why the module's entry cannot be used, or "" when it can: the loader's message, or that the
// module is from another build. The entry is a struct whose first member is its int version.
std::string unusableReason(const ProgramModule &module, int version);

} // namespace conv
