#pragma once
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <list>
#include <mutex>
#include <string>
#include <thread>

extern "C" {
#include <mupdf/fitz.h>
}

namespace conv {

class MemoryCap;

// Bounds the MuPDF work of one page: a watchdog thread sets the abort flag of the page's
// fz_cookie once its time budget has passed, and the context's allocator (MemoryCap) refuses
// memory beyond the cap. Wrap each page's MuPDF calls in a Guard, pass guard.cookie() to
// fz_run_page / fz_run_display_list, and on failure ask the guard for the reason.
// Guards may live on any thread.
//
// Some MuPDF work never looks at the abort flag. When a page is still busy a grace period
// after its budget (a quarter of the budget, 1 to 5 s), or when the whole document passes its
// own limit, the run ends at once: exit code 3, "error: ...", staged files removed
// (OutputTransaction::endRun).
class PageBudget {
public:
    // The document's clock starts here; until setDocumentLimit() it is 10 minutes.
    PageBudget(std::chrono::milliseconds perPage, const MemoryCap *cap);
    ~PageBudget();
    PageBudget(const PageBudget &) = delete;
    PageBudget &operator=(const PageBudget &) = delete;

    std::chrono::milliseconds perPage() const { return m_perPage; }
    std::chrono::milliseconds grace() const;
    void setDocumentLimit(std::chrono::milliseconds limit);
    // The memory cap of the context (SIZE_MAX without one).
    size_t memoryLimit() const;

private:
    struct Watch {
        std::chrono::steady_clock::time_point deadline;
        fz_cookie *cookie;
        bool fired;
        int pageNumber;
    };

public:
    class Guard {
    public:
        // pageNumber: 1-based, for the message when the page ends the run (0: not known).
        explicit Guard(PageBudget &budget, int pageNumber = 0);
        ~Guard();
        Guard(const Guard &) = delete;
        Guard &operator=(const Guard &) = delete;

        fz_cookie *cookie() { return &m_cookie; }
        // The budget ran out (the cookie's abort flag was set by the watchdog).
        bool timedOut() const;
        // Why the page failed, for "warning: page N: <reason>": the time budget or the memory
        // cap when one of them stopped the work, else MuPDF's own message.
        std::string reason(const char *mupdfMessage) const;
        // Work between pause() and resume() is the run's, not the page's (loading text
        // recognition once): the page's budget starts again after it. The document's limit
        // still holds meanwhile.
        void pause();
        void resume();

    private:
        PageBudget &m_budget;
        fz_cookie m_cookie{};
        std::list<Watch>::iterator m_watch;
        size_t m_refusalsAtStart = 0;
    };

private:
    void run();
    std::string budgetText() const;
    std::chrono::milliseconds m_perPage;
    std::chrono::steady_clock::time_point m_start;
    std::chrono::milliseconds m_documentLimit;
    const MemoryCap *m_cap;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::list<Watch> m_watches;
    // When the watchdog wakes next: a new page wakes it only when it is due before that.
    std::chrono::steady_clock::time_point m_nextWake = std::chrono::steady_clock::time_point::max();
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace conv
