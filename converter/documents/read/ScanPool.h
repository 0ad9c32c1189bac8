#pragma once
#include "ScanRecognition.h"

#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace conv {
class PageBudget;
}

namespace conv::doc {

struct ScanOutcome {
    std::optional<ScanResult> result; // none: the page stays as it is, for `failure`
    std::string failure;
};

// Scanned pages on worker threads, one Tesseract instance each. Each page's work holds the
// page budget (time and memory) like any page's MuPDF work. Of the pages waiting, the one whose
// recognition costs most starts first, so that the last pages of a document run side by side
// instead of one long page running alone at the end.
class ScanPool {
public:
    // languages: Tesseract names joined by '+'; recognise false: scans without a text layer
    // stay pictures. Nothing starts before the first page.
    ScanPool(PageBudget &budget, bool recognise, std::string languages, int threads);
    ~ScanPool();
    ScanPool(const ScanPool &) = delete;
    ScanPool &operator=(const ScanPool &) = delete;

    // Whether pages can be recognised: false when recognition or language data is missing;
    // the reason is then in unavailableReason(). Loads the languages on first call.
    bool canRecognise();
    bool probed() const { return m_probed; }
    const std::string &unavailableReason() const { return m_unavailable; }
    bool recognitionWanted() const { return m_recognise; }
    // True once: the reason is told one time per document.
    bool takeUnavailableWarning() { return !std::exchange(m_unavailableTold, true); }

    std::future<ScanOutcome> submit(ScanRequest request, int pageNumber);
    int threads() const { return m_threadCount; }
    // Whether another page should be handed over now: the workers would soon have nothing
    // left to choose from. Pages waiting are few, and hold little of the memory limit.
    bool wantsPage();
    // Blocks until `scan` (of this pool) is ready or, when `orWanting`, until wantsPage().
    void waitFor(const std::future<ScanOutcome> &scan, bool orWanting);

private:
    struct Task {
        ScanRequest request;
        int pageNumber;
        double cost;
        size_t bytes;
        std::promise<ScanOutcome> promise;
    };
    bool wantsPageLocked() const;
    void work();
    ScanOutcome process(std::unique_ptr<TextRecognizer> &recognizer, Task &task);

    PageBudget &m_budget;
    bool m_recognise;
    std::string m_languages;
    int m_threadCount;
    bool m_probed = false;
    std::string m_unavailable;
    bool m_unavailableTold = false;
    std::mutex m_mutex;
    std::condition_variable m_wake;     // for the workers: a task, or the end
    std::condition_variable m_progress; // for the caller: a task taken or done
    std::vector<Task> m_tasks;
    size_t m_taskBytes = 0;
    std::vector<std::unique_ptr<TextRecognizer>> m_spare; // loaded, not yet taken by a worker
    std::vector<std::thread> m_workers;
    bool m_stop = false;
};

} // namespace conv::doc
