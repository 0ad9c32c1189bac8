#include "core/FolderFinder.h"

#include "core/FileNameText.h"

#include <QElapsedTimer>
#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Entry {
    std::string name;
    unsigned char type;
};

struct Frame {
    std::string path;   // ends with '/'
    QString folder;     // the same, decoded once for all its files
    bool folderExact = true;
    std::vector<Entry> entries;
    size_t next = 0;
    int fd = -1;        // open only while this folder is the one being searched
};

void Close(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// The whole folder is read at once; its descriptor stays open for the status calls of its
// entries, which then skip the walk along the full path.
bool ReadFolder(int fd, std::vector<Entry> &out)
{
    const int readFd = ::dup(fd);
    if (readFd < 0)
        return false;
    DIR *dir = ::fdopendir(readFd);
    if (!dir) {
        ::close(readFd);
        return false;
    }
    while (const dirent *e = ::readdir(dir)) {
        const char *n = e->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
            continue;
        out.push_back({n, e->d_type});
    }
    ::closedir(dir);
    return true;
}

} // namespace

bool FolderFinder::matchesPdfMask(const char *name, size_t length)
{
    if (length < 4)
        return false;
    const char *e = name + length - 4;
    return e[0] == '.' && (e[1] | 0x20) == 'p' && (e[2] | 0x20) == 'd' && (e[3] | 0x20) == 'f';
}

bool FolderFinder::search(const QString &folder)
{
    m_stop = false;
    m_running = true;
    std::vector<Frame> stack;
    // Only the folder on top holds a descriptor, however deep the tree.
    struct Ending {
        bool &running;
        std::vector<Frame> &stack;
        ~Ending()
        {
            for (Frame &f : stack)
                Close(f.fd);
            running = false;
        }
    } ending{m_running, stack};

    if (folder.isEmpty())
        return true;
    std::string root = QFile::encodeName(folder).toStdString();
    if (root.back() != '/')
        root += '/';

    std::set<std::pair<dev_t, ino_t>> visited;
    auto enter = [&visited, &stack](const std::string &path) {
        int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return;
        struct stat st;
        // Seen before: a link loop or a second link to the same folder.
        if (::fstat(fd, &st) != 0 || !visited.insert({st.st_dev, st.st_ino}).second) {
            ::close(fd);
            return;
        }
        Frame f;
        f.path = path;
        f.fd = fd;
        if (!ReadFolder(fd, f.entries)) {
            ::close(fd);
            return;
        }
        if (!stack.empty())
            Close(stack.back().fd);
        const core::FileNameText folderText = core::DecodeFileName(path.data(), qsizetype(path.size()));
        f.folder = folderText.text;
        f.folderExact = folderText.exact;
        stack.push_back(std::move(f));
    };
    // The folder's descriptor, opened again when the search comes back from a subfolder.
    auto folderFd = [](Frame &f) {
        if (f.fd < 0)
            f.fd = ::open(f.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        return f.fd;
    };

    enter(root);

    QElapsedTimer clock;
    clock.start();
    auto progress = [&] {
        if (onProgress && clock.elapsed() >= m_interval) {
            onProgress();
            clock.restart();
        }
    };

    ListedFile found;
    while (!stack.empty()) {
        if (m_stop)
            return false;
        Frame &top = stack.back();
        if (top.next >= top.entries.size()) {
            Close(top.fd);
            stack.pop_back();
            continue;
        }
        const Entry &e = top.entries[top.next++];
        unsigned char type = e.type;
        const bool pdfName = matchesPdfMask(e.name.data(), e.name.size());
        if (type == DT_LNK || type == DT_UNKNOWN || (type == DT_REG && pdfName)) {
            // A folder that vanished meanwhile gives no descriptor; the full path fails alike.
            const int fd = folderFd(top);
            const std::string full = fd < 0 ? top.path + e.name : std::string();
            const char *name = fd < 0 ? full.c_str() : e.name.c_str();
            if (pdfName && ReadListedFileStatus(fd < 0 ? AT_FDCWD : fd, name, found)) {
                if (onMatch) {
                    const core::FileNameText nameText = core::DecodeFileName(e.name.data(), qsizetype(e.name.size()));
                    found.folder = top.folder;
                    found.name = nameText.text;
                    found.exactName = top.folderExact && nameText.exact;
                    onMatch(found);
                }
                progress();
                continue;
            }
            struct stat st;
            if (type == DT_REG || ::fstatat(fd < 0 ? AT_FDCWD : fd, name, &st, 0) != 0)
                type = DT_UNKNOWN;   // gone, a dangling link or unreadable: skip
            else
                type = S_ISDIR(st.st_mode) ? DT_DIR : DT_UNKNOWN;
        }
        if (type == DT_DIR)
            enter(top.path + e.name + '/');   // invalidates `top`
        progress();
    }
    return !m_stop;
}
