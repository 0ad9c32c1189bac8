#pragma once
#include <map>
#include <string>
#include <sys/stat.h>

namespace conv {

// The hidden list `.pdfbatch-images` in a folder that holds our files beside the user's (the
// HTML images folder): one line "size seconds nanoseconds name" for every file a run put
// there, so that a later run replaces only a file of ours that is unchanged since.
extern const char kImageFolderListName[];

struct FileStamp {
    long long size = -1;
    long long sec = 0; // modification time
    long long nsec = 0;
    bool operator==(const FileStamp &o) const { return size == o.size && sec == o.sec && nsec == o.nsec; }
};

FileStamp stampOf(const struct stat &st);

// The folder's list; empty when it has none.
std::map<std::string, FileStamp> readImageFolderList(const std::string &folder);

// Whether folder/name is a regular file that the list shows unchanged since a run wrote it.
bool isListedUnchanged(const std::string &folder, const std::string &name);

// The list's text for these files.
std::string imageFolderListText(const std::map<std::string, FileStamp> &files);

} // namespace conv
