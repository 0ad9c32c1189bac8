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
class PageBudget {
public:
    PageBudget(std::chrono::milliseconds perPage, const MemoryCap *cap);
    ~PageBudget();
    PageBudget(const PageBudget &) = delete;
    PageBudget &operator=(const PageBudget &) = delete;

    std::chrono::milliseconds perPage() const { return m_perPage; }
    // The memory cap of the context (SIZE_MAX without one).
    size_t memoryLimit() const;

private:
    struct Watch {
        std::chrono::steady_clock::time_point deadline;
        fz_cookie *cookie;
        bool fired;
    };

public:
    class Guard {
    public:
        explicit Guard(PageBudget &budget);
        ~Guard();
        Guard(const Guard &) = delete;
        Guard &operator=(const Guard &) = delete;

        fz_cookie *cookie() { return &m_cookie; }
        // The budget ran out (the cookie's abort flag was set by the watchdog).
        bool timedOut() const;
        // Why the page failed, for "warning: page N: <reason>": the time budget or the memory
        // cap when one of them stopped the work, else MuPDF's own message.
        std::string reason(const char *mupdfMessage) const;

    private:
        PageBudget &m_budget;
        fz_cookie m_cookie{};
        std::list<Watch>::iterator m_watch;
        size_t m_refusalsAtStart = 0;
    };

private:
    void run();
    std::chrono::milliseconds m_perPage;
    const MemoryCap *m_cap;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::list<Watch> m_watches;
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace conv
