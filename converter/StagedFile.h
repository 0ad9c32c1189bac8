#pragma once
#include <cstddef>
#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace conv {

// The files a run stages are named `.pdfbatch-<16 random letters and digits>.part`, a name no
// user picks. In every folder it stages into (or makes a folder in), a run keeps a record
// `.pdfbatch-<random>.run`, held with an flock for the life of the run, that lists each staged
// file and each folder it made there by name, device and inode. One descriptor per folder, not
// per file, so a low limit of open files never leaves work unprotected.
//
// A later run into the folder removes what the records of dead runs (no lock held) list and
// still proves to be the same file or folder: staged names only, never a path that leaves the
// folder, folders only when empty. Nothing else is ever removed by its name.

// A fresh staged name in folder.
std::string stagedNameIn(const std::filesystem::path &folder);

// The run's record in one folder: created on first use and locked while the run lives.
struct RunRecord {
    std::string path;
    int fd = -1;
};

// Creates the record in folder. Throws ConvError (code 3).
RunRecord createRunRecord(const std::filesystem::path &folder);

// Adds a line for a staged file or a folder the run made, both in the record's folder.
void recordStaged(const RunRecord &record, const std::string &name, const struct stat &st);
void recordFolder(const RunRecord &record, const std::string &name, const struct stat &st);

// Creates an empty staged file in folder, listed in its record first. Where the file system
// allows (O_TMPFILE), the file gets its name only once it is listed. Throws ConvError (code 3).
std::string createStagedFile(const std::filesystem::path &folder, const RunRecord &record);

// Removes, in folder, what the records of dead runs list and prove, and those records.
void removeStaleStagedFiles(const std::string &folder);

// rename() that fails with EEXIST instead of replacing an existing file.
int renameNoReplace(const char *from, const char *to);

// Opens a staged file for writing (truncating it) without ever creating it: once the signal
// handler has removed a staged file, a thread still writing cannot bring it back.
// Returns -1 with errno set on failure.
int openStagedForWriting(const std::string &stagedPath);

// write() until done or failed; async-signal-safe.
void writeAll(int fd, const char *data, size_t size);

} // namespace conv
