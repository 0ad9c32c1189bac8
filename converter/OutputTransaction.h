#pragma once
#include <csignal>
#include <string>

namespace conv {

// All files of one run appear complete or not at all. Every output is written to a temporary
// name in its final folder (same file system, so the final rename is atomic); commit() renames
// them into place. Whatever is still staged when the transaction dies, or when SIGTERM/SIGINT
// arrives, is removed, and so are the (then empty) folders the run created.
//
// Not thread-safe: stage and commit from the thread that created the transaction. Threads that
// write staged files must block SIGTERM/SIGINT (see TerminationSignalBlock) so that the handler
// always runs on that thread and sees a consistent list.
class OutputTransaction {
public:
    OutputTransaction();
    ~OutputTransaction();
    OutputTransaction(const OutputTransaction &) = delete;
    OutputTransaction &operator=(const OutputTransaction &) = delete;

    // Refuse any final path that is this file (an output must never replace the input).
    void protect(const std::string &path);

    // A new empty temporary file beside finalPath (parent folders are created).
    std::string stageFile(const std::string &finalPath);
    // A new empty temporary folder beside finalDir (for a set of files, e.g. HTML images).
    std::string stageDir(const std::string &finalDir);
    // A path for a file inside a folder returned by stageDir, registered for clean-up.
    std::string stageFileIn(const std::string &stagedDir, const std::string &fileName);
    // Remove one staged file (a page that failed) and forget it.
    void discard(const std::string &stagedPath);

    // Rename everything into place, replacing what exists. Throws ConvError (code 3).
    void commit();

    // Installs the SIGTERM/SIGINT handler that removes the live transaction's files.
    static void installSignalHandlers();

    struct Entry;
private:
    void add(const std::string &staged, const std::string &finalPath, bool isDir, bool inDir);
    void append(const Entry &e);
    void makeParent(const std::string &finalPath);
    void removeAll(bool fromSignal) noexcept;
    void release(size_t index) noexcept;
    static void onSignal(int sig);
    Entry *m_entries = nullptr; // published to the signal handler
    size_t m_count = 0;
    size_t m_capacity = 0;
    std::string m_protected;
};

// Opens a staged file for writing (truncating it) without ever creating it: once the signal
// handler has removed a staged file, a thread still writing cannot bring it back.
// Returns -1 with errno set on failure.
int openStagedForWriting(const std::string &stagedPath);

// Blocks SIGTERM/SIGINT on the calling thread for its lifetime; threads started inside it
// inherit the mask.
class TerminationSignalBlock {
public:
    TerminationSignalBlock();
    ~TerminationSignalBlock();
    TerminationSignalBlock(const TerminationSignalBlock &) = delete;
    TerminationSignalBlock &operator=(const TerminationSignalBlock &) = delete;
private:
    sigset_t m_old;
};

} // namespace conv
