/*
 * Finds a module beside the running executable, loads it, and reports load or version failures as
 * text instead of throwing.
 */
#include "ProgramModule.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

namespace conv {

namespace {

std::string programFolder()
{
    char path[PATH_MAX];
    // readlink() adds no terminating null, so the string is built from the returned length.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return ".";
    const std::string exe(path, size_t(n));
    const size_t slash = exe.rfind('/');
    return slash == std::string::npos ? std::string(".") : exe.substr(0, slash);
}

} // namespace

ProgramModule loadProgramModule(const char *fileName, const char *entry, bool bindNow)
{
    ProgramModule m;
    m.path = programFolder() + "/" + fileName;
    void *handle = dlopen(m.path.c_str(), (bindNow ? RTLD_NOW : RTLD_LAZY) | RTLD_LOCAL);
    if (!handle) {
        const char *why = dlerror();
        m.failure = why ? why : m.path;
        return m;
    }
    m.entry = dlsym(handle, entry);
    // A missing symbol leaves the entry null and the failure text empty; unusableReason() then
    // reports it like a version mismatch.
    return m;
}

std::string unusableReason(const ProgramModule &module, int version)
{
    if (!module.failure.empty())
        return module.failure;
    if (!module.entry || *static_cast<const int *>(module.entry) != version)
        return module.path + " is from another version";
    return {};
}

} // namespace conv
