#pragma once
#include "core/ListedFile.h"

#include <QObject>
#include <QString>
#include <functional>

// Recursive search for "*.pdf" (any letter case) below a folder: depth-first, entries in the
// order the file system lists them, hidden entries included, links to folders followed but
// no folder entered twice, so a link loop ends.
class FolderFinder : public QObject {
    Q_OBJECT
public:
    explicit FolderFinder(QObject *parent = nullptr) : QObject(parent) {}

    // Called with every match, in search order: its folder (one shared text for the files of a
    // folder), name, size and time stamps.
    std::function<void(const ListedFile &file)> onMatch;
    // Called whenever `progressInterval` milliseconds have passed since the last call
    // (0: after every entry). The caller processes window events here.
    std::function<void()> onProgress;
    void setProgressInterval(int ms) { m_interval = ms; }
    int progressInterval() const { return m_interval; }

    // Runs the search; false when it ended through a stop request. A folder that does not
    // exist or cannot be read gives an empty search.
    bool search(const QString &folder);
    // Ends the running search at its next step.
    void requestStop() { m_stop = true; }
    bool isRunning() const { return m_running; }

    // True when a name matches the mask "*.pdf" without regard to letter case.
    static bool matchesPdfMask(const char *name, size_t length);

private:
    int m_interval = 5;
    bool m_stop = false;
    bool m_running = false;
};
