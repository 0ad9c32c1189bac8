#include "StagedFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/random.h>
#include <unistd.h>
#include <vector>

#include "ConvError.h"

namespace fs = std::filesystem;

namespace conv {

namespace {

constexpr std::string_view kPrefix = ".pdfbatch-";
constexpr size_t kRandomLength = 16;
constexpr std::string_view kStagedSuffix = ".part";
constexpr std::string_view kRecordSuffix = ".run";
// The first line of every record: a file without it is not ours, whatever its name.
constexpr std::string_view kRecordHeader = "pdfbatch run record 1\n";
// A record lists a run's files; more than this is not one of ours.
constexpr off_t kMaxRecordBytes = 16 << 20;
// Folders a record may claim inside one another.
constexpr int kMaxDepth = 16;

std::string randomPart()
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static unsigned counter = 0;
    unsigned char bytes[kRandomLength];
    if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != ssize_t(sizeof bytes)) {
        unsigned x = unsigned(getpid()) * 2654435761u + ++counter * 40503u + unsigned(time(nullptr));
        for (unsigned char &b : bytes) {
            x = x * 1103515245u + 12345u;
            b = (unsigned char)(x >> 24);
        }
    }
    std::string s(kRandomLength, 'A');
    for (size_t i = 0; i < kRandomLength; ++i)
        s[i] = alphabet[bytes[i] % 62];
    return s;
}

std::string randomName(std::string_view suffix)
{
    return std::string(kPrefix) + randomPart() + std::string(suffix);
}

