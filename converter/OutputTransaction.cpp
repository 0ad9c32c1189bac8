#include "OutputTransaction.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "ConvError.h"

namespace fs = std::filesystem;

namespace conv {

struct OutputTransaction::Entry {
    char *staged;   // owned, malloc'd
    char *finalPath; // owned; null for files inside a staged folder and created folders
    bool isDir;
    bool createdFolder; // a missing parent folder this run made: removed when empty
};

namespace {

// The transaction whose files the signal handler removes. Process-wide by necessity: a
// signal handler has no other way to reach it.
std::atomic<OutputTransaction *> g_live{nullptr};

mode_t currentUmask()
{
    const mode_t m = umask(0);
    umask(m);
    return m;
}

std::string errnoText(int err)
{
    return std::strerror(err);
}

std::string templateBeside(const fs::path &finalPath)
{
    // Hidden and recognisable; the name is cut so the result stays within NAME_MAX.
    std::string name = finalPath.filename().string();
    if (name.size() > 200)
        name.resize(200);
    return (finalPath.parent_path() / ("." + name + ".part-XXXXXX")).string();
}

} // namespace

int openStagedForWriting(const std::string &stagedPath)
{
    return open(stagedPath.c_str(), O_RDWR | O_TRUNC | O_CLOEXEC);
}

TerminationSignalBlock::TerminationSignalBlock()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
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
    for (size_t i = 0; i < m_count; ++i)
        release(i);
    delete[] m_entries;
}

void OutputTransaction::protect(const std::string &path)
{
    m_protected = path;
}

void OutputTransaction::makeParent(const std::string &finalPath)
{
    const fs::path parent = fs::path(finalPath).parent_path();
    if (parent.empty())
        return;
    // The missing folders, outermost first, so that a failed run can remove them again.
    std::vector<fs::path> missing;
    std::error_code ec;
    for (fs::path p = parent; !p.empty() && !fs::exists(p, ec); p = p.parent_path()) {
        missing.insert(missing.begin(), p);
        if (p == p.parent_path())
            break;
    }
    for (const fs::path &p : missing) {
        if (!fs::create_directory(p, ec) && ec)
            throw ConvError(ExitFailed, "cannot create the folder \"" + parent.string() + "\": " +
                                            ec.message());
        Entry e{strdup(p.c_str()), nullptr, true, true};
        append(e);
    }
    if (!fs::is_directory(parent, ec))
        throw ConvError(ExitFailed, "cannot create the folder \"" + parent.string() +
                                        "\": a file has that name");
}

void OutputTransaction::add(const std::string &staged, const std::string &finalPath, bool isDir,
                            bool inDir)
{
    append(Entry{strdup(staged.c_str()), inDir ? nullptr : strdup(finalPath.c_str()), isDir, false});
}

void OutputTransaction::append(const Entry &e)
{
    TerminationSignalBlock block;
    if (m_count == m_capacity) {
        auto *grown = new Entry[m_capacity * 2];
        std::copy(m_entries, m_entries + m_count, grown);
        delete[] std::exchange(m_entries, grown);
        m_capacity *= 2;
    }
    m_entries[m_count] = e;
    ++m_count;
}

std::string OutputTransaction::stageFile(const std::string &finalPath)
{
    const fs::path target(finalPath);
    if (target.filename().empty())
        throw ConvError(ExitFailed, "the output path \"" + finalPath + "\" names no file");
    std::error_code ec;
    if (!m_protected.empty() && fs::equivalent(target, fs::path(m_protected), ec))
        throw ConvError(ExitFailed, "the output \"" + finalPath + "\" would replace the input file");
    makeParent(target.string());
    std::string tmpl = templateBeside(target);
    const int fd = mkstemp(tmpl.data());
    if (fd < 0)
        throw ConvError(ExitFailed, "cannot write in the folder of \"" + finalPath + "\": " +
                                        errnoText(errno));
    fchmod(fd, 0666 & ~currentUmask());
    close(fd);
    add(tmpl, finalPath, false, false);
    return tmpl;
}

