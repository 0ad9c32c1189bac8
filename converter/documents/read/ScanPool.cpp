/*
 * Runs scanned pages through processScan on worker threads and hands each outcome back through a
 * future. submit() queues a task and starts at most one more thread; work() takes a task, and
 * process() turns a result, a timeout or an exception into a ScanOutcome. The queue, its byte
 * total and the stop flag are shared under m_mutex. m_wake rouses the workers, m_progress a caller
 * blocked in waitFor().
 */
#include "ScanPool.h"

#include "DataLimit.h"
#include "OutputTransaction.h"
#include "PageBudget.h"

#include <algorithm>
#include <chrono>

namespace conv::doc {

namespace {

// Enough pages waiting for the costliest-first choice to even out the workers' ends.
constexpr size_t kWaitingPerThread = 2;
// Waiting rasters are held whole: once they take this share of the memory limit, no further
// page is read ahead for the choice.
constexpr size_t kWaitingMemoryShare = 8;

bool isReady(const std::future<ScanOutcome> &f)
{
    return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

} // namespace

ScanPool::ScanPool(PageBudget &budget, bool recognise, std::string languages, int threads)
    : m_budget(budget), m_recognise(recognise), m_languages(std::move(languages)), m_threadCount(std::max(1, threads))
{
}

ScanPool::~ScanPool()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        // Destroying a waiting task breaks its promise, so a future still held for it throws on
        // get(). Tasks already taken run to their end before join() returns.
        m_tasks.clear(); // nobody waits for them any more
    }
    m_wake.notify_all();
    for (std::thread &t : m_workers)
        t.join();
}

bool ScanPool::canRecognise()
{
    if (!m_probed) {
        m_probed = true;
        try {
            // The recognizer loaded as a probe is kept for the first worker that takes a task
            // without having one.
            m_spare.push_back(TextRecognizer::create(m_languages));
        } catch (const RecognitionUnavailable &e) {
            m_unavailable = e.what();
        }
    }
    return m_unavailable.empty();
}

std::future<ScanOutcome> ScanPool::submit(ScanRequest request, int pageNumber)
{
    std::future<ScanOutcome> future;
    // Cost and size are read before the request is moved into the task. Rows are counted in 32-bit
    // words: an 8-bit raster of 2480 by 3508 pixels takes 620 * 4 * 3508 = 8,699,840 bytes.
    const double cost = recognitionCost(request.raster.get());
    const size_t bytes = size_t(pixGetWpl(request.raster.get())) * 4 * size_t(pixGetHeight(request.raster.get()));
    {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(Task{std::move(request), pageNumber, cost, bytes, {}});
        m_taskBytes += bytes;
        // Taken under the lock, because once it is released a worker may move the task out of the
        // vector.
        future = m_tasks.back().promise.get_future();
        if (m_workers.size() < size_t(m_threadCount)) {
            TerminationSignalBlock block; // workers never run the signal handler
            reserveThreadStack();
            m_workers.emplace_back([this] { work(); });
        }
    }
    m_wake.notify_one();
    return future;
}

bool ScanPool::wantsPageLocked() const
{
    // An empty queue accepts a page whatever the memory figures say, so one huge raster cannot
    // stall the run. With 4 threads, a further page is wanted while fewer than 8 wait and their
    // rasters stay below an eighth of the limit.
    return m_tasks.empty() || (m_tasks.size() < kWaitingPerThread * size_t(m_threadCount)
                               && m_taskBytes < m_budget.memoryLimit() / kWaitingMemoryShare);
}

bool ScanPool::wantsPage()
{
    std::lock_guard lock(m_mutex);
    return wantsPageLocked();
}

void ScanPool::waitFor(const std::future<ScanOutcome> &scan, bool orWanting)
{
    std::unique_lock lock(m_mutex);
    m_progress.wait(lock, [&] { return isReady(scan) || (orWanting && wantsPageLocked()); });
}

void ScanPool::work()
{
    std::unique_ptr<TextRecognizer> recognizer;
    for (;;) {
        std::optional<Task> task;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [&] { return m_stop || !m_tasks.empty(); });
            if (m_tasks.empty())
                return;
            // The first of the costliest, so that equal pages keep their order.
            auto costliest = std::max_element(m_tasks.begin(), m_tasks.end(),
                                              [](const Task &a, const Task &b) { return a.cost < b.cost; });
            task.emplace(std::move(*costliest));
            m_tasks.erase(costliest);
            m_taskBytes -= task->bytes;
            if (!recognizer && !m_spare.empty()) {
                recognizer = std::move(m_spare.back());
                m_spare.pop_back();
            }
        }
        m_progress.notify_all();
        task->promise.set_value(process(recognizer, *task));
        {
            // The value is set outside the mutex. Without this empty locked section, the
            // notification could fall between the check in waitFor() and its sleep, and be lost.
            std::lock_guard lock(m_mutex); // the caller is either waiting or sees the value
        }
        m_progress.notify_all();
    }
}

ScanOutcome ScanPool::process(std::unique_ptr<TextRecognizer> &recognizer, Task &task)
{
    ScanOutcome outcome;
    PageBudget::Guard guard(m_budget, task.pageNumber);
    try {
        // The recognizer belongs to the calling thread and stays for its later tasks; a task that
        // needs no recognition may pass on a null one.
        if (task.request.recognise && !recognizer) {
            guard.pause(); // the thread's recognizer is loaded once: the run's work, not the page's
            recognizer = TextRecognizer::create(m_languages);
            guard.resume();
        }
        ScanResult result = processScan(recognizer.get(), std::move(task.request), [&] { return guard.timedOut(); });
        // A result that is complete but late is dropped as well.
        if (result.text.cancelled || guard.timedOut())
            outcome.failure = guard.reason("");
        else
            outcome.result = std::move(result);
    } catch (const std::bad_alloc &) {
        outcome.failure = "abandoned: the page needs more than the memory limit of " +
                          std::to_string(m_budget.memoryLimit() >> 20) + " MB";
    } catch (const std::exception &e) {
        outcome.failure = e.what();
    }
    return outcome;
}

} // namespace conv::doc
