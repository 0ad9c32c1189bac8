#include "ImageFolderList.h"

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>
#include <sstream>

namespace fs = std::filesystem;

namespace conv {

const char kImageFolderListName[] = ".pdfbatch-images";

namespace {

// Far more than the lines of every image a folder could sensibly hold.
constexpr off_t kMaxListBytes = 16 << 20;

} // namespace

FileStamp stampOf(const struct stat &st)
{
    return {(long long)st.st_size, (long long)st.st_mtim.tv_sec, (long long)st.st_mtim.tv_nsec};
}

std::map<std::string, FileStamp> readImageFolderList(const std::string &folder)
{
    std::map<std::string, FileStamp> files;
    // Only a regular file of sane size is a list of ours: a named pipe would block, a link to a
    // device would never end. Anything else lists nothing, so nothing counts as ours.
    const int fd = open((fs::path(folder) / kImageFolderListName).c_str(),
                        O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return files;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxListBytes) {
        close(fd);
        return files;
    }
    std::FILE *f = fdopen(fd, "rb");
    if (!f) {
        close(fd);
        return files;
    }
    char line[4096];
    while (std::fgets(line, sizeof line, f)) {
        FileStamp s;
        int consumed = 0;
        if (std::sscanf(line, "%lld %lld %lld %n", &s.size, &s.sec, &s.nsec, &consumed) != 3)
            continue;
        std::string name = line + consumed;
        if (!name.empty() && name.back() == '\n')
            name.pop_back();
        if (!name.empty() && name.find('/') == std::string::npos)
            files[name] = s;
    }
    std::fclose(f);
    return files;
}

bool isListedUnchanged(const std::string &folder, const std::string &name)
{
    struct stat st {};
    if (lstat((fs::path(folder) / name).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    const auto files = readImageFolderList(folder);
    const auto it = files.find(name);
    return it != files.end() && it->second == stampOf(st);
}

std::string imageFolderListText(const std::map<std::string, FileStamp> &files)
{
    std::ostringstream text;
    for (const auto &[name, s] : files)
        text << s.size << ' ' << s.sec << ' ' << s.nsec << ' ' << name << '\n';
    return text.str();
}

} // namespace conv
