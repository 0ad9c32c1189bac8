/*
 * Turns the session's pages into rasters on several threads while the output keeps page order. The
 * main thread records each page as a display list and queues it; a worker draws the list into a
 * pixmap, runs the work callback and stores the result under the page's index. The main thread
 * then takes results strictly by index, calls the deliver callback and counts or reports the page.
 * One mutex guards the queue, the finished results and the stop flag. Memory stays bounded because
 * the main thread delivers earlier pages before queuing one that would pass the page or byte
 * limit.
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
#include "DataLimit.h"
#include "MupdfContext.h"
#include "MupdfHandle.h"
#include "OutputTransaction.h"

namespace conv {
namespace {

struct Task {
    PageJob job;
    DisplayListPtr list;
    fz_matrix ctm;
    PagePlan plan;
    // Size of the raster this page will need; it is charged against the byte budget from queuing
    // until the result is taken.
    size_t bytes = 0;
};

struct Result {
    PageJob job;
    std::string error; // empty: rendered
    bool fatal = false; // the output cannot be written: ends the run
    PixmapPtr pix;
    Raster raster;
    // Zero marks a page that failed before it was queued, so taking its result must not lower the
    // in-flight counters.
    size_t bytes = 0;
};

// Megabytes are rounded up: 1000 x 1000 RGB pixels are 3000000 bytes, about 2.86 MB, and are
// reported as 3 MB.
std::string describeSize(const PagePlan &p, size_t bytes)
{
    return std::to_string(p.width) + " x " + std::to_string(p.height) + " pixels, " +
           std::to_string((bytes + (1 << 20) - 1) >> 20) + " MB";
}

class Pipeline {
public:
    Pipeline(Session &s, const RenderSettings &settings, size_t byteBudget)
        : m_session(s), m_settings(settings), m_byteBudget(byteBudget)
    {
        const int n = renderThreadCount();
        // One more than the workers, so that a page can wait in the queue while each thread is
        // busy: 4 threads allow 5 pages in flight.
        m_maxInFlight = size_t(n) + 1;
        // Every clone first: a thread starts only when all of them exist.
        for (int i = 0; i < n; ++i) {
            ContextPtr clone(fz_clone_context(s.ctx));
            if (!clone)
                throw ConvError(ExitFailed, "out of memory");
            m_contexts.push_back(std::move(clone));
        }
        TerminationSignalBlock block; // workers never run the signal handler
        try {
            for (auto &ctx : m_contexts) {
                reserveThreadStack();
                m_workers.emplace_back([this, c = ctx.get()] { workerLoop(c); });
            }
        } catch (...) {
            // The destructor does not run when the constructor throws, and destroying a joinable
            // std::thread terminates the process, so threads already started are joined here.
            stopWorkers();
            throw;
        }
    }

    ~Pipeline()
    {
        stopWorkers();
        // Tasks and results still held drop their handles here, before the contexts go.
        m_tasks.clear();
        m_done.clear();
    }

    int run()
    {
        const auto &pages = m_session.pages;
        for (size_t i = 0; i < pages.size(); ++i) {
            Task task;
            task.job.index = i;
            task.job.pageNumber = pages[i] + 1;
            std::string error = prepare(pages[i], task);
            if (!error.empty()) {
                // A skipped page goes through the results like a rendered one, so its warning
                // appears in page order, after those of earlier pages still being rendered.
                publish(Result{task.job, error, false, {}, {}, 0});
                deliverReady(false);
                continue;
            }
            // Keep memory bounded: wait for earlier pages before taking on more.
            while (m_inFlight > 0 &&
                   (m_inFlight >= m_maxInFlight || m_bytesInFlight + task.bytes > m_byteBudget))
                deliverReady(true);
            // Runs before the task is queued, because a worker may take it at once; a path staged
            // here travels with the job to the later callbacks.
            if (m_settings.prepare)
                m_settings.prepare(task.job);
            {
                std::lock_guard lock(m_mutex);
                m_inFlight++;
                m_bytesInFlight += task.bytes;
                m_tasks.push_back(std::move(task));
            }
            m_taskReady.notify_one();
            deliverReady(false);
        }
        // Every page ends in exactly one result, rendered or failed, so this loop drains the
        // remaining ones and ends.
        while (m_next < pages.size())
            deliverReady(true);
        return m_delivered;
    }

private:
    // Main thread: the page's pixel size and display list, or why the page is skipped.
    std::string prepare(int pageIndex, Task &task)
    {
        fz_context *ctx = m_session.ctx;
        PageBudget::Guard guard(m_session.budget, pageIndex + 1);
        try {
            const PagePtr page = fzMake<PagePtr>(ctx, [&] { return fz_load_page(ctx, m_session.doc, pageIndex); });
            const fz_rect bounds = fzCall(ctx, [&] { return fz_bound_page(ctx, page.get()); });
            const double pw = bounds.x1 - bounds.x0, ph = bounds.y1 - bounds.y0;
            // Written as a negated test so that a NaN size is refused too.
            if (!(pw >= 1 && ph >= 1))
                return "the page has no area";
            task.plan = m_settings.plan(bounds);
            const PagePlan &p = task.plan;
            // Widened before multiplying: 40000 x 40000 x 3 is 4800000000, more than a 32-bit int
            // holds.
            const size_t bytes = size_t(p.width) * size_t(p.height) * (m_settings.gray ? 1 : 3);
            if (p.width > m_settings.maxSide || p.height > m_settings.maxSide || bytes > m_byteBudget) {
                std::string why = "too large to render " + m_settings.resolutionText + " (" +
                                  describeSize(p, bytes) + "; ";
                if (p.width > m_settings.maxSide || p.height > m_settings.maxSide)
                    why += "the format allows at most " + std::to_string(m_settings.maxSide) +
                           " pixels a side)";
                else
                    why += "the limit is " + std::to_string(m_byteBudget >> 20) + " MB)";
                return why;
            }
            DisplayListPtr list = fzMake<DisplayListPtr>(ctx, [&] { return fz_new_display_list(ctx, bounds); });
            const DevicePtr dev = fzMake<DevicePtr>(ctx, [&] { return fz_new_list_device(ctx, list.get()); });
            fzCall(ctx, [&] {
                fz_run_page(ctx, page.get(), dev.get(), fz_identity, guard.cookie());
                fz_close_device(ctx, dev.get());
            });
            // A run stopped through the cookie returns without an exception, so without this test
            // a half-recorded page would be queued.
            if (guard.timedOut())
                return guard.reason("");
            task.list = std::move(list);
            task.bytes = bytes;
            const double sx = p.width / pw, sy = p.height / ph;
            // Moves the page's corner to the origin first, then scales. With x from 10 to 110 and
            // a planned width of 200, the scale is 2, so 10 lands on 0 and 110 on 200. Taking the
            // scale from the planned size makes the page fill the pixmap exactly, even where
            // planning rounded it.
            task.ctm = fz_concat(fz_translate(-bounds.x0, -bounds.y0), fz_scale(float(sx), float(sy)));
            return {};
        } catch (const MupdfError &e) {
            return guard.reason(e.what());
        }
    }

    void workerLoop(fz_context *ctx)
    {
        for (;;) {
            Task task;
            {
                std::unique_lock lock(m_mutex);
                m_taskReady.wait(lock, [&] { return m_stop || !m_tasks.empty(); });
                // Stopping wins over queued work: tasks left in the queue are not rendered.
                if (m_stop)
                    break;
                task = std::move(m_tasks.front());
                m_tasks.pop_front();
            }
            // The list goes on this thread's context (they share the store and the locks).
            task.list = fzOwn<DisplayListPtr>(ctx, task.list.release());
            try {
                publish(render(ctx, task));
            } catch (const std::exception &e) {
                // Only allocations outside MuPDF can get here; the page is lost, not the run.
                publish(Result{task.job, e.what(), false, {}, {}, task.bytes});
            }
        }
    }

    Result render(fz_context *ctx, Task &task)
    {
        // The byte count is set at the start, so that each early return below still gives its
        // share of the budget back on delivery.
        Result r{task.job, {}, false, {}, {}, task.bytes};
        PageBudget::Guard guard(m_session.budget, task.job.pageNumber);
        PixmapPtr pix;
        try {
            pix = fzMake<PixmapPtr>(ctx, [&] {
                return fz_new_pixmap(ctx, m_settings.gray ? fz_device_gray(ctx) : fz_device_rgb(ctx), task.plan.width,
                                     task.plan.height, nullptr, 0);
            });
            // The pixmap has no alpha, so whatever the page leaves unpainted shows this white.
            fzCall(ctx, [&] { fz_clear_pixmap_with_value(ctx, pix.get(), 255); });
            const DevicePtr dev = fzMake<DevicePtr>(ctx, [&] { return fz_new_draw_device(ctx, fz_identity, pix.get()); });
            fzCall(ctx, [&] {
                fz_run_display_list(ctx, task.list.get(), dev.get(), task.ctm, fz_infinite_rect, guard.cookie());
                fz_close_device(ctx, dev.get());
            });
        } catch (const MupdfError &e) {
            r.error = guard.reason(e.what());
            return r;
        }
        if (guard.timedOut()) {
            r.error = guard.reason("");
            return r;
        }
        fz_pixmap *rawPix = pix.get();
        r.raster.width = rawPix->w;
        r.raster.height = rawPix->h;
        r.raster.channels = rawPix->n;
        r.raster.stride = rawPix->stride;
        r.raster.samples = rawPix->samples;
        r.raster.dpiX = task.plan.dpiX;
        r.raster.dpiY = task.plan.dpiY;
        // Only the owning handle changes; the sample memory stays where it is, so the pointer
        // already stored in the raster remains valid.
        r.pix = fzOwn<PixmapPtr>(m_session.ctx, pix.release()); // dropped on the main thread
        if (m_settings.work) {
            try {
                // An exception must not leave the thread, so failures travel in the result; a
                // ConvError is marked fatal and thrown again on the main thread when this page's
                // turn comes.
                m_settings.work(r.job, r.raster);
            } catch (const ConvError &e) {
                r.error = e.what();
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
            // Copied out first, so that the key does not depend on r once it has been moved from.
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
                if (it == m_done.end())
                    return;
                r = std::move(it->second);
                m_done.erase(it);
                // The budget is released when the result is taken, not when rendering ends: a
                // finished page waiting for an earlier one still holds its pixmap.
                if (r.bytes) {
                    m_inFlight--;
                    m_bytesInFlight -= r.bytes;
                }
            }
            m_next++;
            // Only the first page is waited for; after it, the loop takes whatever consecutive
            // pages are finished and returns at the first gap.
            wait = false;
            // Called without the lock, so workers can go on taking tasks and publishing while a
            // page is written.
            deliver(r);
        }
    }

    void deliver(Result &r)
    {
        const PixmapPtr pix = std::move(r.pix); // goes whatever happens below
        std::string error = r.error;
        if (r.fatal)
            throw ConvError(ExitFailed, error);
        if (error.empty() && m_settings.deliver) {
            try {
                m_settings.deliver(r.job, r.raster);
            } catch (const ConvError &) {
                throw;
            } catch (const std::exception &e) {
                error = e.what();
            }
        }
        // Failed pages count as done as well; only a fatal error or a ConvError from the callback
        // gets past this.
        m_session.pageDone();
        if (error.empty()) {
            m_delivered++;
            return;
        }
        m_session.warn(r.job.pageNumber, error);
        // The path is empty when the page failed before the prepare callback or when that callback
        // staged nothing, and then there is no file to discard.
        if (m_settings.failed && !r.job.stagedPath.empty())
            m_settings.failed(r.job);
    }

    // Waits for pages being rendered to finish. A second call finds no threads and does nothing.
    void stopWorkers()
    {
        {
            // Set under the lock so that a worker between testing its condition and going to sleep
            // cannot miss the wake-up.
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_taskReady.notify_all();
        for (auto &t : m_workers)
            if (t.joinable())
                t.join();
        m_workers.clear();
    }

    Session &m_session;
    // Held by reference, so the caller's settings must outlive the pipeline.
    const RenderSettings &m_settings;
    const size_t m_byteBudget;
    size_t m_maxInFlight = 2;

    std::mutex m_mutex;
    std::condition_variable m_taskReady;
    std::condition_variable m_resultReady;
    std::deque<Task> m_tasks;
    std::map<size_t, Result> m_done;
    // Both counters are changed only on the main thread, which is why run() can test them without
    // the lock.
    size_t m_inFlight = 0;
    size_t m_bytesInFlight = 0;
    bool m_stop = false;
    std::vector<ContextPtr> m_contexts; // outlive the tasks and results (cleared first)
    std::vector<std::thread> m_workers;

    // Index of the next page to deliver; everything below it has been taken from the results.
    size_t m_next = 0;
    int m_delivered = 0;
};

} // namespace

int renderThreadCount()
{
    if (const char *s = std::getenv("PDFBATCH_THREADS")) {
        const int n = std::atoi(s);
        // A value outside the range is ignored, not clamped: 100 falls through to the core count,
        // as does text, which atoi reads as 0.
        if (n >= 1 && n <= 64)
            return n;
    }
    const unsigned hw = std::thread::hardware_concurrency();
    // hardware_concurrency may return 0 when the count is unknown, hence the 2; a machine with 96
    // cores gets 64 threads.
    return hw ? int(std::min(hw, 64u)) : 2;
}

int renderPages(Session &session, const RenderSettings &settings)
{
    // Half the memory cap for page rasters in flight; the rest for MuPDF's own work.
    Pipeline pipeline(session, settings, session.budget.memoryLimit() / 2);
    // If this throws, the pipeline's destructor still joins the workers before the exception
    // reaches the caller.
    return pipeline.run();
}

} // namespace conv
