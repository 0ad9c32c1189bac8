/*
 * Walks a folder tree depth first and reports each PDF file through onMatch. The walk keeps its
 * own stack of folders instead of recursing, and between two entries it can call onProgress, from
 * which the caller may let events run, and notice a stop request. Folders are known by device and
 * inode, so links are followed without going round in circles.
 */
#include "list/FolderFinder.h"

#include <QElapsedTimer>
#include <QFile>

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <set>
#include <utility>
#include <vector>

namespace {

struct Entry {
    std::string name;
    unsigned char type;
};

struct Frame {
    std::string path;   // ends with '/'
    std::vector<Entry> entries;
    // Index of the entry to handle next; the walk resumes here after a subfolder is finished.
    size_t next = 0;
};

// The whole folder is read at once, so only one descriptor is open however deep the tree.
bool ReadFolder(const std::string &path, std::vector<Entry> &out)
{
    DIR *dir = opendir(path.c_str());
    if (!dir)
        return false;
    while (const dirent *e = readdir(dir)) {
        const char *n = e->d_name;
        // Skips "." and ".." but keeps other names with a leading dot, such as ".a.pdf".
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
            continue;
        out.push_back({n, e->d_type});
    }
    closedir(dir);
    return true;
}

} // namespace

bool FolderFinder::matchesPdfMask(const char *name, size_t length)
{
    if (length < 4)
        return false;
    // Compares the last four bytes; setting bit 0x20 turns an ASCII capital into its small letter,
    // so 'P' (0x50) becomes 'p' (0x70).
    const char *e = name + length - 4;
    return e[0] == '.' && (e[1] | 0x20) == 'p' && (e[2] | 0x20) == 'd' && (e[3] | 0x20) == 'f';
}

bool FolderFinder::search(const QString &folder)
{
    m_stop = false;
    m_running = true;
    // Clears m_running on every way out, including an exception from a callback.
    struct Running {
        bool &flag;
        ~Running() { flag = false; }
    } running{m_running};

    if (folder.isEmpty())
        return true;
    std::string root = QFile::encodeName(folder).toStdString();
    if (root.back() != '/')
        root += '/';

    std::set<std::pair<dev_t, ino_t>> visited;
    auto enter = [&visited](const std::string &path, std::vector<Frame> &stack) {
        struct stat st;
        // stat() follows links, so a linked folder yields the identity of its target. A folder
        // that cannot be examined or read is passed over and the search goes on.
        if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return;
        if (!visited.insert({st.st_dev, st.st_ino}).second)
            return;   // seen before: a link loop or a second link to the same folder
        Frame f;
        f.path = path;
        if (ReadFolder(path, f.entries))
            stack.push_back(std::move(f));
    };

    std::vector<Frame> stack;
    enter(root, stack);

    QElapsedTimer clock;
    clock.start();
    auto progress = [&] {
        if (onProgress && clock.elapsed() >= m_interval) {
            onProgress();
            // Restarted after the callback, so the time spent in it does not count towards the
            // next interval.
            clock.restart();
        }
    };

    while (!stack.empty()) {
        if (m_stop)
            return false;
        Frame &top = stack.back();
        if (top.next >= top.entries.size()) {
            stack.pop_back();
            continue;
        }
        const Entry &e = top.entries[top.next++];
        std::string full = top.path + e.name;
        unsigned char type = e.type;
        // A link must be resolved to learn what it points to, and some file systems leave the type
        // unknown.
        if (type == DT_LNK || type == DT_UNKNOWN) {
            struct stat st;
            if (stat(full.c_str(), &st) != 0)
                type = DT_UNKNOWN;   // dangling link or unreadable: skip
            else
                type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
        }
        if (type == DT_DIR) {
            // `full` is already a copy of its own, and top.next already moved on, so growing the
            // stack here loses nothing.
            enter(full + '/', stack);   // invalidates `top`
        } else if (type == DT_REG && matchesPdfMask(e.name.data(), e.name.size())) {
            if (onMatch)
                onMatch(QFile::decodeName(full.c_str()));
        }
        progress();
    }
    return !m_stop;
}
