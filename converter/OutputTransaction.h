#pragma once
#include <csignal>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Job.h"
#include "StagedFile.h"

namespace conv {

// All files of one run appear complete or not at all. Every output is written to a temporary
// name (`.<name>.part-XXXXXX`) in its final folder (same file system, so the final rename is
// atomic); commit() puts them in place only when every one of them can be put in place, and
// restores what it replaced when a rename fails part-way. Whatever is still staged when the
// transaction dies, or when a termination signal arrives, is removed, and so are the (then
// empty) folders the run created.
//
// Each staged file is held with an flock while its run lives. A run removes the staged files it
// can lock in every folder it writes into: they belong to runs that were killed. A folder a run
// creates is claimed the same way by a locked marker `.<folder>.part-XXXXXX` beside it, so that
// a later run can also remove the folders a killed run left empty.
//
// Not thread-safe: stage and commit from the thread that created the transaction. Threads that
// write staged files must block the termination signals (see TerminationSignalBlock) so that
// the handler always runs on that thread and sees a consistent list.
class OutputTransaction {
public:
    OutputTransaction();
    ~OutputTransaction();
    OutputTransaction(const OutputTransaction &) = delete;
    OutputTransaction &operator=(const OutputTransaction &) = delete;

    // Refuse any final path that is this file (an output must never replace the input).
    void protect(const std::string &path);

    // What the caller chose the names for. New: nothing at a final path is ever replaced, and
    // anything found there, of any kind, is exit code 5. Replace: a regular file or symbolic
    // link there is replaced. Unstated: noteTargets() decides.
    void setIntent(OutputIntent intent) { m_intent = intent; }

    // Records which of these final paths exist now, at the start of the run. One that did not
    // exist is committed without replacing a file that appeared meanwhile (exit code 5).
    // Paths never noted are judged when they are staged.
    void noteTargets(const std::vector<std::string> &finalPaths);

    // A new empty temporary file beside finalPath (parent folders are created). Refuses a
    // target that exists and is neither a regular file nor a symbolic link.
    std::string stageFile(const std::string &finalPath);

    // A new empty temporary file for folder/fileName, in a folder that holds this program's
    // files beside the user's (HTML images). An existing file of that name is replaced only when
    // an earlier run wrote it: the folder's list `.pdfbatch-images` records the size and
    // modification time of every file we put there. Anything else of that name ends the run.
    std::string stageFileInFolder(const std::string &folder, const std::string &fileName);

    // Remove one staged file (a page that failed) and forget it.
    void discard(const std::string &stagedPath);

    // Put everything in place, or nothing: every target is checked first; a rename that fails
    // part-way restores what was replaced. Throws ConvError (code 3, or 5 when a name that was
    // free at the start was taken meanwhile).
    void commit();

    // Installs the handler that removes the live transaction's files on SIGTERM, SIGINT,
    // SIGHUP, SIGPIPE, SIGALRM, SIGUSR1 and SIGUSR2, then ends the process by that signal.
    static void installSignalHandlers();

    // From any thread: ends the run now with exit code 3 and "error: <message>", removing the
    // staged files (on the thread that installed the handlers). For work that ignores MuPDF's
    // abort flag. Ignored once the commit has begun.
    static void endRun(const std::string &message);

    struct Entry;
private:
    void append(const Entry &e);
    void makeParent(const std::string &finalPath);
    std::string stage(const std::string &finalPath, bool replace, bool owned);
    void checkNotInput(const std::string &finalPath) const;
    void checkTarget(const std::string &finalPath) const;
    void stageManifests();
    void removeAll(bool fromSignal) noexcept;
    void cleanStaleOnce(const std::string &folder);
    static void onSignal(int sig);
    Entry *m_entries = nullptr; // published to the signal handler
    size_t m_count = 0;
    size_t m_capacity = 0;
    std::string m_protected;
    OutputIntent m_intent = OutputIntent::Unstated;
    std::map<std::string, bool> m_existedAtStart;
    std::set<std::string> m_cleanedFolders;
    size_t m_lockLimit = 0; // staged files beyond this many are not held open
    size_t m_locked = 0;
};

// Blocks the termination signals on the calling thread for its lifetime; threads started
// inside it inherit the mask.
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
