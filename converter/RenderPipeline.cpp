/*
 * Renders the session's pages on several threads and hands the results over in page order. The
 * thread that calls run() records each page as a display list and queues it; a worker with its own
 * cloned context draws it into a pixmap, runs the optional work step and files the result under
 * the page's index. The calling thread then takes results strictly by index, so warnings and
 * deliveries come in order whatever order the workers finish in. One mutex covers the queue, the
 * results and the stop flag, and limits on page count and raster bytes hold back new pages until
 * earlier ones are delivered.
 */
#include "RenderPipeline.h"

#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "ConvError.h"
#include "MupdfContext.h"
#include "OutputTransaction.h"

namespace conv {
namespace {

struct Task {
    PageJob job;
    // Owned by the task until render() drops it; the destructor drops the lists of tasks that no
    // worker took.
    fz_display_list *list = nullptr;
    fz_matrix ctm;
    PagePlan plan;
    size_t bytes = 0;
};

struct Result {
    PageJob job;
    std::string error; // empty: rendered
    bool fatal = false; // the output cannot be written: ends the run
    // Owns the memory that raster.samples points into, so it is dropped only after the deliver
    // step has used the raster.
    fz_pixmap *pix = nullptr;
    Raster raster;
    // What the page added to the in-flight bytes; 0 for a page skipped before it was queued.
    size_t bytes = 0;
};

std::string describeSize(const PagePlan &p, size_t bytes)
{
    // Megabytes are rounded up: 2550 x 3300 pixels at 3 bytes is 25245000 bytes, shown as 25 MB. A
    // page just over the limit therefore never reads as equal to it.
    return std::to_string(p.width) + " x " + std::to_string(p.height) + " pixels, " +
           std::to_string((bytes + (1 << 20) - 1) >> 20) + " MB";
}

class Pipeline {
public:
    Pipeline(Session &s, const RenderSettings &settings, size_t byteBudget)
        : m_session(s), m_settings(settings), m_byteBudget(byteBudget)
    {
        const int n = renderThreadCount();
        // One page more than there are workers, so that one can wait in the queue while the others
        // are drawn. Finished pages count too until they are delivered.
        m_maxInFlight = size_t(n) + 1;
        TerminationSignalBlock block; // workers never run the signal handler
        for (int i = 0; i < n; ++i) {
            fz_context *clone = fz_clone_context(s.ctx);
            if (!clone)
                throw ConvError(ExitFailed, "out of memory");
            m_workers.emplace_back([this, clone] { workerLoop(clone); });
        }
    }

    ~Pipeline()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        // Workers leave at the stop flag without emptying the queue. Only after the joins can the
        // leftover lists and pixmaps be dropped without a lock.
        m_taskReady.notify_all();
        for (auto &t : m_workers)
            t.join();
        for (auto &t : m_tasks)
            fz_drop_display_list(m_session.ctx, t.list);
        for (auto &[i, r] : m_done)
            fz_drop_pixmap(m_session.ctx, r.pix);
    }