std::string OutputTransaction::stageDir(const std::string &finalDir)
{
    fs::path target(finalDir);
    if (target.filename().empty())
        target = target.parent_path();
    makeParent(target.string());
    std::string tmpl = templateBeside(target);
    if (!mkdtemp(tmpl.data()))
        throw ConvError(ExitFailed, "cannot create a folder beside \"" + finalDir + "\": " +
                                        errnoText(errno));
    chmod(tmpl.c_str(), 0777 & ~currentUmask());
    add(tmpl, target.string(), true, false);
    return tmpl;
}

std::string OutputTransaction::stageFileIn(const std::string &stagedDir, const std::string &fileName)
{
    const std::string path = (fs::path(stagedDir) / fileName).string();
    add(path, {}, false, true);
    return path;
}

void OutputTransaction::release(size_t index) noexcept
{
    std::free(m_entries[index].staged);
    std::free(m_entries[index].finalPath);
}

void OutputTransaction::discard(const std::string &stagedPath)
{
    TerminationSignalBlock block;
    for (size_t i = 0; i < m_count; ++i) {
        if (stagedPath == m_entries[i].staged) {
            if (m_entries[i].createdFolder) {
                rmdir(m_entries[i].staged);
            } else if (m_entries[i].isDir) {
                std::error_code ec;
                fs::remove_all(m_entries[i].staged, ec);
            } else {
                unlink(m_entries[i].staged);
            }
            release(i);
            std::copy(m_entries + i + 1, m_entries + m_count, m_entries + i);
            --m_count;
            return;
        }
    }
}

void OutputTransaction::commit()
{
    TerminationSignalBlock block;
    size_t done = 0;
    for (; done < m_count; ++done) {
        const Entry &e = m_entries[done];
        if (!e.finalPath)
            continue; // moves with its folder
        std::string aside;
        if (e.isDir) {
            std::error_code ec;
            if (fs::is_directory(e.finalPath, ec)) {
                // rename() cannot replace a non-empty folder: move the old one aside first.
                aside = std::string(e.staged) + ".old";
                if (rename(e.finalPath, aside.c_str()) != 0)
                    break;
            }
        }
        if (rename(e.staged, e.finalPath) != 0)
            break;
        if (!aside.empty()) {
            std::error_code ec;
            fs::remove_all(aside, ec);
        }
    }
    if (done < m_count) {
        const int err = errno;
        const std::string failed = m_entries[done].finalPath ? m_entries[done].finalPath : "";
        // What is already in place stays; the rest is removed by the destructor.
        for (size_t i = 0; i < done; ++i)
            release(i);
        std::copy(m_entries + done, m_entries + m_count, m_entries);
        m_count -= done;
        throw ConvError(ExitFailed, "cannot write \"" + failed + "\": " + errnoText(err));
    }
    for (size_t i = 0; i < m_count; ++i)
        release(i);
    m_count = 0;
}

void OutputTransaction::removeAll(bool fromSignal) noexcept
{
    // Newest first: files inside a staged folder go before the folder itself.
    for (size_t i = m_count; i-- > 0;) {
        const Entry &e = m_entries[i];
        if (!e.isDir) {
            unlink(e.staged);
        } else if (fromSignal || e.createdFolder) {
            rmdir(e.staged);
        } else {
            std::error_code ec;
            fs::remove_all(e.staged, ec);
        }
    }
    if (!fromSignal) {
        for (size_t i = 0; i < m_count; ++i)
            release(i);
        m_count = 0;
    }
}

void OutputTransaction::onSignal(int sig)
{
    if (OutputTransaction *live = g_live.load())
        live->removeAll(true);
    signal(sig, SIG_DFL);
    raise(sig);
}

void OutputTransaction::installSignalHandlers()
{
    struct sigaction sa {};
    sa.sa_handler = &OutputTransaction::onSignal;
    sigemptyset(&sa.sa_mask);
    sigaddset(&sa.sa_mask, SIGTERM);
    sigaddset(&sa.sa_mask, SIGINT);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

} // namespace conv
