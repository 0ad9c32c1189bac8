#include "PageBudget.h"

#include <cstdint>

#include "MupdfContext.h"
#include "OutputTransaction.h"

namespace conv {

PageBudget::PageBudget(std::chrono::milliseconds perPage, const MemoryCap *cap)
    : m_perPage(perPage), m_cap(cap)
{
    TerminationSignalBlock block; // the watchdog never runs the signal handler
    m_thread = std::thread([this] { run(); });
}

PageBudget::~PageBudget()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

size_t PageBudget::memoryLimit() const
{
    return m_cap ? m_cap->limit() : SIZE_MAX;
}

void PageBudget::run()
{
    std::unique_lock lock(m_mutex);
    while (!m_stop) {
        auto next = std::chrono::steady_clock::time_point::max();
        const auto now = std::chrono::steady_clock::now();
        for (auto &w : m_watches) {
            if (w.fired)
                continue;
            if (w.deadline <= now) {
                w.cookie->abort = 1;
                w.fired = true;
            } else {
                next = std::min(next, w.deadline);
            }
        }
        if (next == std::chrono::steady_clock::time_point::max())
            m_wake.wait(lock);
        else
            m_wake.wait_until(lock, next);
    }
}

PageBudget::Guard::Guard(PageBudget &budget) : m_budget(budget)
{
    m_refusalsAtStart = budget.m_cap ? budget.m_cap->refusals() : 0;
    {
        std::lock_guard lock(budget.m_mutex);
        m_watch = budget.m_watches.insert(
            budget.m_watches.end(),
            Watch{std::chrono::steady_clock::now() + budget.m_perPage, &m_cookie, false});
    }
    budget.m_wake.notify_all();
}

PageBudget::Guard::~Guard()
{
    std::lock_guard lock(m_budget.m_mutex);
    m_budget.m_watches.erase(m_watch);
}

bool PageBudget::Guard::timedOut() const
{
    std::lock_guard lock(m_budget.m_mutex);
    return m_watch->fired;
}

std::string PageBudget::Guard::reason(const char *mupdfMessage) const
{
    if (timedOut()) {
        const auto ms = m_budget.m_perPage.count();
        const std::string amount = ms % 1000 == 0 ? std::to_string(ms / 1000) + " s"
                                                  : std::to_string(ms) + " ms";
        return "abandoned after " + amount + " (the page takes too long to process)";
    }
    if (m_budget.m_cap && m_budget.m_cap->refusals() != m_refusalsAtStart)
        return "abandoned: the page needs more than the memory limit of " +
               std::to_string(m_budget.m_cap->limit() >> 20) + " MB";
    return mupdfMessage && *mupdfMessage ? mupdfMessage : "cannot be processed";
}

} // namespace conv