// ".pdfbatch-" + 16 letters or digits + suffix, and nothing else.
bool hasOurForm(std::string_view name, std::string_view suffix)
{
    if (name.size() != kPrefix.size() + kRandomLength + suffix.size() || !name.starts_with(kPrefix) ||
        !name.ends_with(suffix))
        return false;
    for (size_t i = kPrefix.size(); i < kPrefix.size() + kRandomLength; ++i) {
        const char c = name[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

// A plain name inside the folder: no separator, not "." or "..".
bool staysInside(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

void appendLine(const RunRecord &record, const char *kind, const std::string &name, const struct stat &st)
{
    // Names with a line break cannot be listed; ours never have one.
    if (name.find('\n') != std::string::npos)
        return;
    char ids[64];
    std::snprintf(ids, sizeof ids, " %llu %llu ", (unsigned long long)st.st_dev, (unsigned long long)st.st_ino);
    const std::string line = std::string(kind) + ids + name + "\n";
    writeAll(record.fd, line.data(), line.size());
}

struct Listed {
    bool folder = false;
    unsigned long long dev = 0;
    unsigned long long ino = 0;
    std::string name;
};

// The entries of a record whose lock we hold; false when it does not prove to be one.
bool readRecord(int fd, off_t size, std::vector<Listed> &entries)
{
    std::string text(size_t(size), '\0');
    if (size <= 0 || pread(fd, text.data(), text.size(), 0) != ssize_t(size) || !text.starts_with(kRecordHeader))
        return false;
    size_t at = kRecordHeader.size();
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        if (end == std::string::npos)
            break; // a line cut off by the kill: its file was not created yet
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        Listed e;
        char kind[8] = {};
        int consumed = 0;
        if (std::sscanf(line.c_str(), "%7s %llu %llu %n", kind, &e.dev, &e.ino, &consumed) != 3)
            continue;
        e.folder = std::strcmp(kind, "folder") == 0;
        if (!e.folder && std::strcmp(kind, "file") != 0)
            continue;
        e.name = line.substr(size_t(consumed));
        entries.push_back(e);
    }
    return true;
}

bool sameNode(const struct stat &st, const Listed &e)
{
    return (unsigned long long)st.st_dev == e.dev && (unsigned long long)st.st_ino == e.ino;
}

void cleanStale(const std::string &folder, int depth)
{
    const int dirFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dirFd < 0)
        return;
    DIR *dir = fdopendir(dirFd);
    if (!dir) {
        close(dirFd);
        return;
    }
    std::vector<std::string> records;
    while (const dirent *d = readdir(dir))
        if (hasOurForm(d->d_name, kRecordSuffix))
            records.emplace_back(d->d_name);
    // Everything below goes through the folder's descriptor: a folder swapped for a link
    // meanwhile is never followed.
    for (const std::string &name : records) {
        const int fd = openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat held {}, named {};
        if (fstat(fd, &held) != 0 || !S_ISREG(held.st_mode) || held.st_size > kMaxRecordBytes ||
            flock(fd, LOCK_EX | LOCK_NB) != 0 || fstatat(dirFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
            named.st_dev != held.st_dev || named.st_ino != held.st_ino) {
            close(fd); // a live run's record, or not a record at all
            continue;
        }
        std::vector<Listed> entries;
        if (!readRecord(fd, held.st_size, entries)) {
            close(fd); // no proof that it is ours: whoever made it keeps it
            continue;
        }
        for (const Listed &e : entries) {
            struct stat st {};
            if (!staysInside(e.name) || fstatat(dirFd, e.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
                !sameNode(st, e))
                continue;
            if (!e.folder && S_ISREG(st.st_mode) && hasOurForm(e.name, kStagedSuffix)) {
                unlinkat(dirFd, e.name.c_str(), 0);
            } else if (e.folder && S_ISDIR(st.st_mode) && depth < kMaxDepth) {
                cleanStale((fs::path(folder) / e.name).string(), depth + 1);
                unlinkat(dirFd, e.name.c_str(), AT_REMOVEDIR); // only when empty
            }
        }
        unlinkat(dirFd, name.c_str(), 0);
        close(fd);
    }
    closedir(dir);
}

} // namespace

std::string stagedNameIn(const fs::path &folder)
{
    return (folder / randomName(kStagedSuffix)).string();
}

RunRecord createRunRecord(const fs::path &folder)
{
    const std::string dir = folder.empty() ? std::string(".") : folder.string();
    // Unnamed until it is locked and holds its header, so a cleaning run never sees it open.
    int fd = open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) {
        flock(fd, LOCK_EX);
        writeAll(fd, kRecordHeader.data(), kRecordHeader.size());
        char proc[64];
        std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string path = (fs::path(dir) / randomName(kRecordSuffix)).string();
            if (linkat(AT_FDCWD, proc, AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0)
                return {path, fd};
            if (errno != EEXIST)
                break;
        }
        close(fd); // no /proc or no linking here: name it first, then lock it
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string path = (fs::path(dir) / randomName(kRecordSuffix)).string();
        fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            break;
        // A cleaning run that locks it first finds no header and leaves it alone.
        flock(fd, LOCK_EX);
        writeAll(fd, kRecordHeader.data(), kRecordHeader.size());
        return {path, fd};
    }
    throw ConvError(ExitFailed, "cannot write in the folder \"" + dir + "\": " + std::strerror(errno));
}

void recordStaged(const RunRecord &record, const std::string &name, const struct stat &st)
{
    appendLine(record, "file", name, st);
}

void recordFolder(const RunRecord &record, const std::string &name, const struct stat &st)
{
    appendLine(record, "folder", name, st);
}

std::string createStagedFile(const fs::path &folder, const RunRecord &record)
{
    const std::string dir = folder.empty() ? std::string(".") : folder.string();
    int fd = open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd >= 0) {
        struct stat st {};
        fstat(fd, &st);
        char proc[64];
        std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string name = randomName(kStagedSuffix);
            const std::string path = (fs::path(dir) / name).string();
            recordStaged(record, name, st);
            if (linkat(AT_FDCWD, proc, AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                close(fd);
                return path;
            }
            if (errno != EEXIST)
                break;
        }
        close(fd);
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = randomName(kStagedSuffix);
        const std::string path = (fs::path(dir) / name).string();
        fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            break;
        struct stat st {};
        fstat(fd, &st);
        recordStaged(record, name, st);
        close(fd);
        return path;
    }
    throw ConvError(ExitFailed, "cannot write in the folder \"" + dir + "\": " + std::strerror(errno));
}

void removeStaleStagedFiles(const std::string &folder)
{
    cleanStale(folder.empty() ? std::string(".") : folder, 0);
}
int renameNoReplace(const char *from, const char *to)
{
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return -1;
    // The file system cannot rename without replacing: a hard link can be made only to a free name.
    if (link(from, to) == 0) {
        unlink(from);
        return 0;
    }
    if (errno == EEXIST)
        return -1;
    // No hard links either (FAT, some network shares): check, then rename.
    struct stat st {};
    if (lstat(to, &st) == 0) {
        errno = EEXIST;
        return -1;
    }
    return rename(from, to);
}

int openStagedForWriting(const std::string &stagedPath)
{
    return open(stagedPath.c_str(), O_RDWR | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
}

void writeAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            return;
        }
        data += n;
        size -= size_t(n);
    }
}

} // namespace conv