    int run()
    {
        const auto &pages = m_session.pages;
        for (size_t i = 0; i < pages.size(); ++i) {
            Task task;
            task.job.index = i;
            // The index is the position in this run and sets the delivery order; the page number
            // is for messages. With pages {4, 7}, the second page has index 1 and number 8.
            task.job.pageNumber = pages[i] + 1;
            std::string error = prepare(pages[i], task);
            if (!error.empty()) {
                // A skipped page goes through the same map as a rendered one, so its warning waits
                // its turn and m_next can move past it.
                publish(Result{task.job, error, false, nullptr, {}, 0});
                deliverReady(false);
                continue;
            }
            // Keep memory bounded: wait for earlier pages before taking on more.
            while (m_inFlight > 0 &&
                   (m_inFlight >= m_maxInFlight || m_bytesInFlight + task.bytes > m_byteBudget))
                deliverReady(true);
            // Called only once the page has a display list and room in flight, so skipped pages
            // never reach it. The task is not queued yet, so on an exception the list has to be
            // dropped here.
            if (m_settings.prepare) {
                try {
                    m_settings.prepare(task.job);
                } catch (...) {
                    fz_drop_display_list(m_session.ctx, task.list);
                    throw;
                }
            }
            {
                std::lock_guard lock(m_mutex);
                m_inFlight++;
                m_bytesInFlight += task.bytes;
                m_tasks.push_back(task);
            }
            m_taskReady.notify_one();
            deliverReady(false);
        }
        while (m_next < pages.size())
            deliverReady(true);
        return m_delivered;
    }

private:
    // Main thread: the page's pixel size and display list, or why the page is skipped.
    std::string prepare(int pageIndex, Task &task)
    {
        fz_context *ctx = m_session.ctx;
        PageBudget::Guard guard(m_session.budget);
        fz_page *page = nullptr;
        fz_device *dev = nullptr;
        fz_display_list *list = nullptr;
        fz_rect bounds = fz_empty_rect;
        char message[256] = "";
        bool failed = false;
        // fz_try is built on setjmp, so locals that are set inside it and read after an error need
        // fz_var to keep their values.
        fz_var(page);
        fz_var(dev);
        fz_var(list);
        fz_try(ctx)
        {
            page = fz_load_page(ctx, m_session.doc, pageIndex);
            bounds = fz_bound_page(ctx, page);
        }
        fz_catch(ctx)
        {
            fz_strlcpy(message, fz_caught_message(ctx), sizeof message);
            failed = true;
        }
        if (failed) {
            fz_drop_page(ctx, page);
            return guard.reason(message);
        }
        const double pw = bounds.x1 - bounds.x0, ph = bounds.y1 - bounds.y0;
        // Written as a negated test so that a NaN size is refused as well.
        if (!(pw >= 1 && ph >= 1)) {
            fz_drop_page(ctx, page);
            return "the page has no area";
        }
        task.plan = m_settings.plan(bounds);
        const PagePlan &p = task.plan;
        const size_t bytes = size_t(p.width) * size_t(p.height) * (m_settings.gray ? 1 : 3);
        // A page larger than the whole byte budget is refused here. The wait in run() lets a page
        // through once nothing is in flight, so it relies on this check.
        if (p.width > m_settings.maxSide || p.height > m_settings.maxSide || bytes > m_byteBudget) {
            fz_drop_page(ctx, page);
            std::string why = "too large to render " + m_settings.resolutionText + " (" +
                              describeSize(p, bytes) + "; ";
            if (p.width > m_settings.maxSide || p.height > m_settings.maxSide)
                why += "the format allows at most " + std::to_string(m_settings.maxSide) +
                       " pixels a side)";
            else
                why += "the limit is " + std::to_string(m_byteBudget >> 20) + " MB)";
            return why;
        }
        fz_try(ctx)
        {
            list = fz_new_display_list(ctx, bounds);
            dev = fz_new_list_device(ctx, list);
            fz_run_page(ctx, page, dev, fz_identity, guard.cookie());
            fz_close_device(ctx, dev);
        }
        fz_always(ctx)
        {
            fz_drop_device(ctx, dev);
            fz_drop_page(ctx, page);
        }
        fz_catch(ctx)
        {
            fz_strlcpy(message, fz_caught_message(ctx), sizeof message);
            failed = true;
        }
        // An aborted fz_run_page can return without an error, leaving an incomplete list, so the
        // timeout is checked as well.
        if (failed || guard.timedOut()) {
            fz_drop_display_list(ctx, list);
            return guard.reason(message);
        }
        task.list = list;
        task.bytes = bytes;
        const double sx = p.width / pw, sy = p.height / ph;
        // The page's corner is moved to the origin first, then scaled to the planned pixels: a 612
        // point width planned as 2550 pixels gives a factor of about 4.17. Each axis has its own
        // factor, so the page fills the pixmap exactly after rounding.
        task.ctm = fz_concat(fz_translate(-bounds.x0, -bounds.y0), fz_scale(float(sx), float(sy)));
        return {};
    }

    void workerLoop(fz_context *ctx)
    {
        for (;;) {
            Task task;
            {
                std::unique_lock lock(m_mutex);
                m_taskReady.wait(lock, [&] { return m_stop || !m_tasks.empty(); });
                if (m_stop)
                    break;
                task = m_tasks.front();
                m_tasks.pop_front();
            }
            // Each task taken must publish a result, or deliverReady(true) would wait for that
            // index forever. The error result also carries the bytes, so that the in-flight counts
            // go down again.
            try {
                publish(render(ctx, task));
            } catch (const std::exception &e) {
                // Only allocations outside MuPDF can get here; the page is lost, not the run.
                publish(Result{task.job, e.what(), false, nullptr, {}, task.bytes});
            }
        }
        fz_drop_context(ctx);
    }

