#include "OutputTransaction.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "ConvError.h"
#include "Diagnostics.h"
#include "ImageFolderList.h"
#include "StagedFile.h"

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

} // namespace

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
        const std::string marker = createLockedStagedFile(p.parent_path(), p.filename().string(), kFolderMarker, markerFd);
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
        removeStaleStagedFiles(folder);
}

void OutputTransaction::checkNotInput(const std::string &finalPath) const
{
    std::error_code ec;
    if (!m_protected.empty() && fs::equivalent(fs::path(finalPath), fs::path(m_protected), ec))
        throw ConvError(ExitFailed, "the output \"" + finalPath + "\" would replace the input file");
}

void OutputTransaction::checkTarget(const std::string &finalPath) const
{
    checkNotInput(finalPath);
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
    std::string staged = createLockedStagedFile(target.parent_path(), target.filename().string(), {}, fd);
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
    checkNotInput(finalPath);
    struct stat st {};
    const bool existsNow = lstat(finalPath.c_str(), &st) == 0;
    bool existed = existsNow;
    if (m_intent == OutputIntent::New) {
        existed = false;
    } else if (m_intent == OutputIntent::Replace) {
        existed = true;
    } else if (const auto noted = m_existedAtStart.find(finalPath); noted != m_existedAtStart.end()) {
        existed = noted->second;
    }
    if (!existed && existsNow)
        throw ConvError(ExitTaken, "cannot write \"" + finalPath +
                                       "\": the name was taken by another run meanwhile");
    checkTarget(finalPath);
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
    if (exists && !isListedUnchanged(folder, fileName))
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
        std::map<std::string, FileStamp> files;
        for (const auto &[name, stamp] : readImageFolderList(folder)) {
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
        const std::string manifest = (fs::path(folder) / kImageFolderListName).string();
        struct stat st {};
        const std::string staged = stage(manifest, lstat(manifest.c_str(), &st) == 0, false);
        const int fd = openStagedForWriting(staged);
        const std::string bytes = imageFolderListText(files);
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
    // Before the signals are blocked: reading and writing the lists may meet anything in the
    // user's folder, and the deadline stays armed for it.
    stageManifests();
    TerminationSignalBlock block;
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
        if (e.owned && !isListedUnchanged(p.parent_path().string(), p.filename().string())) {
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
