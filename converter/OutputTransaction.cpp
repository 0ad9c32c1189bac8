#include "OutputTransaction.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <pthread.h>
#include <sstream>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "ConvError.h"
#include "Diagnostics.h"

namespace fs = std::filesystem;

namespace conv {

struct OutputTransaction::Entry {
    char *staged;      // owned, malloc'd: the staged file, the marker, or the created folder
    char *finalPath;   // owned; null for markers and created folders
    char *backup;      // owned; during commit: where the replaced file waits
    int lockFd;        // the staged file held open with an flock, or -1
    bool replace;      // may replace an existing target (else: the name must still be free)
    bool owned;        // a file in a folder of ours beside the user's (recorded in its list)
    bool createdFolder; // a missing folder this run made: removed when empty
    bool placed;       // renamed into place by the running commit
};

namespace {

constexpr int kTerminationSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2};
constexpr char kFolderMarker[] = "folder created by a conversion\n";
constexpr char kManifestName[] = ".pdfbatch-images";

// The transaction whose files the signal handler removes, the thread that runs the handler,
// and the message of a run ended from another thread. Process-wide by necessity: a signal
// handler has no other way to reach them.
std::atomic<OutputTransaction *> g_live{nullptr};
pthread_t g_mainThread;
std::atomic<bool> g_handlersInstalled{false};
std::atomic<bool> g_endRun{false};
std::atomic<bool> g_committing{false};
char g_endRunLine[1024];
size_t g_endRunLength = 0;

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

std::string errnoText(int err)
{
    return std::strerror(err);
}

char *copyOf(const std::string &s)
{
    char *p = strdup(s.c_str());
    if (!p)
        throw std::bad_alloc();
    return p;
}

std::string randomSuffix()
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static unsigned counter = 0;
    unsigned char bytes[6];
    if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != ssize_t(sizeof bytes)) {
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

// ".<name>.part-XXXXXX" beside the name; the name is cut so the result stays within NAME_MAX.
std::string stagedNameIn(const fs::path &folder, std::string name)
{
    if (name.size() > 200)
        name.resize(200);
    return (folder / ("." + name + ".part-" + randomSuffix())).string();
}

// Whether a folder entry has the form of a staged name.
bool isStagedName(const char *name)
{
    const size_t n = std::strlen(name);
    constexpr size_t tail = 6 + 6; // ".part-" + XXXXXX
    if (n < 2 + tail || name[0] != '.')
        return false;
    if (std::strncmp(name + n - tail, ".part-", 6) != 0)
        return false;
    for (size_t i = n - 6; i < n; ++i)
        if (!std::isalnum((unsigned char)name[i]))
            return false;
    return true;
}

// Creates the file folder/.<name>.part-XXXXXX with the given content and an flock on it that
// lasts while lockFd stays open. With O_TMPFILE the file gets its name only once it is locked,
// so a cleaning run never sees it unlocked.
std::string createLocked(const fs::path &folder, const std::string &name, const std::string &content,
                         int &lockFd)
{
    lockFd = -1;
    const std::string dir = folder.empty() ? std::string(".") : folder.string();
    int fd = open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd >= 0) {
        flock(fd, LOCK_EX);
        if (!content.empty())
            writeAll(fd, content.data(), content.size());
        char proc[64];
        std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string path = stagedNameIn(folder, name);
            if (linkat(AT_FDCWD, proc, AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                lockFd = fd;
                return path;
            }
            if (errno != EEXIST)
                break;
        }
        close(fd); // no /proc or no linking here: name it first, then lock it
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string path = stagedNameIn(folder, name);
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
    throw ConvError(ExitFailed, "cannot write in the folder \"" + dir + "\": " + errnoText(errno));
}

std::string describeNonFile(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder has that name";
    if (S_ISFIFO(mode))
        return "a named pipe has that name";
    if (S_ISSOCK(mode))
        return "a socket has that name";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device has that name";
    return "it is not a regular file";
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
    std::vector<std::string> stale;
    while (const dirent *d = readdir(dir))
        if (isStagedName(d->d_name))
            stale.emplace_back(d->d_name);
    closedir(dir);
    for (const std::string &name : stale) {
        const std::string path = (fs::path(folder) / name).string();
        const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat held {}, named {};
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
        if (marker && depth < 16) {
            // ".<folder>.part-XXXXXX": the folder it claims is beside it.
            const std::string claimed = (fs::path(folder) / name.substr(1, name.size() - 1 - 12)).string();
            cleanStale(claimed, depth + 1);
            rmdir(claimed.c_str());
        }
        unlink(path.c_str());
        close(fd);
    }
}

struct Stamp {
    long long size = -1;
    long long sec = 0;
    long long nsec = 0;
    bool operator==(const Stamp &o) const { return size == o.size && sec == o.sec && nsec == o.nsec; }
};

Stamp stampOf(const struct stat &st)
{
    return {(long long)st.st_size, (long long)st.st_mtim.tv_sec, (long long)st.st_mtim.tv_nsec};
}

// The list of the files of ours in a folder: "size seconds nanoseconds name" per line.
std::map<std::string, Stamp> readManifest(const std::string &folder)
{
    std::map<std::string, Stamp> files;
    std::FILE *f = std::fopen((fs::path(folder) / kManifestName).c_str(), "rb");
    if (!f)
        return files;
    char line[4096];
    while (std::fgets(line, sizeof line, f)) {
        Stamp s;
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

bool isOurs(const std::string &folder, const std::string &name)
{
    struct stat st {};
    if (lstat((fs::path(folder) / name).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    const auto files = readManifest(folder);
    const auto it = files.find(name);
    return it != files.end() && it->second == stampOf(st);
}

// Renames without replacing: fails with EEXIST when the name is taken.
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

} // namespace

int openStagedForWriting(const std::string &stagedPath)
{
    return open(stagedPath.c_str(), O_RDWR | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
}

TerminationSignalBlock::TerminationSignalBlock()
{
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kTerminationSignals)
        sigaddset(&set, sig);
    pthread_sigmask(SIG_BLOCK, &set, &m_old);
}

TerminationSignalBlock::~TerminationSignalBlock()
{
    pthread_sigmask(SIG_SETMASK, &m_old, nullptr);
}

OutputTransaction::OutputTransaction()
{
    // Room for a long document's page images up front; growth happens with signals blocked.
    m_capacity = 256;
    m_entries = new Entry[m_capacity];
    // Every staged file is held open for its lock: use the hard limit of open files, and keep
    // a margin for the writers.
    struct rlimit files {};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
        getrlimit(RLIMIT_NOFILE, &files);
        m_lockLimit = files.rlim_cur > 512 ? size_t(files.rlim_cur) - 256 : 0;
    }
    g_committing.store(false);
    g_live.store(this);
}

OutputTransaction::~OutputTransaction()
{
    {
        TerminationSignalBlock block;
        OutputTransaction *self = this;
        g_live.compare_exchange_strong(self, nullptr);
    }
    removeAll(false);
    delete[] m_entries;
}

void OutputTransaction::protect(const std::string &path)
{
    m_protected = path;
}

void OutputTransaction::noteTargets(const std::vector<std::string> &finalPaths)
{
    for (const std::string &p : finalPaths) {
        struct stat st {};
        m_existedAtStart[p] = lstat(p.c_str(), &st) == 0;
    }
}

void OutputTransaction::append(const Entry &e)
{
    if (m_count == m_capacity) {
        auto *grown = new Entry[m_capacity * 2];
        std::copy(m_entries, m_entries + m_count, grown);
        delete[] std::exchange(m_entries, grown);
        m_capacity *= 2;
    }
    m_entries[m_count] = e;
    ++m_count;
}

void OutputTransaction::makeParent(const std::string &finalPath)
{
    const fs::path parent = fs::path(finalPath).parent_path();
    if (parent.empty())
        return;
    // The missing folders, outermost first, so that a failed run can remove them again.
    std::vector<fs::path> missing;
    std::error_code ec;
    for (fs::path p = parent; !p.empty() && !fs::exists(fs::symlink_status(p, ec)); p = p.parent_path()) {
        missing.insert(missing.begin(), p);
        if (p == p.parent_path())
            break;
    }
    const fs::path existing = missing.empty() ? parent : missing.front().parent_path();
    if (!existing.empty() && !fs::is_directory(existing, ec))
        throw ConvError(ExitFailed, "cannot create the folder \"" + parent.string() +
                                        "\": a file has that name");
    for (const fs::path &p : missing) {
        TerminationSignalBlock block; // the marker and the folder are registered as they appear
        int markerFd = -1;
        const std::string marker = createLocked(p.parent_path(), p.filename().string(), kFolderMarker, markerFd);
        append(Entry{copyOf(marker), nullptr, nullptr, markerFd, false, false, false, false});
        if (mkdir(p.c_str(), 0777) != 0) {
            if (errno == EEXIST && fs::is_directory(p, ec))
                continue; // another run made it meanwhile: not ours
            throw ConvError(ExitFailed, "cannot create the folder \"" + parent.string() + "\": " +
                                            errnoText(errno));
        }
        append(Entry{copyOf(p.string()), nullptr, nullptr, -1, false, false, true, false});
    }
    if (!fs::is_directory(parent, ec))
        throw ConvError(ExitFailed, "cannot create the folder \"" + parent.string() +
                                        "\": a file has that name");
}

void OutputTransaction::cleanStaleOnce(const std::string &folder)
{
    if (m_cleanedFolders.insert(folder).second)
        cleanStale(folder.empty() ? std::string(".") : folder, 0);
}

void OutputTransaction::checkTarget(const std::string &finalPath) const
{
    std::error_code ec;
    if (!m_protected.empty() && fs::equivalent(fs::path(finalPath), fs::path(m_protected), ec))
        throw ConvError(ExitFailed, "the output \"" + finalPath + "\" would replace the input file");
    struct stat st {};
    if (lstat(finalPath.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
        throw ConvError(ExitFailed, "cannot write \"" + finalPath + "\": " + describeNonFile(st.st_mode));
}

std::string OutputTransaction::stage(const std::string &finalPath, bool replace, bool owned)
{
    const fs::path target(finalPath);
    const std::string folder = target.parent_path().string();
    cleanStaleOnce(folder);
    TerminationSignalBlock block; // no window between creating the file and registering it
    int fd = -1;
    const std::string staged = createLocked(target.parent_path(), target.filename().string(), {}, fd);
    if (fd >= 0 && m_locked >= m_lockLimit) {
        close(fd); // out of descriptors: this one stays unlocked
        fd = -1;
    }
    if (fd >= 0)
        ++m_locked;
    try {
        append(Entry{copyOf(staged), copyOf(finalPath), nullptr, fd, replace, owned, false, false});
    } catch (...) {
        unlink(staged.c_str());
        if (fd >= 0)
            close(fd);
        throw;
    }
    return staged;
}

std::string OutputTransaction::stageFile(const std::string &finalPath)
{
    const fs::path target(finalPath);
    if (target.filename().empty())
        throw ConvError(ExitFailed, "the output path \"" + finalPath + "\" names no file");
    checkTarget(finalPath);
    struct stat st {};
    const bool existsNow = lstat(finalPath.c_str(), &st) == 0;
    const auto noted = m_existedAtStart.find(finalPath);
    const bool existed = noted != m_existedAtStart.end() ? noted->second : existsNow;
    if (!existed && existsNow)
        throw ConvError(ExitTaken, "cannot write \"" + finalPath +
                                       "\": the name was taken by another run meanwhile");
    makeParent(finalPath);
    return stage(finalPath, existed, false);
}

std::string OutputTransaction::stageFileInFolder(const std::string &folder, const std::string &fileName)
{
    const std::string finalPath = (fs::path(folder) / fileName).string();
    checkTarget(finalPath);
    makeParent(finalPath);
    struct stat st {};
    const bool exists = lstat(finalPath.c_str(), &st) == 0;
    if (exists && !isOurs(folder, fileName))
        throw ConvError(ExitFailed, "cannot write \"" + finalPath +
                                        "\": a file of that name that this program did not write is in the way");
    return stage(finalPath, exists, true);
}

void OutputTransaction::discard(const std::string &stagedPath)
{
    TerminationSignalBlock block;
    for (size_t i = 0; i < m_count; ++i) {
        Entry &e = m_entries[i];
        if (e.finalPath && stagedPath == e.staged) {
            unlink(e.staged);
            if (e.lockFd >= 0) {
                close(e.lockFd);
                --m_locked;
            }
            std::free(e.staged);
            std::free(e.finalPath);
            std::copy(m_entries + i + 1, m_entries + m_count, m_entries + i);
            --m_count;
            return;
        }
    }
}

// The new list of each folder that receives files of ours: what it listed and still holds,
// minus what this run replaces, plus this run's files as they will be after the rename.
void OutputTransaction::stageManifests()
{
    std::map<std::string, std::vector<size_t>> byFolder;
    for (size_t i = 0; i < m_count; ++i)
        if (m_entries[i].owned)
            byFolder[fs::path(m_entries[i].finalPath).parent_path().string()].push_back(i);
    for (const auto &[folder, indexes] : byFolder) {
        std::map<std::string, Stamp> files;
        for (const auto &[name, stamp] : readManifest(folder)) {
            struct stat st {};
            if (lstat((fs::path(folder) / name).c_str(), &st) == 0 && stampOf(st) == stamp)
                files[name] = stamp;
        }
        for (size_t i : indexes) {
            struct stat st {};
            if (stat(m_entries[i].staged, &st) != 0)
                throw ConvError(ExitFailed, "cannot write \"" + std::string(m_entries[i].finalPath) +
                                                "\": " + errnoText(errno));
            files[fs::path(m_entries[i].finalPath).filename().string()] = stampOf(st);
        }
        std::ostringstream text;
        for (const auto &[name, s] : files)
            text << s.size << ' ' << s.sec << ' ' << s.nsec << ' ' << name << '\n';
        const std::string manifest = (fs::path(folder) / kManifestName).string();
        struct stat st {};
        const std::string staged = stage(manifest, lstat(manifest.c_str(), &st) == 0, false);
        const int fd = openStagedForWriting(staged);
        const std::string bytes = text.str();
        bool ok = fd >= 0;
        if (ok) {
            writeAll(fd, bytes.data(), bytes.size());
            struct stat written {};
            ok = fstat(fd, &written) == 0 && written.st_size == off_t(bytes.size());
            ok = close(fd) == 0 && ok;
        }
        if (!ok)
            throw ConvError(ExitFailed, "cannot write \"" + manifest + "\": " + errnoText(errno));
    }
}

void OutputTransaction::commit()
{
    TerminationSignalBlock block;
    stageManifests();
    g_committing.store(true);
    // Every target first: nothing is replaced unless everything can be.
    for (size_t i = 0; i < m_count; ++i) {
        const Entry &e = m_entries[i];
        if (!e.finalPath)
            continue;
        struct stat st {};
        if (lstat(e.finalPath, &st) != 0)
            continue;
        const std::string target = e.finalPath;
        if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
            g_committing.store(false);
            throw ConvError(ExitFailed, "cannot write \"" + target + "\": " + describeNonFile(st.st_mode));
        }
        if (!e.replace) {
            g_committing.store(false);
            throw ConvError(ExitTaken,
                            "cannot write \"" + target + "\": the name was taken by another run meanwhile");
        }
        const fs::path p(target);
        if (e.owned && !isOurs(p.parent_path().string(), p.filename().string())) {
            g_committing.store(false);
            throw ConvError(ExitFailed, "cannot write \"" + target +
                                            "\": a file of that name that this program did not write is in the way");
        }
    }
    int err = 0;
    int code = ExitFailed;
    size_t failed = m_count;
    for (size_t i = 0; i < m_count && failed == m_count; ++i) {
        Entry &e = m_entries[i];
        if (!e.finalPath)
            continue;
        struct stat st {};
        if (e.replace && lstat(e.finalPath, &st) == 0) {
            // Keep the old file under a staged name until everything is in place.
            const fs::path p(e.finalPath);
            for (int attempt = 0; attempt < 100 && !e.backup; ++attempt) {
                const std::string aside = stagedNameIn(p.parent_path(), p.filename().string());
                if (link(e.finalPath, aside.c_str()) == 0 || renameNoReplace(e.finalPath, aside.c_str()) == 0)
                    e.backup = copyOf(aside);
                else if (errno != EEXIST)
                    break;
            }
            if (!e.backup) {
                err = errno;
                failed = i;
                break;
            }
            if (rename(e.staged, e.finalPath) != 0) {
                err = errno;
                // A backup made by renaming goes straight back.
                if (lstat(e.finalPath, &st) != 0)
                    rename(e.backup, e.finalPath);
                else
                    unlink(e.backup);
                std::free(std::exchange(e.backup, nullptr));
                failed = i;
                break;
            }
        } else if (renameNoReplace(e.staged, e.finalPath) != 0) {
            err = errno;
            if (err == EEXIST && !e.replace)
                code = ExitTaken;
            failed = i;
            break;
        }
        e.placed = true;
    }
    if (failed < m_count) {
        // Put back what was there; what was not there goes again.
        for (size_t i = failed; i-- > 0;) {
            Entry &e = m_entries[i];
            if (!e.placed)
                continue;
            if (e.backup)
                rename(e.backup, e.finalPath);
            else
                unlink(e.finalPath);
            std::free(std::exchange(e.backup, nullptr)); // e.placed stays: its staged name is gone
        }
        g_committing.store(false);
        const std::string target = m_entries[failed].finalPath;
        if (code == ExitTaken)
            throw ConvError(ExitTaken, "cannot write \"" + target +
                                           "\": the name was taken by another run meanwhile");
        throw ConvError(ExitFailed, "cannot write \"" + target + "\": " + errnoText(err));
    }
    // Done: the replaced files, the markers and the lock descriptors go; the folders stay.
    for (size_t i = 0; i < m_count; ++i) {
        Entry &e = m_entries[i];
        if (e.backup)
            unlink(e.backup);
        if (!e.finalPath && !e.createdFolder)
            unlink(e.staged); // a folder marker
        if (e.lockFd >= 0)
            close(e.lockFd);
        std::free(e.staged);
        std::free(e.finalPath);
        std::free(e.backup);
    }
    m_count = 0;
    m_locked = 0;
}

void OutputTransaction::removeAll(bool fromSignal) noexcept
{
    // Newest first: files inside a created folder go before the folder, the folder before its
    // marker.
    for (size_t i = m_count; i-- > 0;) {
        const Entry &e = m_entries[i];
        if (e.createdFolder)
            rmdir(e.staged);
        else if (!e.placed)
            unlink(e.staged);
    }
    if (!fromSignal) {
        for (size_t i = 0; i < m_count; ++i) {
            if (m_entries[i].lockFd >= 0)
                close(m_entries[i].lockFd);
            std::free(m_entries[i].staged);
            std::free(m_entries[i].finalPath);
            std::free(m_entries[i].backup);
        }
        m_count = 0;
        m_locked = 0;
    }
}

void OutputTransaction::onSignal(int sig)
{
    const int savedErrno = errno;
    if (g_endRun.load() && sig == SIGALRM && g_committing.load()) {
        errno = savedErrno;
        return; // the work is done: let the commit finish
    }
    if (OutputTransaction *live = g_live.load())
        live->removeAll(true);
    if (g_endRun.load() && sig == SIGALRM) {
        writeAll(STDERR_FILENO, g_endRunLine, g_endRunLength);
        _exit(ExitFailed);
    }
    signal(sig, SIG_DFL);
    raise(sig);
}

void OutputTransaction::installSignalHandlers()
{
    g_mainThread = pthread_self();
    struct sigaction sa {};
    sa.sa_handler = &OutputTransaction::onSignal;
    sigemptyset(&sa.sa_mask);
    for (int sig : kTerminationSignals)
        sigaddset(&sa.sa_mask, sig);
    for (int sig : kTerminationSignals)
        sigaction(sig, &sa, nullptr);
    g_handlersInstalled.store(true);
}

void OutputTransaction::endRun(const std::string &message)
{
    if (g_endRun.exchange(true))
        return;
    const std::string line = "error: " + escapeLineBreaks(message) + "\n";
    g_endRunLength = std::min(line.size(), sizeof g_endRunLine);
    std::memcpy(g_endRunLine, line.data(), g_endRunLength);
    if (!g_handlersInstalled.load()) {
        writeAll(STDERR_FILENO, g_endRunLine, g_endRunLength);
        _exit(ExitFailed);
    }
    pthread_kill(g_mainThread, SIGALRM);
}

} // namespace conv