    Result render(fz_context *ctx, const Task &task)
    {
        Result r{task.job, {}, false, nullptr, {}, task.bytes};
        PageBudget::Guard guard(m_session.budget);
        fz_pixmap *pix = nullptr;
        fz_device *dev = nullptr;
        char message[256] = "";
        bool failed = false;
        fz_var(failed);
        fz_var(pix);
        fz_var(dev);
        fz_try(ctx)
        {
            pix = fz_new_pixmap(ctx, m_settings.gray ? fz_device_gray(ctx) : fz_device_rgb(ctx),
                                task.plan.width, task.plan.height, nullptr, 0);
            // Starts from white, since the page's content is drawn over it and may leave parts
            // unpainted.
            fz_clear_pixmap_with_value(ctx, pix, 255);
            dev = fz_new_draw_device(ctx, fz_identity, pix);
            fz_run_display_list(ctx, task.list, dev, task.ctm, fz_infinite_rect, guard.cookie());
            fz_close_device(ctx, dev);
        }
        fz_always(ctx)
        {
            fz_drop_device(ctx, dev);
            // Runs on success and on error alike, so the list is dropped once and the task's
            // pointer must not be used afterwards.
            fz_drop_display_list(ctx, task.list);
        }
        fz_catch(ctx)
        {
            fz_strlcpy(message, fz_caught_message(ctx), sizeof message);
            failed = true;
        }
        if (failed || guard.timedOut()) {
            fz_drop_pixmap(ctx, pix);
            r.error = guard.reason(message);
            return r;
        }
        r.pix = pix;
        r.raster.width = pix->w;
        r.raster.height = pix->h;
        r.raster.channels = pix->n;
        r.raster.stride = pix->stride;
        r.raster.samples = pix->samples;
        r.raster.dpiX = task.plan.dpiX;
        r.raster.dpiY = task.plan.dpiY;
        if (m_settings.work) {
            try {
                m_settings.work(r.job, r.raster);
            } catch (const ConvError &e) {
                r.error = e.what();
                // An exception can't leave the worker thread, so it travels as a flag and
                // deliver() throws it again on the calling thread. Other exceptions cost only this
                // page.
                r.fatal = true;
            } catch (const std::exception &e) {
                r.error = e.what();
            }
        }
        return r;
    }

    void publish(Result &&r)
    {
        {
            std::lock_guard lock(m_mutex);
            const size_t index = r.job.index;
            m_done.emplace(index, std::move(r));
        }
        m_resultReady.notify_all();
    }

    // Delivers finished pages in order; with wait, blocks until the next one is finished.
    void deliverReady(bool wait)
    {
        for (;;) {
            Result r;
            {
                std::unique_lock lock(m_mutex);
                if (wait)
                    m_resultReady.wait(lock, [&] { return m_done.count(m_next) != 0; });
                auto it = m_done.find(m_next);
                // Without wait, the next page may still be in work; later pages that are finished
                // stay in the map until it arrives.
                if (it == m_done.end())
                    return;
                r = std::move(it->second);
                m_done.erase(it);
                // Only queued pages were counted in flight. Both counts change only on the thread
                // in run(), which is why its waiting loop reads them without the mutex.
                if (r.bytes) {
                    m_inFlight--;
                    m_bytesInFlight -= r.bytes;
                }
            }
            m_next++;
            // Only the first page is worth blocking for; after it, just what is already finished
            // is taken.
            wait = false;
            // Called without the mutex, so that workers can go on publishing while a page is
            // written.
            deliver(r);
        }
    }

    void deliver(Result &r)
    {
        std::string error = r.error;
        if (r.fatal) {
            fz_drop_pixmap(m_session.ctx, r.pix);
            throw ConvError(ExitFailed, error);
        }
        if (error.empty() && m_settings.deliver) {
            try {
                m_settings.deliver(r.job, r.raster);
            } catch (const ConvError &) {
                fz_drop_pixmap(m_session.ctx, r.pix);
                throw;
            } catch (const std::exception &e) {
                error = e.what();
            }
        }
        fz_drop_pixmap(m_session.ctx, r.pix);
        if (error.empty()) {
            m_delivered++;
            return;
        }
        m_session.warn(r.job.pageNumber, error);
        // A page that was given no staged file leaves nothing to clean up.
        if (m_settings.failed && !r.job.stagedPath.empty())
            m_settings.failed(r.job);
    }

    Session &m_session;
    const RenderSettings &m_settings;
    const size_t m_byteBudget;
    size_t m_maxInFlight = 2;

    std::mutex m_mutex;
    std::condition_variable m_taskReady;
    std::condition_variable m_resultReady;
    std::deque<Task> m_tasks;
    std::map<size_t, Result> m_done;
    size_t m_inFlight = 0;
    size_t m_bytesInFlight = 0;
    bool m_stop = false;
    std::vector<std::thread> m_workers;

    // Index of the next page to deliver; used only by the thread in run().
    size_t m_next = 0;
    int m_delivered = 0;
};

} // namespace

int renderThreadCount()
{
    if (const char *s = std::getenv("PDFBATCH_THREADS")) {
        // Text that is not a number gives 0 and, like 0 or 65, is passed over in favour of the
        // hardware count. That count is capped at 64, and 2 is used when it is unknown.
        const int n = std::atoi(s);
        if (n >= 1 && n <= 64)
            return n;
    }
    const unsigned hw = std::thread::hardware_concurrency();
    return hw ? int(std::min(hw, 64u)) : 2;
}

int renderPages(Session &session, const RenderSettings &settings)
{
    // Half the memory cap for page rasters in flight; the rest for MuPDF's own work.
    Pipeline pipeline(session, settings, session.budget.memoryLimit() / 2);
    return pipeline.run();
}

} // namespace conv
