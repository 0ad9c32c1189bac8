#pragma once
#include <cstddef>
#include <filesystem>
#include <string>

namespace conv {

// The files a run stages: `.<name>.part-XXXXXX` beside their final name, each held with an
// flock for the life of its run, so that a later run can tell a killed run's leftovers from a
// live run's work.

// The content of a marker that claims a folder the run created (see OutputTransaction).
extern const char kFolderMarker[];

// A fresh staged name for `name` in folder (the name is cut so the result fits NAME_MAX).
std::string stagedNameIn(const std::filesystem::path &folder, std::string name);

// Creates folder/.<name>.part-XXXXXX holding content, locked while lockFd stays open. Where
// the file system allows (O_TMPFILE), the file gets its name only once it is locked, so a
// cleaning run never sees it unlocked. Throws ConvError (code 3).
std::string createLockedStagedFile(const std::filesystem::path &folder, const std::string &name,
                                   const std::string &content, int &lockFd);

// Removes the staged files in folder that no live run holds, and the folders that killed runs
// created there (claimed by a marker) once they are empty.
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
