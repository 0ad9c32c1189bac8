/*
 * A watchdog thread sleeps until the earliest deadline it knows, while each Guard keeps one entry
 * in a shared list for its page. A page past its deadline first has its cookie's abort flag set
 * and gets a second deadline; passing that one, or the document's limit, ends the run. One mutex
 * covers the list, the document limit, the stop flag and the next wake time. Guards hold a
 * reference to the budget and an iterator into its list, so they must be gone before it is
 * destroyed.
 */
#include "PageBudget.h"

#include <algorithm>
#include <cstdint>

#include "MupdfContext.h"
#include "OutputTransaction.h"

namespace conv {

namespace {
std::string secondsText(std::chrono::milliseconds d)
{
    const auto ms = d.count();
    return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}
} // namespace

PageBudget::PageBudget(std::chrono::milliseconds perPage, const MemoryCap *cap)
    : m_perPage(perPage), m_start(std::chrono::steady_clock::now()),
      m_documentLimit(std::chrono::minutes(10)), m_cap(cap)
{
    TerminationSignalBlock block; // the watchdog never runs the signal handler
    // Started in the body, once every member that run() reads is initialised.
    m_thread = std::thread([this] { run(); });
}

PageBudget::~PageBudget()
{
    {
        // Set under the mutex: otherwise the watchdog could test the flag, miss the notification
        // and sleep on, with join() waiting for it.
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

std::chrono::milliseconds PageBudget::grace() const
{
    // A budget of 2 s gives 1 s, 12 s gives 3 s, 60 s gives 5 s.
    return std::clamp(m_perPage / 4, std::chrono::milliseconds(1000), std::chrono::milliseconds(5000));
}

void PageBudget::setDocumentLimit(std::chrono::milliseconds limit)
{
    {
        std::lock_guard lock(m_mutex);
        m_documentLimit = limit;
    }
    // The new limit may fall before the time the watchdog sleeps until, so it has to compute its
    // wake time again.
    m_wake.notify_all();
}

std::string PageBudget::budgetText() const
{
    return secondsText(m_perPage);
}

size_t PageBudget::memoryLimit() const
{
    return m_cap ? m_cap->limit() : SIZE_MAX;
}

void PageBudget::run()
{
    std::unique_lock lock(m_mutex);
    while (!m_stop) {
        const auto now = std::chrono::steady_clock::now();
        const auto documentDeadline = m_start + m_documentLimit;
        if (documentDeadline <= now) {
            OutputTransaction::endRun("the document takes longer than " + secondsText(m_documentLimit) +
                                      " to convert (the limit for the whole document)");
            return;
        }
        auto next = documentDeadline;
        for (auto &w : m_watches) {
            if (!w.fired && w.deadline <= now) {
                // The cookie lives in the Guard, whose destructor erases this entry under the same
                // mutex, so the pointer is valid here.
                w.cookie->abort = 1;
                w.fired = true;
                // With a budget of 20 s, the flag is set at 20 s and the run ends at about 25 s.
                w.deadline = now + grace(); // from now on: the hard deadline
            } else if (w.fired && w.deadline <= now) {
                // The abort flag did not take: this work cannot be stopped any other way.
                const std::string page = w.pageNumber > 0 ? "page " + std::to_string(w.pageNumber) + ": " : "";
                OutputTransaction::endRun(page + "abandoned after " + budgetText() +
                                          " (the page takes too long to process and does not stop)");
                return;
            }
            next = std::min(next, w.deadline);
        }
        m_nextWake = next;
        m_wake.wait_until(lock, next);
    }
}

PageBudget::Guard::Guard(PageBudget &budget, int pageNumber) : m_budget(budget)
{
    m_refusalsAtStart = budget.m_cap ? budget.m_cap->refusals() : 0;
    {
        std::lock_guard lock(budget.m_mutex);
        // The largest time point means no deadline until resume() sets one. List iterators stay
        // valid while other guards insert and erase.
        m_watch = budget.m_watches.insert(
            budget.m_watches.end(),
            Watch{std::chrono::steady_clock::time_point::max(), &m_cookie, false, pageNumber});
    }
    resume();
}

PageBudget::Guard::~Guard()
{
    std::lock_guard lock(m_budget.m_mutex);
    m_budget.m_watches.erase(m_watch);
}

void PageBudget::Guard::pause()
{
    std::lock_guard lock(m_budget.m_mutex);
    m_watch->deadline = std::chrono::steady_clock::time_point::max();
    // A later deadline then counts as a first one again, and timedOut() forgets an earlier expiry.
    m_watch->fired = false;
}

void PageBudget::Guard::resume()
{
    // Waking the watchdog for every page costs two thread switches a page; it is asleep
    // until the earliest deadline it knows, and only one before that needs it.
    bool sooner;
    {
        std::lock_guard lock(m_budget.m_mutex);
        // A flag left set would stop the MuPDF calls that follow.
        m_cookie.abort = 0;
        m_watch->deadline = std::chrono::steady_clock::now() + m_budget.m_perPage;
        sooner = m_watch->deadline < m_budget.m_nextWake;
    }
    if (sooner)
        m_budget.m_wake.notify_all();
}

bool PageBudget::Guard::timedOut() const
{
    std::lock_guard lock(m_budget.m_mutex);
    return m_watch->fired;
}

std::string PageBudget::Guard::reason(const char *mupdfMessage) const
{
    if (timedOut())
        return "abandoned after " + m_budget.budgetText() + " (the page takes too long to process)";
    // Only refusals since this guard was made count.
    if (m_budget.m_cap && m_budget.m_cap->refusals() != m_refusalsAtStart)
        return "abandoned: the page needs more than the memory limit of " +
               std::to_string(m_budget.m_cap->limit() >> 20) + " MB";
    return mupdfMessage && *mupdfMessage ? mupdfMessage : "cannot be processed";
}

} // namespace conv
