/*
 * Creates files under hidden temporary names, marks them as in use, and offers the rename that
 * gives a file its final name. The mark is an flock: createLockedStagedFile() hands the locked
 * descriptor to its caller, and the kernel drops the lock once that is closed, also when the
 * process is killed. removeStaleStagedFiles() relies on this and deletes just the staged names it
 * can lock. The name form built by stagedNameIn() and tested by isStagedName() must change in both
 * places together.
 */
#include "StagedFile.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "ConvError.h"

namespace fs = std::filesystem;

namespace conv {

// Content that makes a staged file the claim on a folder beside it. cleanStale() compares it byte
// for byte, so after a change of text the folders claimed by earlier runs would stay behind.
const char kFolderMarker[] = "folder created by a conversion\n";

namespace {

std::string randomSuffix()
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static unsigned counter = 0;
    unsigned char bytes[6];
    if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != ssize_t(sizeof bytes)) {
        // When the kernel has no randomness ready, process id, time and a counter stand in; the
        // counter makes two calls within one second differ.
        unsigned x = unsigned(getpid()) * 2654435761u + ++counter * 40503u + unsigned(time(nullptr));
        for (unsigned char &b : bytes) {
            x = x * 1103515245u + 12345u;
            b = (unsigned char)(x >> 24);
        }
    }
    std::string s(6, 'A');
    for (size_t i = 0; i < 6; ++i)
        s[i] = alphabet[bytes[i] % 62];
    return s;
}

} // namespace

std::string stagedNameIn(const fs::path &folder, std::string name)
{
    // 200 bytes plus the dot, ".part-" and 6 characters make 213, within the 255 bytes that Linux
    // file systems commonly allow for a name.
    if (name.size() > 200)
        name.resize(200);
    return (folder / ("." + name + ".part-" + randomSuffix())).string();
}

namespace {

// Whether a folder entry has the form of a staged name.
bool isStagedName(const char *name)
{
    const size_t n = std::strlen(name);
    constexpr size_t tail = 6 + 6; // ".part-" + XXXXXX
    // The shortest match is a dot, one character and the 12-byte tail: ".a.part-Ab3dE9", 14 bytes.
    if (n < 2 + tail || name[0] != '.')
        return false;
    if (std::strncmp(name + n - tail, ".part-", 6) != 0)
        return false;
    for (size_t i = n - 6; i < n; ++i)
        if (!std::isalnum((unsigned char)name[i]))
            return false;
    return true;
}

// Removes the staged files in folder that no live run holds, and the folders that killed runs
// created there when they are empty.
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
    // Names are gathered first, so no directory stays open while the loop below deletes entries
    // and recurses.
    std::vector<std::string> stale;
    while (const dirent *d = readdir(dir))
        if (isStagedName(d->d_name))
            stale.emplace_back(d->d_name);
    closedir(dir);
    for (const std::string &name : stale) {
        const std::string path = (fs::path(folder) / name).string();
        // O_NONBLOCK keeps a FIFO with such a name from stalling the open; the S_ISREG test then
        // drops it.
        const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat held {}, named {};
        // The lock of a live run makes flock fail at once. Comparing device and inode afterwards
        // proves that the path still names the file just locked, not one put there in between.
        if (fstat(fd, &held) != 0 || !S_ISREG(held.st_mode) || flock(fd, LOCK_EX | LOCK_NB) != 0 ||
            lstat(path.c_str(), &named) != 0 || named.st_dev != held.st_dev ||
            named.st_ino != held.st_ino) {
            close(fd);
            continue;
        }
        char head[sizeof kFolderMarker] = {};
        const bool marker = held.st_size == ssize_t(sizeof kFolderMarker - 1) &&
                            pread(fd, head, sizeof head - 1, 0) == ssize_t(sizeof kFolderMarker - 1) &&
                            std::strcmp(head, kFolderMarker) == 0;
        // The depth limit bounds the recursion. From ".doc_files.part-Ab3dE9" (22 bytes) the
        // substr below keeps 9 bytes, "doc_files".
        if (marker && depth < 16) {
            // ".<folder>.part-XXXXXX": the folder it claims is beside it.
            const std::string claimed = (fs::path(folder) / name.substr(1, name.size() - 1 - 12)).string();
            // Staged files inside go first, because rmdir succeeds only on an empty folder; one
            // that holds anything else stays.
            cleanStale(claimed, depth + 1);
            rmdir(claimed.c_str());
        }
        unlink(path.c_str());
        close(fd);
    }
}


} // namespace

std::string createLockedStagedFile(const fs::path &folder, const std::string &name,
                                   const std::string &content, int &lockFd)
{
    lockFd = -1;
    const std::string dir = folder.empty() ? std::string(".") : folder.string();
    int fd = open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd >= 0) {
        // Locked while it still has no name, so another run cannot find this file before the lock
        // is in place.
        flock(fd, LOCK_EX);
        if (!content.empty())
            writeAll(fd, content.data(), content.size());
        char proc[64];
        std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string path = stagedNameIn(folder, name);
            if (linkat(AT_FDCWD, proc, AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                lockFd = fd;
                return path;
            }
            // Only a taken name is worth another suffix; any other error leads to the second
            // method.
            if (errno != EEXIST)
                break;
        }
        close(fd); // no /proc or no linking here: name it first, then lock it
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string path = stagedNameIn(folder, name);
        fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            break;
        flock(fd, LOCK_EX);
        if (!content.empty())
            writeAll(fd, content.data(), content.size());
        lockFd = fd;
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
    // lstat, not stat, so that a dangling symbolic link also counts as a taken name.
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
        // A return of 0 ends the loop as an error does, so it cannot spin; only EINTR is retried.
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
