#include "ScanPool.h"

#include "DataLimit.h"
#include "OutputTransaction.h"
#include "PageBudget.h"

namespace conv::doc {

ScanPool::ScanPool(PageBudget &budget, bool recognise, std::string languages, int threads)
    : m_budget(budget), m_recognise(recognise), m_languages(std::move(languages)), m_threadCount(std::max(1, threads))
{
}

ScanPool::~ScanPool()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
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
    {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(Task{std::move(request), pageNumber, {}});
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
            task.emplace(std::move(m_tasks.front()));
            m_tasks.pop_front();
            if (!recognizer && !m_spare.empty()) {
                recognizer = std::move(m_spare.back());
                m_spare.pop_back();
            }
        }
        task->promise.set_value(process(recognizer, *task));
    }
}

ScanOutcome ScanPool::process(std::unique_ptr<TextRecognizer> &recognizer, Task &task)
{
    ScanOutcome outcome;
    PageBudget::Guard guard(m_budget, task.pageNumber);
    try {
        if (task.request.recognise && !recognizer)
            recognizer = TextRecognizer::create(m_languages);
        ScanResult result = processScan(recognizer.get(), std::move(task.request), [&] { return guard.timedOut(); });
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
