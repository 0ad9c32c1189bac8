#pragma once
#include <QString>
#include <QtGlobal>

// One file as the conversion list keeps it; size and both time stamps come from one status call.
struct ListedFile {
    QString folder;        // ends with the separator
    QString name;
    qint64 size = 0;
    qint64 modified = 0;   // seconds since the epoch
    qint64 created = 0;
    // False when the name or its folder is not valid UTF-8: folder and name then hold an
    // escaped form that no file system call can use.
    bool exactName = true;
};

// Reads the status of `name`, relative to the open folder `folderFd` (AT_FDCWD: relative to the
// working folder, or a full path), following links. False unless it names a regular file.
bool ReadListedFileStatus(int folderFd, const char *name, ListedFile &file);
