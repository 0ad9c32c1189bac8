#include "ImageFolderList.h"

#include <cstdio>
#include <filesystem>
#include <sstream>

namespace fs = std::filesystem;

namespace conv {

const char kImageFolderListName[] = ".pdfbatch-images";

FileStamp stampOf(const struct stat &st)
{
    return {(long long)st.st_size, (long long)st.st_mtim.tv_sec, (long long)st.st_mtim.tv_nsec};
}

std::map<std::string, FileStamp> readImageFolderList(const std::string &folder)
{
    std::map<std::string, FileStamp> files;
    std::FILE *f = std::fopen((fs::path(folder) / kImageFolderListName).c_str(), "rb");
    if (!f)
        return files;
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
